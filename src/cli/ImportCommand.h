#pragma once

#include "cli/CommandLine.h"

// quindrelo-cli import OLD_FOLDER PROGRAM_FOLDER [--force]: brings the catalogue of an earlier
// installation (sealed with either key, or plain .mdb files) into a program folder.
CliCommand importCliCommand();
