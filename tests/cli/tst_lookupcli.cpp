// quindrelo-cli lookup and fill against a loopback stand-in for the show database (the address in
// QUINDRELO_LOOKUP_URL): the candidates as lines and as JSON, a series filled in its empty fields
// only (typed values kept) through the catalogue service with a backup, the link stored, and every
// failure a message with exit code 1.
#include "LookupServer.h"

#include "TestSupport.h"

#include "cli/CliCommands.h"
#include "data/CatalogueService.h"
#include "lang/LanguageTables.h"
#include "rtf/RtfReader.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTextStream>

// Every command runs in this process against a single LookupServer. initTestCase points the tool
// at that server through QUINDRELO_LOOKUP_URL, and each test that changes the variable sets it
// back before it ends.
class TestLookupCli : public QObject
{
    Q_OBJECT

    using Result = CliResult;
    // Because the command runs in this process, environment changes a test makes reach it
    // directly.
    static Result cli(const QStringList &arguments) { return runCliCommand(arguments); }

    // Started once for all tests; its request log only grows, so tests count requests as
    // differences.
    LookupServer m_server;

    // The series of a CSV file, typed as a user would, imported into the folder's catalogue.
    static bool imported(const TemporaryProgramFolder &folder, const QByteArray &csv)
    {
        // The CSV lasts only for this call; the directory is removed on return, after the import
        // has read the file.
        QTemporaryDir scratch;
        const QString typed = scratch.filePath("typed.csv");
        writeFile(typed, csv);
        return cli({"import-csv", folder.path(), typed}).exitCode == 0;
    }

private slots:
    void initTestCase()
    {
        // Installs the message tables, so that the tool's messages compared below are resolved to
        // text.
        ProgramText::setTexts(&LanguageTables::programMessage);
        // If the server does not start, the whole test case fails here.
        QVERIFY(m_server.begin());
        qputenv("QUINDRELO_LOOKUP_URL", m_server.base().toString().toUtf8());
    }

    void lookupListsTheCandidates()
    {
        const Result lines = cli({"lookup", "harbour"});
        QCOMPARE(lines.exitCode, 0);
        // Only the first four lines are compared: three candidates with tab-separated id, name
        // with year, producer, status and language, then the attribution line; an empty producer
        // leaves two tabs side by side.
        QCOMPARE(lines.out.split('\n').mid(0, 4),
                 QStringList({"101\tHarbour Lights (2019)\tBBC One\tEnded\tEnglish", "102\tHarbour Street (2023)\tNetflix\tRunning\tGerman",
                              "103\tThe Harbour\t\tIn Development\tFrench", "Data from TVmaze (https://www.tvmaze.com), CC BY-SA 4.0."}));

        const Result json = cli({"lookup", "harbour", "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).toObject().value("id").toInt(), 101);
        QCOMPARE(list.at(0).toObject().value("year").toInt(), 2019);
        // In JSON a missing poster is null rather than left out.
        QVERIFY(list.at(1).toObject().value("poster").isNull());
        QCOMPARE(list.at(1).toObject().value("producer").toString(), QStringLiteral("Netflix"));

        // No match is not an error: exit code 0 and one sentence on stdout.
        const Result none = cli({"lookup", "nothing at all"});
        QCOMPARE(none.exitCode, 0);
        QCOMPARE(none.out, QStringLiteral("No show found under \"nothing at all\" in TVmaze.\n"));
    }

    void lookupFailuresAreSaid_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("said");
        // trouble selects the fault: the query broken, a status answer set on the server, or a
        // port where nothing is listening.
        QTest::newRow("malformed JSON") << "broken" << "The answer of TVmaze could not be read";
        QTest::newRow("an error 500") << "500" << "TVmaze answered with an error (500";
        QTest::newRow("nobody listening") << "closed" << "TVmaze could not be reached";
    }

    void lookupFailuresAreSaid()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, said);
        // The 500 answer is tied to the harbour search path only.
        if (trouble == QLatin1String("500"))
            m_server.http().answerStatus("/search/shows?q=harbour", 500);
        if (trouble == QLatin1String("closed"))
            qputenv("QUINDRELO_LOOKUP_URL", QStringLiteral("http://127.0.0.1:%1").arg(closedLoopbackPort()).toUtf8());
        const Result result = cli({"lookup", trouble == QLatin1String("broken") ? "broken" : "harbour"});
        // The variable is restored and stallNothing is called before any check, because a failing
        // QCOMPARE returns early and would leave the change for the next test.
        qputenv("QUINDRELO_LOOKUP_URL", m_server.base().toString().toUtf8());
        m_server.http().stallNothing();
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(said), qPrintable(result.err));
        // A failure writes nothing to stdout, so a script that reads it gets no partial list.
        QVERIFY(result.out.isEmpty());
    }

    void tooManyRequestsIsWaitedOutAndSaid()
    {
        // The search answers 429 with a one-second Retry-After; the header text carries its own
        // CRLF.
        m_server.http().answerStatus("/search/shows?q=harbour", 429, "Retry-After: 1\r\n");
        const Result result = cli({"lookup", "harbour"});
        // The tool waits and tries again, so the command still succeeds, with only the notice on
        // stderr.
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QStringLiteral("TVmaze asks us to slow down: trying again in 1 s…\n"));
        QVERIFY(result.out.startsWith("101\t"));
    }

    void fillTakesOnlyEmptyFieldsAndKeepsTheLink()
    {
        TemporaryProgramFolder folder;
        // Name, year and producer (nome_serie, ano, editor) are typed in, so a plain fill must
        // leave them as they are.
        QVERIFY(imported(folder, "nome_serie,ano,editor\r\nharbour,1990,My own note\r\n"));

        // The arguments are the folder, the series PK 1 and the show id 101.
        const Result filled = cli({"fill", folder.path(), "1", "101"});
        QCOMPARE(filled.exitCode, 0);
        QVERIFY2(filled.out.contains("Genres without a counterpart, left out: Espionage, Legal"), qPrintable(filled.out));
        QVERIFY(filled.out.contains("Series 1 is linked to TVmaze show 101 (https://www.tvmaze.com/shows/101/harbour-lights)."));
        QVERIFY(filled.out.contains("kept as the backup "));

        CatalogueService service(folder.path());
        const CatalogueService::SeriesSnapshot series = service.series(1);
        QCOMPARE(series.values.value("nome_serie").toString(), QStringLiteral("harbour")); // typed: kept
        QCOMPARE(series.values.value("ano").toInt(), 1990);
        QCOMPARE(series.values.value("editor").toString(), QStringLiteral("My own note"));
        QCOMPARE(series.values.value("nome_original").toString(), QStringLiteral("Harbour Lights"));
        QCOMPARE(series.values.value("genero").toString(), QStringLiteral("Crime,Drama")); // the catalogue's Portuguese
        QCOMPARE(series.values.value("temporadas").toInt(), 2);
        QCOMPARE(series.values.value("episodios").toInt(), 5);
        QCOMPARE(series.values.value("duracao").toInt(), 58);
        QVERIFY(rtfToPlainText(series.values.value("texto").toByteArray()).contains("Fonte: TVmaze, https://www.tvmaze.com/shows/101/harbour-lights"));
        // The poster is stored as a BMP of 210 by 295 pixels.
        QCOMPARE(QImage::fromData(series.values.value("imagem").toByteArray(), "BMP").size(), QSize(210, 295));
        QCOMPARE(series.link.value().showId, 101);
        // The link records today as the lookup date.
        QCOMPARE(series.link.value().lookedUp, QDate::currentDate());

        // --fields limits the fill to year and producer, and --overwrite lets it replace the typed
        // values; the typed name harbour is not in the list and stays.
        const Result overwrite = cli({"fill", folder.path(), "1", "101", "--fields", "year,producer", "--overwrite"});
        QCOMPARE(overwrite.exitCode, 0);
        QCOMPARE(overwrite.out.split('\n').mid(0, 2), QStringList({"Filled year", "Filled producer"}));
        const CatalogueService::SeriesSnapshot after = service.series(1);
        QCOMPARE(after.values.value("ano").toInt(), 2019);
        QCOMPARE(after.values.value("editor").toString(), QStringLiteral("BBC One"));
        QCOMPARE(after.values.value("nome_serie").toString(), QStringLiteral("harbour"));
    }

    void fillRefusesWhatDoesNotFit_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // Unusable arguments give exit code 2; a missing series or a failed lookup gives 1.
        QTest::newRow("an unknown field") << QStringList{"1", "101", "--fields", "colour"} << 2 << "Unknown field \"colour\"";
        QTest::newRow("a PK that is no number") << QStringList{"x", "101"} << 2 << "PK must be a whole number";
        QTest::newRow("no such series") << QStringList{"9", "101"} << 1 << "The catalogue has no series numbered 9.";
        QTest::newRow("no such show") << QStringList{"1", "999"} << 1 << "TVmaze answered with an error (404";
    }

    void fillRefusesWhatDoesNotFit()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        TemporaryProgramFolder folder(1);
        const QByteArray before = readFile(folder.filePath("series.dll"));
        const Result result = cli(QStringList{"fill", folder.path()} + arguments);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(said), qPrintable(result.err));
        // Whatever the refusal, the series file is byte for byte unchanged.
        QCOMPARE(readFile(folder.filePath("series.dll")), before);
    }

    void whatsNewChecksLinkedSeriesAndBringsAcceptedOnesUpToDate()
    {
        // Four series: one as aired, one behind by a season, one whose show is gone, one not linked.
        TemporaryProgramFolder folder;
        QVERIFY(imported(folder, "nome_serie,temporadas,episodios\r\nAlpha,2,20\r\nBeta,2,20\r\nGamma,1,5\r\nDelta,1,1\r\n"));
        CatalogueService service(folder.path());
        // Series 1 to 3 are linked to shows 3001 to 3003 through fillSeries with no values; Delta
        // stays unlinked.
        for (const qint64 pk : {1, 2, 3})
            service.fillSeries(pk, {}, SeriesLinks::Link{QStringLiteral("TVmaze"), 3000 + pk, {}, QDate::currentDate()});
        // Show 3001 has two seasons of 10, matching Alpha's 2 and 20. Show 3002 adds a third
        // season of 6, so Beta should become 3 seasons and 26 episodes. Show 3003 gets no answer,
        // so its lookup fails.
        const QDate first(2020, 1, 6);
        m_server.answer(LookupServer::showRequest(3001),
                        LookupServer::show(3001, QStringLiteral("Running"), {LookupServer::season(1, 10, first), LookupServer::season(2, 10, first.addYears(1))}));
        m_server.answer(LookupServer::showRequest(3002),
                        LookupServer::show(3002, QStringLiteral("Ended"), {LookupServer::season(1, 10, first), LookupServer::season(2, 10, first.addYears(1)),
                                                                           LookupServer::season(3, 6, first.addYears(2))}));
        // Every show changed long before the first check.
        m_server.answer(QStringLiteral("/updates/shows?since=day"), R"({"3001": 1000, "3002": 1000, "3003": 1000})");

        const Result checked = cli({"whats-new", folder.path(), "--json"});
        QCOMPARE(checked.exitCode, 0);
        const QJsonObject result = QJsonDocument::fromJson(checked.out.toUtf8()).object();
        QCOMPARE(result.value("calls").toInt(), 3);
        QCOMPARE(result.value("withNews").toInt(), 1);
        const QJsonArray rows = result.value("series").toArray();
        QCOMPARE(rows.size(), 3);
        // Beta, the one series with news, comes first, and the failed lookup for Gamma is the
        // third row.
        QCOMPARE(rows.at(0).toObject().value("name").toString(), QStringLiteral("Beta"));
        QCOMPARE(rows.at(0).toObject().value("episodes").toInt(), 26);
        QCOMPARE(rows.at(0).toObject().value("status").toString(), QStringLiteral("Ended"));
        QVERIFY(rows.at(2).toObject().value("failure").toString().contains("no longer has this show"));
        QCOMPARE(result.value("notLinked").toArray().size(), 1);
        QCOMPARE(result.value("notLinked").toArray().at(0).toObject().value("name").toString(), QStringLiteral("Delta"));
        QCOMPARE(service.series(2).values.value("episodios").toInt(), 20); // a check alone changes no series

        // Right after: the updates call, and the show that failed tried again.
        const int before = int(m_server.http().requests().size());
        const Result accepted = cli({"whats-new", folder.path(), "--accept", "2"});
        QCOMPARE(accepted.exitCode, 0);
        // Two requests: the updates call, and show 3003 again because it failed; shows 3001 and
        // 3002 are not fetched again.
        QCOMPARE(int(m_server.http().requests().size()) - before, 2);
        // The fields are PK, name, seasons/episodes before, seasons/episodes after, status, an
        // empty field, then the outcome.
        QVERIFY2(accepted.out.contains("2\tBeta\t2/20\t3/26\tEnded\t\tupdated\n"), qPrintable(accepted.out));
        QVERIFY(accepted.out.contains("1 of 3 linked series have news (2 calls to TVmaze)."));
        QVERIFY(accepted.out.contains("kept as the backup "));
        QCOMPARE(service.series(2).values.value("temporadas").toInt(), 3);
        QCOMPARE(service.series(2).values.value("episodios").toInt(), 26);
        // Only the accepted series changed; Alpha keeps 20 episodes and Gamma 5.
        QCOMPARE(service.series(1).values.value("episodios").toInt(), 20);
        QCOMPARE(service.series(3).values.value("episodios").toInt(), 5);

        // Accepting series 1, which has no news, is refused with exit code 2.
        const Result refused = cli({"whats-new", folder.path(), "--accept", "1"});
        QCOMPARE(refused.exitCode, 2);
    }
};

QTEST_MAIN(TestLookupCli)
#include "tst_lookupcli.moc"
