#pragma once

#include "cli/CommandLine.h"

// The show-database commands of quindrelo-cli: lookup (the candidates for a name) and fill (a
// series filled from a show, through the catalogue service and its backup). They contact the
// show database (TVmaze, or the address in QUINDRELO_LOOKUP_URL) only when run.
QList<CliCommand> lookupCliCommands();
