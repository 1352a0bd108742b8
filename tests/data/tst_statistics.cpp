/*
 * Each data row of figures builds a fresh pair of catalogue files in a temporary folder, inserts
 * its Row values into serie, runs CatalogueStatistics::compute under a quick filter and compares
 * one aspect of the Figures, flattened to a line by describe, with the expected text. The forgen
 * file's formatos table is reset to three known formats first, so format names come from the test
 * alone. The counter m_catalogue gives every data row its own connection names. The days-and-hours
 * pair checks the rounding of a minute total on its own, without any database.
 */
#include "data/CatalogueSchema.h"
#include "data/CatalogueStatistics.h"
#include "data/DatabaseConnection.h"
#include "data/SeriesQueries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using CatalogueStatistics::Figures;

namespace {

// One series of a small catalogue: only the columns the figures read.
struct Row
{
    // Every figure column is a QVariant so that a data row can leave it null; a Row leaves each
    // one as a default QVariant unless set.
    QVariant genero, ano, iFormato, editor, temporadas, episodios, duracao, classifica;
    QString name = QStringLiteral("Series");
};

// A QVariant without a value, written in the data rows where a column is left empty.
const QVariant Null;

// One aspect of the figures as a line: "name=count ... | without N".
QString describe(const Figures &f, const QString &aspect)
{
    // For each aspect the items are listed in the order compute gives them, then the count of
    // series the aspect leaves out.
    QStringList parts;
    qint64 without = 0;
    if (aspect == QLatin1String("genres")) {
        for (const auto &g : f.genres)
            parts << QStringLiteral("%1=%2").arg(g.name).arg(g.series);
        without = f.withoutGenre;
    } else if (aspect == QLatin1String("decades")) {
        for (const auto &d : f.decades)
            parts << QStringLiteral("%1=%2").arg(d.decade).arg(d.series);
        without = f.withoutYear;
    } else if (aspect == QLatin1String("formats")) {
        for (const auto &format : f.formats)
            parts << QStringLiteral("%1=%2").arg(format.name).arg(format.series);
        without = f.withoutFormat;
    } else if (aspect == QLatin1String("producers")) {
        for (const auto &p : f.producers)
            parts << QStringLiteral("%1=%2").arg(p.name).arg(p.series);
        // The producers beyond the listed ones, as number of producers / number of their series.
        parts << QStringLiteral("others %1/%2").arg(f.otherProducers).arg(f.otherProducerSeries);
        without = f.withoutProducer;
    } else if (aspect == QLatin1String("satisfaction")) {
        // The bands in order, counts only, without their limits.
        for (const qint64 band : f.satisfaction)
            parts << QString::number(band);
        without = f.withoutSatisfaction;
    } else if (aspect == QLatin1String("totals")) {
        // Totals skip the "without" suffix: each sum is followed by its own count of series
        // without a value, as sum-count.
        parts << QStringLiteral("series %1/%2").arg(f.series).arg(f.catalogueSeries)
              << QStringLiteral("seasons %1-%2").arg(f.seasons).arg(f.withoutSeasons)
              << QStringLiteral("episodes %1-%2").arg(f.episodes).arg(f.withoutEpisodes)
              << QStringLiteral("minutes %1-%2").arg(f.minutes).arg(f.withoutViewingTime);
        return parts.join(QLatin1Char(' '));
    }
    // An aspect with no items still gives " | without N", as the filter that leaves none expects.
    return parts.join(QLatin1Char(' ')) + QStringLiteral(" | without %1").arg(without);
}

// A series differing only in its genre text and, for the filter cases, its name.
Row genres(const QVariant &text, const QString &name = QStringLiteral("Series"))
{
    Row row;
    row.genero = text;
    row.name = name;
    return row;
}

// A catalogue whose series differ in one column only.
QList<Row> rowsOf(QVariant Row::*column, const QVariantList &values)
{
    QList<Row> rows;
    for (const QVariant &value : values) {
        Row row;
        row.*column = value;
        rows << row;
    }
    return rows;
}

} // namespace

// Needed for QList<Row> to serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Row>)

// The figures of small catalogues whose answers are known, computed in SQL over real files.
class StatisticsTest : public QObject
{
    Q_OBJECT

    int m_catalogue = 0;

private slots:
    void figures_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("aspect");
        QTest::addColumn<QString>("expected");

        // "Crime,Drama,Crime" counts Crime once and " Comédia " is trimmed, so Drama is in 4
        // series and Crime in 2; equal counts, as in the filter case, go by name.
        QTest::newRow("a series counts once in each of its genres")
            << QList<Row>{genres("Drama,Crime"), genres("Drama"), genres("Crime,Drama,Crime"), genres(" Comédia ,Drama")}
            << "" << "genres" << "Drama=4 Crime=2 Comédia=1 | without 0";
        // A NULL, an empty text and a text of commas and spaces all count as no genre: 3 without.
        QTest::newRow("no genre: NULL, empty, commas only")
            << QList<Row>{genres(Null), genres(""), genres(" , "), genres("Drama")} << "" << "genres" << "Drama=1 | without 3";

        // A decade runs from a multiple of 10 up to 9 past it, and years below 0 round down: -5
        // and -10 both fall in -10, 0 in 0, and only the NULL is without.
        QTest::newRow("decades at their edges, before year 0, without a year")
            << rowsOf(&Row::ano, {1999, 2000, 2009, 2010, 1990, Null, -5, 0, -10}) << "" << "decades" << "-10=2 0=1 1990=2 2000=2 2010=1 | without 1";

        QList<Row> counts;
        // Each entry is seasons, episodes and minutes per episode, one series each.
        const QVariant values[][3] = {{2, 20, 45}, {Null, 10, 30}, {1, Null, 60}, {3, 12, Null}, {0, 0, 0}, {-1, 5, -30}};
        for (const auto &value : values) {
            Row row;
            row.temporadas = value[0];
            row.episodios = value[1];
            row.duracao = value[2];
            counts << row;
        }
        // Only positive values add up: seasons 2+1+3 = 6 with NULL, 0 and -1 without; episodes
        // 20+10+12+5 = 47 with NULL and 0 without; viewing time is duration times episodes, 45×20
        // + 30×10 = 1200, and any series lacking a positive value of either is without, 4 here.
        QTest::newRow("totals leave out and count the series without a value")
            << counts << "" << "totals" << "series 6/6 seasons 6-3 episodes 47-2 minutes 1200-4";

        // The five bands are 5–20, 21–40, 41–60, 61–80 and 81–100; NULL, 0, 4 and 101 fall outside
        // and count as without.
        QTest::newRow("satisfaction bands as the box draws them")
            << rowsOf(&Row::classifica, {5, 20, 21, 40, 41, 60, 61, 80, 81, 100, Null, 0, 101, 4}) << "" << "satisfaction" << "2 2 2 2 2 | without 4";

        // Both 1s give DVD=2; 99 names no format and counts with the NULL as without; Laserdisc
        // has no series and is not listed.
        QTest::newRow("formats by name; a number that names none counts as none")
            << rowsOf(&Row::iFormato, {1, 1, 2, Null, 99}) << "" << "formats" << "DVD=2 VHS=1 | without 2";

        // Beta and BETA fold to one producer of 2; NULL, empty and blank are without 3; after
        // Alpha and BETA the eight first single producers by name fill the ten, leaving Kilo and
        // Lima as others 2/2.
        QTest::newRow("the ten producers with most series, the rest together, case folded")
            << rowsOf(&Row::editor, {"Alpha", "Alpha", "Alpha", "Beta", "BETA", Null, "", "  ", "Lima", "Kilo", "Juliett", "India",
                                     "Hotel", "Golf", "Foxtrot", "Echo", "Delta", "Charlie"})
            << "" << "producers"
            << "Alpha=3 BETA=2 Charlie=1 Delta=1 Echo=1 Foxtrot=1 Golf=1 Hotel=1 India=1 Juliett=1 others 2/2 | without 3";

        // Two of the three names pass the filter "acao"; only their genres are counted.
        const QList<Row> named = {genres("Drama,Crime", "Acção Total"), genres("Drama", "Bruno"), genres("Comédia", "Ação Já")};
        QTest::newRow("the quick filter's series only")
            << named << "acao" << "genres" << "Comédia=1 Crime=1 Drama=1 | without 0";
        // series shows those that pass the filter against the whole catalogue; none has seasons,
        // episodes or times, so each sum is 0 with both series without.
        QTest::newRow("the quick filter's series of all")
            << named << "acao" << "totals" << "series 2/3 seasons 0-2 episodes 0-2 minutes 0-2";
        QTest::newRow("a filter that leaves none")
            << named << "zzz" << "genres" << " | without 0";
    }

    void figures()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QString, filter);
        QFETCH(QString, aspect);
        QFETCH(QString, expected);

        QTemporaryDir folder;
        // A new connection name for each data row, so connections from earlier rows never clash
        // with this one.
        const QString name = QStringLiteral("statistics%1").arg(++m_catalogue);
        DatabaseConnection::createFile(folder.filePath("series.mdb"), CatalogueSchema::seriesStatements());
        DatabaseConnection::createFile(folder.filePath("forgen.mdb"), CatalogueSchema::forgenStatements());
        DatabaseConnection series(name + "series");
        DatabaseConnection forgen(name + "forgen");
        series.open(folder.filePath("series.mdb"));
        forgen.open(folder.filePath("forgen.mdb"));
        QSqlQuery formats(forgen.database());
        // The seeded formats are replaced by three fixed ones, so IDs 1 and 2 surely mean DVD and
        // VHS.
        QVERIFY(formats.exec("delete from formatos"));
        QVERIFY(formats.exec("insert into formatos (ID, nome_formato) values (1, 'DVD'), (2, 'VHS'), (3, 'Laserdisc')"));
        for (const Row &row : rows) {
            QSqlQuery insert(series.database());
            insert.prepare("insert into serie (nome_serie, genero, ano, iFormato, editor, temporadas, episodios, duracao, classifica)"
                           " values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // Bound in the order of the column list above; a null QVariant leaves the column
            // without a value.
            for (const QVariant &value : {QVariant(row.name), row.genero, row.ano, row.iFormato, row.editor, row.temporadas,
                                          row.episodios, row.duracao, row.classifica})
                insert.addBindValue(value);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        // An empty filter keeps every series, as the 6/6 of the totals case shows.
        const Figures figures = CatalogueStatistics::compute(series.database(), forgen.database(), SeriesQueries::filterLine(filter));
        QCOMPARE(describe(figures, aspect), expected);
    }

    void viewingTimeInDaysAndHours_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<qint64>("hours");
        QTest::newRow("nothing") << qint64(0) << qint64(0) << qint64(0);
        // The total is rounded to the nearest hour, a half hour going up: 30 minutes give 1 hour.
        QTest::newRow("half an hour rounds up") << qint64(30) << qint64(0) << qint64(1);
        // 1409 minutes are 23 h 29 min, rounding down to 23 hours.
        QTest::newRow("a day less half an hour") << qint64(24 * 60 - 31) << qint64(0) << qint64(23);
        // 1410 minutes are 23 h 30 min, rounding up to 24 hours, which carry into 1 day and 0
        // hours.
        QTest::newRow("a day") << qint64(24 * 60 - 30) << qint64(1) << qint64(0);
        // 892 × 1440 = 1,284,480 minutes are exactly 892 days; the 150 left are 2.5 hours,
        // rounding up to 3.
        QTest::newRow("many days") << qint64(1'284'480 + 150) << qint64(892) << qint64(3);
    }

    void viewingTimeInDaysAndHours()
    {
        QFETCH(qint64, minutes);
        QFETCH(qint64, days);
        QFETCH(qint64, hours);
        const auto time = CatalogueStatistics::daysAndHours(minutes);
        QCOMPARE(time.days, days);
        QCOMPARE(time.hours, hours);
    }
};

QTEST_GUILESS_MAIN(StatisticsTest)
#include "tst_statistics.moc"
