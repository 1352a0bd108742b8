#include "app/uSettings.h"
#include "cli/CliCommands.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTextStream>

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
