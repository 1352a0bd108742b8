/*
 * Builds genre tables from tab-separated text and maps a show's genres and type onto names from
 * the catalogue's vocabulary. Each database's table is parsed once, on first use, from its
 * resource. map() case-folds its input, gathers vocabulary IDs in a sorted set, and turns them
 * into names in the requested language.
 */
#include "lookup/GenreMapping.h"

#include "data/GenreVocabulary.h"

#include <QFile>

#include <set>

namespace lookup {

namespace {

GenreMapping fromResource(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return GenreMapping::fromTable(QString::fromUtf8(file.readAll()));
}

} // namespace

const GenreMapping &GenreMapping::tvmaze()
{
    static const GenreMapping mapping = fromResource(QStringLiteral(":/lookup/tvmaze_genres.tsv"));
    return mapping;
}

const GenreMapping &GenreMapping::tmdb()
{
    static const GenreMapping mapping = fromResource(QStringLiteral(":/lookup/tmdb_genres.tsv"));
    return mapping;
}

GenreMapping GenreMapping::fromTable(const QString &table)
{
    GenreMapping mapping;
    // Each row reads kind, name and ID, separated by tabs. For example "genre\tDrama\t7" maps the
    // folded name "drama" to 7 in m_genres. Rows whose kind is neither "genre" nor "type" are
    // dropped.
    for (const QString &line : table.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        bool number = false;
        const int id = cells.value(2).toInt(&number);
        // cells.value(2) is empty for a row with fewer than three cells, so toInt fails and the
        // row is skipped. IDs outside 1..Count are skipped too.
        if (cells.size() < 3 || !number || id < 1 || id > GenreVocabulary::Count)
            continue;
        const QString name = cells[1].trimmed().toCaseFolded();
        if (cells[0] == QLatin1String("genre"))
            mapping.m_genres.insert(name, id);
        else if (cells[0] == QLatin1String("type"))
            mapping.m_types.insert(name, id);
    }
    return mapping;
}

GenreMapping::Outcome GenreMapping::map(const QStringList &genres, const QString &type, int language) const
{
    const QStringList vocabulary = GenreVocabulary::names(language);
    // std::set keeps the IDs sorted and unique, so the names come out in vocabulary order with no
    // duplicates.
    std::set<int> ids;
    Outcome outcome;
    for (const QString &genre : genres) {
        bool mapped = false;
        for (const int id : m_genres.values(genre.trimmed().toCaseFolded())) {
            // An ID beyond this language's list of names is ignored, not indexed.
            if (id > 0 && id <= vocabulary.size()) {
                ids.insert(id);
                mapped = true;
            }
        }
        // The genre is kept as given, untrimmed, and listed once.
        if (!mapped && !outcome.unmapped.contains(genre))
            outcome.unmapped << genre;
    }
    if (const int id = m_types.value(type.trimmed().toCaseFolded()); id > 0 && id <= vocabulary.size())
        ids.insert(id);
    // IDs are 1-based: ID 1 names vocabulary.at(0).
    for (const int id : ids)
        outcome.names << vocabulary.at(id - 1);
    return outcome;
}

} // namespace lookup
