#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace lookup {

// A show database's genres onto the catalogue's twenty, from a table in the resources
// (:/lookup/tvmaze_genres.tsv). Only names of the vocabulary come out; whatever has no
// counterpart is listed apart. A name on several lines maps onto each of their genres.
class GenreMapping
{
public:
    // The table of TVmaze's genres.
    static const GenreMapping &tvmaze();
    // The table of TMDB's genres, by their codes (their names change with the language asked for).
    static const GenreMapping &tmdb();
    // A table in the format of the resource file; lines it cannot read are left out.
    static GenreMapping fromTable(const QString &table);

    struct Outcome
    {
        QStringList names;    // vocabulary names in language, in the vocabulary's order, once each
        QStringList unmapped; // the database's genres without a counterpart, as it names them
    };
    // The genres of a show and its type ("Animation" names a genre too) in language 1..6.
    Outcome map(const QStringList &genres, const QString &type, int language) const;

private:
    QMultiHash<QString, int> m_genres; // folded name -> vocabulary IDs (a genre may name two)
    QHash<QString, int> m_types;
};

} // namespace lookup
