#pragma once

#include "cli/CommandLine.h"

// The tools' commands of quindrelo-cli: the RTF checks and the release maker's update commands.
QList<CliCommand> rtfCliCommands();
QList<CliCommand> updateCliCommands();
