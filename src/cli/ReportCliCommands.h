#pragma once

#include "cli/CommandLine.h"

// The statistics and the printable catalogue of quindrelo-cli: stats and report.
QList<CliCommand> reportCliCommands();
