#pragma once

#include <QStringList>

#include <optional>

class DatabaseConnection;

// Rewrites the genre names stored in both catalogue databases from one interface language into
// another: nome_genero of the generos rows with ID 1 to 20 (forgen.mdb) and the genero text of
// every series (series.mdb), name by name (GenreVocabulary::Translation).
//
// The whole rewrite is one transaction over both files (the vocabulary file is attached to the
// series connection for it): a failure, a kill or a power cut at any point leaves every stored
// name in the old language, and success leaves every one in the new language. Datasets over the
// two connections keep what they read; re-read them afterwards.
namespace GenreRewrite {

struct Outcome
{
    int vocabularyRows = 0; // generos rows written
    int seriesRows = 0;     // series whose text changed (the others are not written)
};

// Throws DatabaseError when a connection is closed or the engine refuses; nothing is changed then.
Outcome run(DatabaseConnection &forgen, DatabaseConnection &series, int fromLanguage, int toLanguage);

// The nome_genero of ID 1 to 20 in ID order; an empty text for an ID that has no row.
QStringList storedVocabulary(DatabaseConnection &forgen);

// At start: recognises the language of the stored vocabulary and, when it is not `language`,
// rewrites everything into `language`. Returns the language recognised (before any rewrite),
// none when the vocabulary matches no language, in which case nothing is written.
std::optional<int> bringToLanguage(DatabaseConnection &forgen, DatabaseConnection &series, int language);

} // namespace GenreRewrite
