#include "app/uSettings.h"
#include "cli/CliCommands.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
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
        QVERIFY(wrongKind.err.contains("damaged or is not a catalogue database"));
        QVERIFY(!QFile::exists(folder.filePath("series.mdb")));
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
