#pragma once

#include "app/UserError.h"

#include <QList>
#include <QString>

#include <array>

class QSqlDatabase;

// The figures of a catalogue (or of the series a quick filter leaves): how many series per
// genre, decade, video format, producer and satisfaction band, and the totals of seasons,
// episodes and viewing time. Every figure is an SQL aggregate over table serie; nothing walks
// the rows in C++.
//
// A series counts once in each of its genres. A value that is missing (NULL, an empty text, a
// count or duration below 1) is counted apart, never guessed.
namespace CatalogueStatistics {

// The bands of the satisfaction box: 5-20, 21-40, 41-60, 61-80, 81-100.
inline constexpr int SatisfactionBands = 5;
// Producers shown by name; the others are counted together.
inline constexpr int TopProducers = 10;

struct NamedCount
{
    QString name;
    qint64 series = 0;
    bool operator==(const NamedCount &) const = default;
};

struct DecadeCount
{
    int decade = 0; // 1990 for 1990 to 1999; -10 for -10 to -1
    qint64 series = 0;
    bool operator==(const DecadeCount &) const = default;
};

struct FormatCount
{
    int id = 0;   // iFormato
    QString name; // the stored nome_formato
    qint64 series = 0;
    bool operator==(const FormatCount &) const = default;
};

struct Figures
{
    qint64 catalogueSeries = 0; // every series of the catalogue
    qint64 series = 0;          // the series counted (those the filter leaves)

    qint64 seasons = 0;
    qint64 withoutSeasons = 0;
    qint64 episodes = 0;
    qint64 withoutEpisodes = 0;
    // Episodes × duration, in minutes, of the series that have both.
    qint64 minutes = 0;
    qint64 withoutViewingTime = 0;

    QList<NamedCount> genres; // most series first, then by name
    qint64 withoutGenre = 0;

    QList<DecadeCount> decades; // in time order
    qint64 withoutYear = 0;

    QList<FormatCount> formats; // most series first, then by name
    qint64 withoutFormat = 0;   // no format, or a number that names none

    QList<NamedCount> producers; // the TopProducers with most series, most first
    qint64 otherProducerSeries = 0;
    qint64 otherProducers = 0;
    qint64 withoutProducer = 0;

    std::array<qint64, SatisfactionBands> satisfaction{};
    qint64 withoutSatisfaction = 0; // no value, or one outside 5-100

    bool isFiltered() const { return series != catalogueSeries; }
};

// The statements, each one SELECT over table serie restricted by `whereLine` (a "where ..." line
// of the quick filter, or empty for every series). The plain sqlite3 shell runs them as they are
// (a filter's catalogue_fold excepted).
struct Queries
{
    QString catalogueCount;
    QString totals;
    QString genres;
    QString decades;
    QString formats;
    QString producers;
    QString satisfaction;

    QStringList all() const { return {catalogueCount, totals, genres, decades, formats, producers, satisfaction}; }
};
Queries queries(const QString &whereLine = {});

// The figures of the series of `series` that `whereLine` leaves, with the format names of
// `forgen` (table formatos). Throws UserError when a statement fails.
Figures compute(const QSqlDatabase &series, const QSqlDatabase &forgen, const QString &whereLine = {});

// Days and the hours left over, of a number of minutes (rounded to the nearest hour).
struct DaysAndHours
{
    qint64 days = 0;
    qint64 hours = 0;
};
DaysAndHours daysAndHours(qint64 minutes);

} // namespace CatalogueStatistics
