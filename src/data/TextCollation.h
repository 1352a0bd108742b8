#pragma once

#include <QString>

struct sqlite3;

// Text columns of the catalogue are declared COLLATE NOCASE. The plain sqlite3 shell then
// orders them by its built-in ASCII-only NOCASE; within the program that collation is replaced
// by one that ignores case and accents the way a reader expects ("águia" beside "Aguia",
// before "Bruno"). Equal folded texts fall back to a byte comparison so that the order is
// always the same.
bool installCatalogueCollation(sqlite3 *database);

// Installs the SQL function catalogue_fold(text), the search form of a text: folded as the
// collation compares it (lower case, accents stripped, "ß" as "ss"), with a doubled letter taken
// once, so that a LIKE over folded texts finds "Acção" and "Ação" for "acao". NULL stays NULL.
bool installCatalogueFolding(sqlite3 *database);

// The same folding on a text of ours, for the patterns the folded columns are matched against.
QString foldCatalogueText(const QString &text);

// The comparison itself, on UTF-8 texts; negative, zero or positive.
int compareCatalogueText(const char *left, int leftSize, const char *right, int rightSize);
