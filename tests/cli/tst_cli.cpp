#include "app/Version.h"
#include "app/uSettings.h"
#include "cli/CliCommands.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>

#include <unistd.h>

// The command-line companion, called as the program calls it.
class CliTest : public QObject
{
    Q_OBJECT

    struct Result
    {
        int exitCode;
        QString out;
        QString err;
    };

    static Result cli(const QStringList &arguments)
    {
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const int exitCode = runCli(arguments, outStream, errStream);
        outStream.flush();
        errStream.flush();
        return {exitCode, out, err};
    }

private slots:
    void answersUsageErrorsWithCodeTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
        QTest::newRow("unknown kind") << QStringList{"seal", "catalogue", "a", "b"};
        QTest::newRow("missing file") << QStringList{"unseal", "series", "a"};
        QTest::newRow("demo without count") << QStringList{"demo", "/tmp/x"};
        QTest::newRow("demo with a bad count") << QStringList{"demo", "/tmp/x", "--series", "many"};
        QTest::newRow("more pictures than series") << QStringList{"demo", "/tmp/x", "--series", "2", "--pictures", "3"};
    }

    void answersUsageErrorsWithCodeTwo()
    {
        QFETCH(QStringList, arguments);
        const Result result = cli(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.err.contains("Usage: quindrelo-cli"));
    }

    void helpSucceeds()
    {
        const Result result = cli({"--help"});
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.contains("demo PROGRAM_FOLDER --series N"));
    }

    void versionIsTheProgramsVersion()
    {
        const Result result = cli({"--version"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QStringLiteral("quindrelo-cli %1\n").arg(QLatin1String(ProgramVersion::Text)));
    }

    void sealsAndUnsealsBothWays()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath("settings.plain"), "[General]\nLang=2\n");
        QCOMPARE(cli({"seal", "settings", folder.filePath("settings.plain"), folder.filePath("DaZoveri.ini")}).exitCode, 0);
        const Result unsealed = cli({"unseal", "settings", folder.filePath("DaZoveri.ini"), folder.filePath("back.dat")});
        QCOMPARE(unsealed.exitCode, 0);
        QCOMPARE(readFile(folder.filePath("back.dat")), QByteArray("[General]\nLang=2\n"));

        // A settings file is not a catalogue: a clear error, exit code 1, nothing written.
        const Result wrongKind = cli({"unseal", "series", folder.filePath("DaZoveri.ini"), folder.filePath("series.mdb")});
        QCOMPARE(wrongKind.exitCode, 1);
        QVERIFY(wrongKind.err.contains("is a sealed settings file, not a series file"));
        QVERIFY(!QFile::exists(folder.filePath("series.mdb")));

        // A healthy catalogue of the other kind is named as such; only what no kind reads is damaged.
        QCOMPARE(cli({"init", folder.path()}).exitCode, 0);
        const Result otherCatalogue = cli({"unseal", "series", folder.filePath("forgen.dll"), folder.filePath("f.mdb")});
        QCOMPARE(otherCatalogue.exitCode, 1);
        QVERIFY2(otherCatalogue.err.contains("is a sealed forgen file, not a series file: unseal it with the kind 'forgen'"),
                 qPrintable(otherCatalogue.err));
        writeFile(folder.filePath("noise.dll"), QByteArray(4096, 'x'));
        const Result noise = cli({"unseal", "forgen", folder.filePath("noise.dll"), folder.filePath("n.mdb")});
        QVERIFY(noise.err.contains("damaged or is not a catalogue database"));
        QVERIFY(!QFile::exists(folder.filePath("f.mdb")));
    }

    void printsOnlyItsOwnMessagesWithoutARuntimeFolder()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath("settings.plain"), "[General]\nLang=2\n");
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("XDG_RUNTIME_DIR");
        run.setProcessEnvironment(environment);
        for (const QStringList &arguments : {QStringList{"seal", "settings", folder.filePath("settings.plain"), folder.filePath("s.ini")},
                                             QStringList{"demo", folder.path(), "--series", "3"}}) {
            run.start(QUINDRELO_CLI_PATH, arguments);
            QVERIFY(run.waitForFinished(60000));
            QCOMPARE(run.exitCode(), 0);
            QCOMPARE(QString::fromLocal8Bit(run.readAllStandardError()), QString());
        }
    }

    // A command that reads one file and writes another must never write over what it reads,
    // whatever name leads to it.
    void refusesToWriteOverItsInput_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("link");
        for (const char *command : {"seal", "unseal", "rtf-roundtrip"}) {
            for (const char *link : {"same name", "symbolic link", "hard link", "dot path"})
                QTest::newRow(qPrintable(QStringLiteral("%1 through a %2").arg(command, link))) << command << link;
        }
    }

    void refusesToWriteOverItsInput()
    {
        QFETCH(QString, command);
        QFETCH(QString, link);
        QTemporaryDir folder;
        const QString input = folder.filePath("input");
        QByteArray content;
        if (command == "rtf-roundtrip") {
            content = "{\\rtf1\\ansi A synopsis.\\par}";
        } else {
            // A sealed settings file for unseal, a plain one for seal: both would be changed.
            writeFile(folder.filePath("plain"), "[General]\nLang=2\n");
            uSettings::CryptFile(folder.filePath("plain"), folder.filePath("sealed"), uSettings::SettingsPassPhrase, true);
            content = readFile(folder.filePath(command == "seal" ? "plain" : "sealed"));
        }
        writeFile(input, content);
        QString output = folder.filePath("output");
        if (link == "same name")
            output = input;
        else if (link == "symbolic link")
            QVERIFY(QFile::link(input, output));
        else if (link == "hard link")
            QVERIFY(::link(QFile::encodeName(input).constData(), QFile::encodeName(output).constData()) == 0);
        else if (QDir(folder.path()).mkdir("sub"))
            output = folder.path() + "/./sub/../input";

        QStringList arguments{command};
        if (command != "rtf-roundtrip")
            arguments << "settings";
        arguments << input << output;
        const Result result = cli(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("must be different files"), qPrintable(result.err));
        QCOMPARE(readFile(input), content);
    }

    void demoNeverReplacesACatalogueUnlessForced()
    {
        QTemporaryDir folder;
        QCOMPARE(cli({"demo", folder.path(), "--series", "12", "--pictures", "3"}).exitCode, 0);
        const QByteArray first = readFile(folder.filePath("series.dll"));
        const Result again = cli({"demo", folder.path(), "--series", "5"});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.contains("--force"));
        QCOMPARE(readFile(folder.filePath("series.dll")), first);
        QCOMPARE(cli({"demo", folder.path(), "--series", "5", "--force"}).exitCode, 0);
        QVERIFY(readFile(folder.filePath("series.dll")) != first);
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"forgen.dll", "series.dll"}));
    }

    void importsAnEarlierInstallation_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("plain");
        QTest::newRow("sealed with the 40-bit key") << int(SealKeyStrength::Rc4With40BitKey) << false;
        QTest::newRow("sealed with the 128-bit key") << int(SealKeyStrength::Rc4With128BitKey) << false;
        QTest::newRow("plain .mdb files") << 0 << true;
    }

    void importsAnEarlierInstallation()
    {
        QFETCH(int, key);
        QFETCH(bool, plain);
        QTemporaryDir old;
        if (!writeAccessInstallation(old.path(), SealKeyStrength(key), "[General]\r\nLang=3\r\n"))
            QSKIP("the shared Access corpus is absent");
        if (plain) {
            QDir(old.path()).removeRecursively();
            QDir().mkpath(old.path());
            QFile::copy(sharedDataPath("corpus/mdb/legacy-forgen.mdb"), old.filePath("forgen.mdb"));
            QFile::copy(sharedDataPath("corpus/mdb/legacy-catalogue.mdb"), old.filePath("series.mdb"));
        }
        const QStringList oldFiles = QDir(old.path()).entryList(QDir::Files);
        // A new program folder, as the build leaves it: an empty catalogue, replaced without asking.
        QTemporaryDir program;
        QCOMPARE(cli({"init", program.path()}).exitCode, 0);

        const Result imported = cli({"import", old.path(), program.path()});
        QCOMPARE(imported.exitCode, 0);
        QVERIFY2(imported.out.contains("Imported 6 series with 2 pictures (1 of them taken out of OLE objects) and 2 synopses; "
                                       "20 genres and 5 formats."),
                 qPrintable(imported.out));
        QVERIFY(imported.out.contains("Skipped values: 0."));
        QCOMPARE(QDir(old.path()).entryList(QDir::Files), oldFiles);
        QCOMPARE(imported.out.contains("DaZoveri.ini"), !plain);
        QVERIFY(!QFileInfo::exists(program.filePath("@")));

        // The program folder's sealed catalogue holds the series.
        const QString series = program.filePath("check.sqlite");
        QCOMPARE(cli({"unseal", "series", program.filePath("series.dll"), series}).exitCode, 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
            db.setDatabaseName(series);
            QVERIFY(db.open());
            QSqlQuery query("SELECT group_concat(PK) FROM serie", db);
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("1,2,3,5,6,7"));
        }
        QSqlDatabase::removeDatabase("check");

        // Now the catalogue has series: replaced only when asked, and then kept as a backup.
        const QByteArray before = readFile(program.filePath("series.dll"));
        const Result again = cli({"import", old.path(), program.path()});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.contains("--force"));
        QCOMPARE(readFile(program.filePath("series.dll")), before);
        const QDir kept(program.filePath("backups"));
        const qsizetype backupsBefore = kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        QCOMPARE(cli({"import", old.path(), program.path(), "--force"}).exitCode, 0);
        const QStringList backupNames = kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(backupNames.size(), backupsBefore + 1);
        QCOMPARE(readFile(kept.filePath(backupNames.last() + "/series.dll")), before);
        // A second forced import keeps the first catalogue too: no backup slot is overwritten.
        QCOMPARE(cli({"import", old.path(), program.path(), "--force"}).exitCode, 0);
        QCOMPARE(kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), backupsBefore + 2);
        QVERIFY(QDir(program.path()).entryList({".import-*", "*.bak", "*.replacing"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }

    void importRefusesAnUnreadableCatalogueAndChangesNothing()
    {
        QTemporaryDir old;
        QTemporaryDir program;
        if (!writeAccessInstallation(old.path(), SealKeyStrength::Rc4With128BitKey))
            QSKIP("the shared Access corpus is absent");
        // The series file of an .accdb installation.
        QByteArray accdb = readFile(sharedDataPath("corpus/mdb/legacy-catalogue.mdb"));
        accdb.replace("Standard Jet DB", "Standard ACE DB");
        writeFile(old.filePath("series.plain"), accdb);
        uSettings::cryptFileWithKey(old.filePath("series.plain"), old.filePath("series.dll"), uSettings::SeriesPassPhrase,
                         SealKeyStrength::Rc4With128BitKey);
        QCOMPARE(cli({"init", program.path()}).exitCode, 0);
        const QByteArray forgen = readFile(program.filePath("forgen.dll"));
        const QByteArray series = readFile(program.filePath("series.dll"));

        const Result failed = cli({"import", old.path(), program.path()});
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.contains(".accdb"), qPrintable(failed.err));
        QCOMPARE(readFile(program.filePath("forgen.dll")), forgen);
        QCOMPARE(readFile(program.filePath("series.dll")), series);
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"forgen.dll", "series.dll"}));
    }

    void initWritesOnlyMissingFiles()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath("series.dll"), "a user's catalogue");
        QCOMPARE(cli({"init", folder.path()}).exitCode, 0);
        QCOMPARE(readFile(folder.filePath("series.dll")), QByteArray("a user's catalogue"));
        QVERIFY(QFile::exists(folder.filePath("forgen.dll")));
    }
};

QTEST_MAIN(CliTest)
#include "tst_cli.moc"
