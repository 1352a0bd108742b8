/*
 * Builds the SQL statements behind the catalogue figures and runs them to fill a Figures value.
 * queries() appends the optional filter line to a shared "from serie" tail, so every statement but
 * the catalogue count sees the same series. compute() passes each statement to run(), whose row
 * reader copies the columns into the matching Figures fields, and it looks up format names in the
 * forgen database. A failing statement throws UserError out of compute(), so no partly filled
 * Figures is returned. daysAndHours turns the total minutes into whole days and the hours left
 * over.
 */
#include "data/CatalogueStatistics.h"

#include "data/FormatVocabulary.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace CatalogueStatistics {

namespace {

// A value below 1 is no count and no duration: nothing the window lets a user mean.
const char *const Counted = "%1 >= 1";

// Puts a column name into the "at least 1" test: counted("duracao") gives "duracao >= 1".
QString counted(const char *column)
{
    return QString::fromLatin1(Counted).arg(QLatin1String(column));
}

// Runs one statement; every row handed to `row`.
template<typename RowReader>
void run(const QSqlDatabase &database, const QString &statement, RowReader row)
{
    QSqlQuery query(database);
    // Each row is read once and in order, so the query need not keep rows it has passed.
    query.setForwardOnly(true);
    // The driver's own message goes into the error. Rows already handed to `row` stay handed, but
    // compute() does not return its figures after a throw.
    if (!query.exec(statement))
        throw UserError(ProgramText("CatalogueNotRead", {ProgramText::verbatim(query.lastError().text())}));
    while (query.next())
        row(query);
}

} // namespace

Queries queries(const QString &whereLine)
{
    // The leading space lets the line follow "from serie" directly; an empty line leaves the bare
    // table, so every series counts.
    const QString where = whereLine.isEmpty() ? QString() : QLatin1Char(' ') + whereLine;
    const QString picked = QStringLiteral("from serie") + where;
    Queries q;
    // Left unfiltered on purpose: Figures::isFiltered compares this count with the filtered one.
    q.catalogueCount = QStringLiteral("select count(*) from serie");
    // Each sum adds only the values that pass counted(), and its paired "then 0 else 1" sum counts
    // the rows that fail, NULL among them, because a comparison with NULL is not true. ifnull
    // turns the NULL sum of no rows into 0. Example: temporadas 3, NULL and 0 give seasons 3 and
    // withoutSeasons 2.
    q.totals = QStringLiteral("select count(*),"
                              " ifnull(sum(case when %1 then temporadas end), 0),"
                              " ifnull(sum(case when %1 then 0 else 1 end), 0),"
                              " ifnull(sum(case when %2 then episodios end), 0),"
                              " ifnull(sum(case when %2 then 0 else 1 end), 0),"
                              " ifnull(sum(case when %2 and %3 then episodios * duracao end), 0),"
                              " ifnull(sum(case when %2 and %3 then 0 else 1 end), 0) ")
                   .arg(counted("temporadas"), counted("episodios"), counted("duracao"))
        + picked;
    // The genre text split at its commas; a name met twice in one text counts its series once.
    q.genres = QStringLiteral("with recursive picked(PK, genero) as (select PK, genero ") + picked
        + QStringLiteral("),"
                         " split(PK, name, rest) as (select PK, '', ifnull(genero, '') || ',' from picked"
                         " union all select PK, trim(substr(rest, 1, instr(rest, ',') - 1)), substr(rest, instr(rest, ',') + 1)"
                         " from split where rest <> '')"
                         " select name, count(distinct PK) from split where name <> '' group by name"
                         " union all select null, count(*) from picked where trim(ifnull(genero, ''), ' ,') = ''"
                         " order by 2 desc, 1 collate nocase");
    // Decades by floor division, so that -5 falls in -10 to -1; NULL years make a group of their own.
    q.decades = QStringLiteral("select ano - ((ano % 10) + 10) % 10 as decade, count(*) ") + picked
        + QStringLiteral(" group by decade order by decade");
    // Grouped by number only: the names live in the forgen database, which these statements over
    // serie cannot reach, so compute() attaches them.
    q.formats = QStringLiteral("select iFormato, count(*) ") + picked + QStringLiteral(" group by iFormato");
    // Producers written in other letter case are one producer (lower() folds ASCII letters, in
    // the program as in the sqlite3 shell). The ten with most series by name, the others as one
    // figure, the series without a producer as another.
    q.producers = QStringLiteral("with counted as (select lower(trim(editor)) as folded, min(trim(editor)) as producer, count(*) as n ")
        + picked
        + QStringLiteral(" group by folded),"
                         " ranked as (select producer, n, row_number() over (order by n desc, producer collate nocase) as place"
                         " from counted where folded <> '')"
                         " select 0, producer, n, place from ranked where place <= %1"
                         " union all select 1, count(*), ifnull(sum(n), 0), 0 from ranked where place > %1"
                         " union all select 2, null, ifnull(sum(n), 0), 0 from counted where ifnull(folded, '') = ''"
                         " order by 1, 4")
                          .arg(TopProducers);
    // A NULL classifica, or one outside 5-100, matches no branch, and all such rows form one NULL
    // band.
    q.satisfaction = QStringLiteral("select case when classifica between 5 and 20 then 0 when classifica between 21 and 40 then 1"
                                    " when classifica between 41 and 60 then 2 when classifica between 61 and 80 then 3"
                                    " when classifica between 81 and 100 then 4 end as band, count(*) ")
        + picked + QStringLiteral(" group by band");
    return q;
}

Figures compute(const QSqlDatabase &series, const QSqlDatabase &forgen, const QString &whereLine)
{
    // Every statement runs over `series`; only the format names come from `forgen`.
    const Queries q = queries(whereLine);
    Figures f;
    run(series, q.catalogueCount, [&](const QSqlQuery &row) { f.catalogueSeries = row.value(0).toLongLong(); });
    run(series, q.totals, [&](const QSqlQuery &row) {
        f.series = row.value(0).toLongLong();
        f.seasons = row.value(1).toLongLong();
        f.withoutSeasons = row.value(2).toLongLong();
        f.episodes = row.value(3).toLongLong();
        f.withoutEpisodes = row.value(4).toLongLong();
        f.minutes = row.value(5).toLongLong();
        f.withoutViewingTime = row.value(6).toLongLong();
    });
    // In the genre statement a trailing comma is appended, and each step cuts the trimmed text
    // before the next comma. Example: "Drama, Comedy" yields "Drama" and then "Comedy", and the
    // empty rest ends the recursion. The NULL-named row counts the series whose genre text is
    // empty or holds only spaces and commas.
    run(series, q.genres, [&](const QSqlQuery &row) {
        if (row.value(0).isNull())
            f.withoutGenre = row.value(1).toLongLong();
        else
            f.genres << NamedCount{row.value(0).toString(), row.value(1).toLongLong()};
    });
    // Floor division puts 1995 in 1990: 1995 - ((5 + 10) % 10) = 1990.
    run(series, q.decades, [&](const QSqlQuery &row) {
        if (row.value(0).isNull())
            f.withoutYear = row.value(1).toLongLong();
        else
            f.decades << DecadeCount{row.value(0).toInt(), row.value(1).toLongLong()};
    });

    // The format names: a few rows of the vocabulary, looked up by the grouped numbers.
    const QHash<qint64, QString> formatNames = FormatVocabulary::storedNames(forgen);
    run(series, q.formats, [&](const QSqlQuery &row) {
        const qint64 count = row.value(1).toLongLong();
        const auto name = formatNames.constFind(row.value(0).toLongLong());
        // A NULL iFormato is tested apart because toLongLong would turn it into 0. Numbers that
        // have no row in the vocabulary are added up, since several such numbers can come back.
        if (row.value(0).isNull() || name == formatNames.constEnd())
            f.withoutFormat += count;
        else
            f.formats << FormatCount{row.value(0).toInt(), *name, count};
    });
    // SQL hands the groups back in no fixed order, so they are sorted here: most series first,
    // equal counts by name.
    std::sort(f.formats.begin(), f.formats.end(), [](const FormatCount &a, const FormatCount &b) {
        return a.series != b.series ? a.series > b.series : a.name < b.name;
    });

    // The first column tells the kind of row. 0 is one of the top producers, in rank order. 1
    // gives the number of other producers in column 1 and their series in column 2. 2 counts the
    // series without a producer.
    run(series, q.producers, [&](const QSqlQuery &row) {
        switch (row.value(0).toInt()) {
        case 0: f.producers << NamedCount{row.value(1).toString(), row.value(2).toLongLong()}; break;
        case 1:
            f.otherProducers = row.value(1).toLongLong();
            f.otherProducerSeries = row.value(2).toLongLong();
            break;
        default: f.withoutProducer = row.value(2).toLongLong(); break;
        }
    });
    run(series, q.satisfaction, [&](const QSqlQuery &row) {
        if (row.value(0).isNull())
            f.withoutSatisfaction = row.value(1).toLongLong();
        else
            f.satisfaction[std::size_t(std::clamp(row.value(0).toInt(), 0, SatisfactionBands - 1))] = row.value(1).toLongLong();
    });
    return f;
}

DaysAndHours daysAndHours(qint64 minutes)
{
    // Adding 30 before the division rounds to the nearest hour. 89 minutes give 1 hour and 90 give
    // 2. 1500 minutes give 25 hours, that is 1 day and 1 hour.
    const qint64 hours = (minutes + 30) / 60;
    return {hours / 24, hours % 24};
}

} // namespace CatalogueStatistics
