#pragma once

#include "cli/CommandLine.h"

// The catalogue commands of quindrelo-cli: export, import-csv, import-json, backups and restore.
// Each works on the sealed catalogue of an existing program folder and fails, changing nothing,
// on a folder that holds none.
QList<CliCommand> catalogueCliCommands();
