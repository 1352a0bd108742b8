#pragma once

#include "app/ProgramText.h"

#include <QString>

// Whether a plain file that an unfinished run left in the work folder is whole, before it takes
// the place of its sealed file.
namespace workfilecheck {

// Empty when the file is an intact SQLite database; otherwise what is wrong with it. The check
// opens the database first, which rolls back a write the run did not finish (its journal beside
// it), exactly as the next use would.
ProgramText databaseProblem(const QString &path);

// Empty when the file is settings text with its General section; otherwise what is wrong.
ProgramText settingsProblem(const QString &path);

// The side files that SQLite may keep beside a database: a journal to roll back, or a
// write-ahead log and its index. A database must never meet another database's side files.
QStringList databaseSideFiles(const QString &path);

} // namespace workfilecheck
