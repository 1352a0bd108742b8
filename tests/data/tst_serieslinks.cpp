// The link of a series to the show it was filled from: its own table in the series database,
// made the first time a link is stored in a catalogue that predates it, gone with its series,
// written by the export and brought back by the import (a renumbered series keeps its link), and
// filled through the catalogue service with the replaced catalogue kept among the backups.
#include "TestSupport.h"

#include "app/CatalogueBackups.h"
#include "app/uSettings.h"
#include "data/CatalogueExport.h"
#include "data/CatalogueImport.h"
#include "data/CatalogueSchema.h"
#include "data/CatalogueService.h"
#include "data/DatabaseConnection.h"
#include "data/SeriesLinks.h"
#include "lang/LanguageTables.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using SeriesLinks::Link;

namespace {

// The one full link the tests store and compare; the test reads its fields as source, showId,
// address and lookedUp, and QCOMPARE on whole links needs all of them to match.
const Link Harbour{QStringLiteral("TVmaze"), 101, QUrl(QStringLiteral("https://www.tvmaze.com/shows/101/harbour-lights")),
                   QDate(2026, 12, 13)};

// A new pair of catalogue files with three series (PK 1, 2, 3).
struct Catalogue
{
    // Declared before the two connections, so it is built first and destroyed last, after both
    // connections have been closed on its files.
    QTemporaryDir folder;
    // The object's address is part of the connection name, so two Catalogues alive at once, as
    // source and target in importBringsLinksBack, never share a connection name.
    DatabaseConnection series{QStringLiteral("links-series-%1").arg(quintptr(this))};
    DatabaseConnection forgen{QStringLiteral("links-forgen-%1").arg(quintptr(this))};

    Catalogue()
    {
        // The series statements do not make serie_link, as the first test's hasTable check shows;
        // the link table only appears on the first store.
        DatabaseConnection::createFile(folder.filePath("series.mdb"), CatalogueSchema::seriesStatements());
        DatabaseConnection::createFile(folder.filePath("forgen.mdb"), CatalogueSchema::forgenStatements());
        series.open(folder.filePath("series.mdb"));
        forgen.open(folder.filePath("forgen.mdb"));
        // On the new, empty table the three rows get PK 1, 2 and 3 in this order; the results of
        // exec are not checked here.
        QSqlQuery insert(series.database());
        for (const char *name : {"Harbour Lights", "Bruno", "Lost"})
            insert.exec(QStringLiteral("insert into serie (nome_serie) values ('%1')").arg(QLatin1String(name)));
    }
    // Gives the first column of the first row, or -1 when the query fails or yields no row, so a
    // broken query never passes for a count of 0.
    int count(const QString &sql) const
    {
        QSqlQuery query(series.database());
        return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
    }
};

} // namespace

class TestSeriesLinks : public QObject
{
    Q_OBJECT

private slots:
    // The messages compared below (report texts, UserError messages) come from these program
    // texts, so they must be set before any test runs.
    void initTestCase() { ProgramText::setTexts(&LanguageTables::programMessage); }
    void anOlderCatalogueGetsTheTableWithItsFirstLink();
    void aDeletedSeriesTakesItsLink();
    void exportWritesLinksOnlyWhenThereAreAny_data();
    void exportWritesLinksOnlyWhenThereAreAny();
    void importBringsLinksBack();
    void importRefusesABrokenLink_data();
    void importRefusesABrokenLink();
    void fillThroughTheServiceKeepsABackup();
};

void TestSeriesLinks::anOlderCatalogueGetsTheTableWithItsFirstLink()
{
    Catalogue catalogue;
    // Reading alone creates nothing: with no table, find gives an empty optional and all an empty
    // hash.
    QVERIFY(!SeriesLinks::hasTable(catalogue.series.database()));
    QVERIFY(!SeriesLinks::find(catalogue.series.database(), 1));
    QVERIFY(SeriesLinks::all(catalogue.series.database()).isEmpty());
    // The table serie keeps its columns.
    QVERIFY(CatalogueSchema::missingColumns(catalogue.series.database(), CatalogueSchema::seriesTables()).isEmpty());

    // This first store is what creates the link table.
    SeriesLinks::store(catalogue.series.database(), 1, Harbour);
    QVERIFY(SeriesLinks::hasTable(catalogue.series.database()));
    QCOMPARE(SeriesLinks::find(catalogue.series.database(), 1).value(), Harbour);
    Link later = Harbour;
    later.lookedUp = QDate(2027, 1, 2);
    // A second store for the same series replaces the row instead of adding one, so all still
    // holds a single link.
    SeriesLinks::store(catalogue.series.database(), 1, later); // a refresh replaces it
    QCOMPARE(SeriesLinks::all(catalogue.series.database()).size(), 1);
    QCOMPARE(SeriesLinks::find(catalogue.series.database(), 1).value().lookedUp, QDate(2027, 1, 2));
    // The link lives in its own table: serie has exactly the columns the schema lists, no more.
    QCOMPARE(catalogue.count("select count(*) from pragma_table_info('serie')"), CatalogueSchema::columnNames("serie").size());
}

void TestSeriesLinks::aDeletedSeriesTakesItsLink()
{
    Catalogue catalogue;
    SeriesLinks::store(catalogue.series.database(), 1, Harbour);
    // A link may carry only a source and an id, with an empty address and an invalid date.
    SeriesLinks::store(catalogue.series.database(), 2, Link{QStringLiteral("TVmaze"), 7, {}, {}});
    QSqlQuery remove(catalogue.series.database());
    // The row is removed with plain SQL, not through SeriesLinks, so the database itself must drop
    // the matching link.
    QVERIFY(remove.exec("delete from serie where PK = 1"));
    QVERIFY(!SeriesLinks::find(catalogue.series.database(), 1));
    // The other series' link stays as it was.
    QCOMPARE(SeriesLinks::find(catalogue.series.database(), 2).value().showId, 7);
}

void TestSeriesLinks::exportWritesLinksOnlyWhenThereAreAny_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("CSV") << false;
    QTest::newRow("JSON") << true;
}

// Run once for CSV and once for JSON: without links no link_ field appears at all; with one link
// every series gets the four link fields.
void TestSeriesLinks::exportWritesLinksOnlyWhenThereAreAny()
{
    QFETCH(bool, json);
    Catalogue catalogue;
    CatalogueExport::Options options;
    options.format = json ? CatalogueExport::Format::Json : CatalogueExport::Format::Csv;
    options.overwrite = true;
    const QString target = catalogue.folder.filePath(json ? "out.json" : "out.csv");
    CatalogueExport::write(catalogue.series.database(), catalogue.forgen.database(), target, options);
    const QByteArray without = readFile(target);
    // Checked over the whole file, header included.
    QVERIFY(!without.contains("link_"));

    SeriesLinks::store(catalogue.series.database(), 1, Harbour);
    CatalogueExport::write(catalogue.series.database(), catalogue.forgen.database(), target, options);
    const QByteArray with = readFile(target);
    if (json) {
        QVERIFY(with.contains("\"link_address\": \"https://www.tvmaze.com/shows/101/harbour-lights\""));
        QVERIFY(with.contains("\"link_id\": 101"));
        QVERIFY(with.contains("\"link_date\": \"2026-12-13\""));
        // In JSON a series without a link still has the fields, with null values.
        QVERIFY(with.contains("\"link_source\": null")); // the series without a link
    } else {
        const QList<QByteArray> lines = with.split('\n');
        QVERIFY(lines.at(0).endsWith(",link_source,link_id,link_address,link_date\r"));
        QVERIFY(lines.at(1).endsWith(",TVmaze,101,https://www.tvmaze.com/shows/101/harbour-lights,2026-12-13\r"));
        // A series without a link gets four empty CSV cells.
        QVERIFY(lines.at(2).endsWith(",,,,\r"));
    }
}

void TestSeriesLinks::importBringsLinksBack()
{
    Catalogue source;
    SeriesLinks::store(source.series.database(), 1, Harbour);
    // Series 3 gets a link with only a source and an id; series 2 gets none.
    SeriesLinks::store(source.series.database(), 3, Link{QStringLiteral("TVmaze"), 303, {}, {}});
    CatalogueExport::Options options;
    const QString file = source.folder.filePath("out.csv");
    CatalogueExport::write(source.series.database(), source.forgen.database(), file, options);

    // Into a catalogue that already has series 1 to 3: every series comes in renumbered (4 to 6).
    Catalogue target;
    CatalogueImport::Options renumber;
    renumber.renumberExisting = true;
    // With renumberExisting the three imported series become PK 4, 5 and 6, and each link follows
    // its series: 1 to 4, 3 to 6; series 5 has none, so two links.
    const CatalogueImport::Report report = CatalogueImport::import(target.series.database(), target.forgen.database(), readFile(file), renumber);
    QCOMPARE(report.added, 3);
    const QHash<qint64, Link> links = SeriesLinks::all(target.series.database());
    QCOMPARE(links.size(), 2);
    QCOMPARE(links.value(4), Harbour);
    QCOMPARE(links.value(6).showId, 303);
    QVERIFY(links.value(6).address.isEmpty());
    // An empty address and date survive the round trip as empty and invalid.
    QVERIFY(!links.value(6).lookedUp.isValid());

    // And back out: the same file.
    const QString again = target.folder.filePath("again.csv");
    QSqlQuery remove(target.series.database());
    // The delete must come first: shifting 4–6 down by 3 while 1–3 still exist would clash with
    // their keys; the target's own series had no links, so serie_link needs only the shift.
    QVERIFY(remove.exec("delete from serie where PK <= 3"));
    QVERIFY(remove.exec("update serie set PK = PK - 3"));
    QVERIFY(remove.exec("update serie_link set PK = PK - 3"));
    CatalogueExport::write(target.series.database(), target.forgen.database(), again, options);
    // With the same PKs, names and links, the second export must match the first byte for byte.
    QCOMPARE(readFile(again), readFile(file));
}

void TestSeriesLinks::importRefusesABrokenLink_data()
{
    QTest::addColumn<QByteArray>("link");
    // Each row is the four link cells (source, id, address, date), each broken in one way only.
    QTest::newRow("no source") << QByteArray(",101,,");
    QTest::newRow("no id") << QByteArray("TVmaze,,,");
    QTest::newRow("id not a number") << QByteArray("TVmaze,abc,,");
    // Zero is refused although it parses as a number.
    QTest::newRow("id zero") << QByteArray("TVmaze,0,,");
    QTest::newRow("an address that is no web page") << QByteArray("TVmaze,5,file:///etc/passwd,");
    QTest::newRow("a date that is none") << QByteArray("TVmaze,5,,2026-13-45");
    QTest::newRow("a source name too long") << QByteArray("TVmazeTVmazeTVmazeTVmaze,5,,");
}

void TestSeriesLinks::importRefusesABrokenLink()
{
    QFETCH(QByteArray, link);
    Catalogue catalogue;
    // A CSV with one series named New followed by the link cells under test.
    const QByteArray file = "nome_serie,link_source,link_id,link_address,link_date\r\nNew," + link + "\r\n";
    const CatalogueImport::Report report = CatalogueImport::import(catalogue.series.database(), catalogue.forgen.database(), file, {});
    // One refused row means nothing is written at all: the catalogue keeps its three series.
    QVERIFY(!report.written);
    QCOMPARE(report.refused.size(), 1);
    QCOMPARE(report.refused.at(0).problem.kind, CatalogueImport::Problem::Kind::BadLink);
    // Rows are counted from the first line after the header, so the only data row is row 1.
    QVERIFY(report.refused.at(0).text(3).startsWith(QLatin1String("row 1: the link to a show database is incomplete or wrong: ")));
    QCOMPARE(catalogue.count("select count(*) from serie"), 3);
}

void TestSeriesLinks::fillThroughTheServiceKeepsABackup()
{
    // A program folder with a demo catalogue, opened through the service rather than through raw
    // connections.
    TemporaryProgramFolder folder(3);
    CatalogueService service(folder.path());
    const CatalogueService::SeriesSnapshot before = service.series(2);
    QVERIFY(!before.link);
    QCOMPARE(before.genreLanguage, 1); // a demo catalogue's genres are Portuguese

    // fillSeries writes the given columns and the link together, and first keeps the replaced
    // catalogue as a backup, whose name lastBackup then reports.
    service.fillSeries(2, {{QStringLiteral("ano"), 2019}, {QStringLiteral("editor"), QStringLiteral("BBC One")}}, Harbour);
    QVERIFY(!service.lastBackup().isEmpty());
    const CatalogueService::SeriesSnapshot after = service.series(2);
    QCOMPARE(after.values.value("ano").toInt(), 2019);
    QCOMPARE(after.values.value("editor").toString(), QStringLiteral("BBC One"));
    // Columns not named in the call keep their values.
    QCOMPARE(after.values.value("nome_serie"), before.values.value("nome_serie"));
    QCOMPARE(after.link.value(), Harbour);

    // A value the column refuses leaves everything as it was, the link too.
    try {
        // 99999 is refused by the ano column; the UserError comes out of fillSeries and neither
        // the values nor the new link are stored.
        service.fillSeries(2, {{QStringLiteral("ano"), 99999}}, Link{QStringLiteral("TVmaze"), 5, {}, {}});
        QFAIL("a year out of range was stored");
    } catch (const UserError &error) {
        QVERIFY(error.message().startsWith(QLatin1String("The catalogue cannot be written")));
    }
    QCOMPARE(service.series(2).values.value("ano").toInt(), 2019);
    QCOMPARE(service.series(2).link.value(), Harbour);
    try {
        // Asking for a series that does not exist throws rather than returning an empty snapshot.
        service.series(99);
        QFAIL("no series 99");
    } catch (const UserError &error) {
        QCOMPARE(error.message(), QStringLiteral("The catalogue has no series numbered 99."));
    }
}

QTEST_GUILESS_MAIN(TestSeriesLinks)
#include "tst_serieslinks.moc"
