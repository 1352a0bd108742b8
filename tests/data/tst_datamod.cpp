/*
 * Tests DataModule against program folders prepared by Startup. It checks which catalogue
 * connections open when files are missing or damaged, what notices the user gets, how a missing
 * table or column is named, and that closing leaves each catalogue as one complete SQLite file.
 * Each test first requires Startup::prepare to report nothing. It then alters the working files
 * under @ with QFile or the sqlite3 shell before building the DataModule. Tests that need the
 * sqlite3 executable skip where it is not found.
 */
#include "app/Startup.h"
#include "data/DatabaseConnection.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "lang/LanguageDispatcher.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class DataModTest : public QObject
{
    Q_OBJECT

private slots:
    // A catalogue that lacks a table or a column the program needs is named at start, with
    // what it lacks; a whole one is not.
    void namesWhatACatalogueLacks_data()
    {
        // statement is SQL that sqlite3 runs on the prepared file, split at '; ' into separate
        // calls. lacking holds '|'-separated parts that must all appear in the problem text, and
        // an empty lacking means there must be no problem at all.
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("lacking");
        QTest::newRow("whole") << "series.mdb" << "" << "";
        // The expected text names the sealed file and what it lacks, in Portuguese because no
        // start here has chosen another language.
        QTest::newRow("no texto") << "series.mdb" << "ALTER TABLE serie DROP COLUMN texto" << "'series.dll'|falta serie.texto.";
        QTest::newRow("no imagem, no texto") << "series.mdb" << "ALTER TABLE serie DROP COLUMN imagem; ALTER TABLE serie DROP COLUMN texto"
                                       << "serie.imagem, serie.texto";
        QTest::newRow("no serie table") << "series.mdb" << "DROP TABLE serie" << "falta serie.";
        QTest::newRow("no format name") << "forgen.mdb" << "ALTER TABLE formatos DROP COLUMN nome_formato"
                                        << "'forgen.dll'|formatos.nome_formato";
    }

    void namesWhatACatalogueLacks()
    {
        QFETCH(QString, database);
        QFETCH(QString, statement);
        QFETCH(QString, lacking);
        if (QStandardPaths::findExecutable("sqlite3").isEmpty())
            QSKIP("no sqlite3 shell here");
        TemporaryProgramFolder folder(2);
        RecordingNotifier notifier;
        Startup startup(folder.path(), notifier);
        // nullopt means start-up found nothing to report, so the working copies under @ exist and
        // can be altered.
        QCOMPARE(startup.prepare({}), std::nullopt);
        for (const QString &part : statement.split("; ", Qt::SkipEmptyParts))
            QCOMPARE(QProcess::execute("sqlite3", {folder.filePath("@/" + database), part}), 0);
        DataModule dataModule(folder.path(), notifier);
        const QString problem = dataModule.schemaProblem();
        if (lacking.isEmpty()) {
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            return;
        }
        for (const QString &part : lacking.split('|'))
            QVERIFY2(problem.contains(part), qPrintable(problem));
        // A catalogue that lacks something is fatal, so the text must also say the program will
        // close.
        QVERIFY(problem.contains("Este programa vai fechar."));
    }

    void connectsWhateverDatabasesExist_data()
    {
        // messages is the number of information notices expected, one per removed file. The two
        // flags say which connections must end up open.
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("genresConnected");
        QTest::addColumn<bool>("seriesConnected");
        QTest::newRow("both present") << QStringList{} << 0 << true << true;
        QTest::newRow("genres missing") << QStringList{"forgen.mdb"} << 1 << false << true;
        QTest::newRow("series missing") << QStringList{"series.mdb"} << 1 << true << false;
        QTest::newRow("both missing") << QStringList{"forgen.mdb", "series.mdb"} << 2 << false << false;
    }

    void connectsWhateverDatabasesExist()
    {
        QFETCH(QStringList, removed);
        QFETCH(int, messages);
        QFETCH(bool, genresConnected);
        QFETCH(bool, seriesConnected);
        TemporaryProgramFolder folder(3);
        RecordingNotifier startNotices;
        Startup startup(folder.path(), startNotices);
        QCOMPARE(startup.prepare({}), std::nullopt);
        // Removing a working copy after prepare makes that one connection fail while the other
        // still opens.
        for (const QString &name : removed)
            QVERIFY(QFile::remove(folder.filePath("@/" + name)));

        RecordingNotifier notifier;
        DataModule dataModule(folder.path(), notifier);
        QCOMPARE(notifier.notices.size(), messages);
        for (const auto &notice : notifier.notices) {
            // A missing file is only information, unlike a damaged one, which is reported as an
            // error.
            QCOMPARE(notice.icon, UserNotifier::Icon::Information);
            QVERIFY(notice.text.contains("Ocorreu um erro na ligação aos dados."));
        }
        QCOMPARE(dataModule.FDConnectionFG->Connected(), genresConnected);
        QCOMPARE(dataModule.FDConnectionSeries->Connected(), seriesConnected);
        // Language 1 is expected whichever files are missing.
        QCOMPARE(dataModule.siLangDispatcher->ActiveLanguage(), 1);
        if (genresConnected && seriesConnected) {
            // Datasets are opened only when both connections are. The counts come from the
            // prepared folder.
            dataModule.openDatasets();
            QCOMPARE(dataModule.tblGeneros->RecordCount(), 20);
            QCOMPARE(dataModule.tblGeneros->FieldByName("nome_genero").AsString(), "Acção");
            QCOMPARE(dataModule.qrySeries->RecordCount(), 3);
            QVERIFY(dataModule.qry->Active());
            // qry is left open filtered on the first genre and ordered by PK.
            QCOMPARE(dataModule.qry->SQL(), QStringList({"select * from serie", "where genero like '%Acção%'", "order by PK Asc"}));
        }
    }

    void aDamagedDatabaseIsReportedAndStopsTheSetUp()
    {
        TemporaryProgramFolder folder;
        RecordingNotifier startNotices;
        QCOMPARE(Startup(folder.path(), startNotices).prepare({}), std::nullopt);
        // Replaces the working forgen.mdb with plain text, which the connection must refuse as not
        // a catalogue.
        writeFile(folder.filePath("@/forgen.mdb"), "this is not a database at all");

        RecordingNotifier notifier;
        DataModule dataModule(folder.path(), notifier);
        QCOMPARE(notifier.notices.size(), 1);
        QCOMPARE(notifier.notices[0].icon, UserNotifier::Icon::Error);
        // In the reader's language: Portuguese, as no start has read another here.
        QVERIFY2(notifier.notices[0].text.contains("está danificado ou não é uma base de dados do catálogo"),
                 qPrintable(notifier.notices[0].text));
        // Neither connection may be left open.
        QVERIFY(!dataModule.FDConnectionFG->Connected());
        QVERIFY(!dataModule.FDConnectionSeries->Connected()); // the rest of the set-up is skipped
    }

    void closedDatabasesAreSingleCompleteFiles()
    {
        TemporaryProgramFolder folder(5);
        RecordingNotifier notifier;
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt);
        {
            // The module is scoped so that it is destroyed before the folder is listed.
            DataModule dataModule(folder.path(), notifier);
            dataModule.openDatasets();
            dataModule.qrySeries->Append();
            dataModule.qrySeries->FieldByName("nome_serie").setAsString("Crónicas do Vale");
            dataModule.qrySeries->Post();
            // After closeConnections the listing below, hidden files included, must show just the
            // two catalogues. No journal or other side file may remain.
            dataModule.closeConnections();
            QVERIFY(!dataModule.qrySeries->Active());
        }
        QCOMPARE(QDir(folder.filePath("@")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"forgen.mdb", "series.mdb"}));

        // A plain sqlite3 shell can read the file, and orders it with its own collation.
        const QString shell = QStandardPaths::findExecutable("sqlite3");
        if (shell.isEmpty())
            QSKIP("no sqlite3 shell here");
        QProcess sqlite;
        // The shell reads the file without any of the program's code. The count is 6: the five
        // series plus the one appended.
        sqlite.start(shell, {folder.filePath("@/series.mdb"), "select count(*) from serie; select nome_serie from serie order by nome_serie limit 1;"});
        QVERIFY(sqlite.waitForFinished());
        QCOMPARE(sqlite.exitCode(), 0);
        // Only the line with the count is checked.
        QVERIFY(sqlite.readAllStandardOutput().startsWith("6\n"));
    }
};

QTEST_MAIN(DataModTest)
#include "tst_datamod.moc"
