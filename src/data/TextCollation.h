#pragma once

struct sqlite3;

// Text columns of the catalogue are declared COLLATE NOCASE. The plain sqlite3 shell then
// orders them by its built-in ASCII-only NOCASE; within the program that collation is replaced
// by one that ignores case and accents the way a reader expects ("águia" beside "Aguia",
// before "Bruno"). Equal folded texts fall back to a byte comparison so that the order is
// always the same.
bool installCatalogueCollation(sqlite3 *database);

// The comparison itself, on UTF-8 texts; negative, zero or positive.
int compareCatalogueText(const char *left, int leftSize, const char *right, int rightSize);
