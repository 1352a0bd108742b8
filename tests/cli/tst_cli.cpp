/*
 * Tests the command-line companion by running its commands in this process through runCliCommand
 * and checking the exit code, both output streams and what each command leaves on disk.
 * initTestCase builds one demo catalogue in m_demo; demoCopy copies its sealed files into a fresh
 * folder for each test, and tests later compare sealed files against m_demo to prove a refused
 * command changed nothing. catalogue reads a folder's data by unsealing series.dll with the CLI's
 * own unseal command and querying the plain SQLite copy. Data-driven rows use placeholders such as
 * @, # and %, which each test replaces with temporary paths before the call. One test instead
 * starts the built executable as a separate process.
 */
#include "app/Version.h"
#include "app/uSettings.h"
#include "cli/CliCommands.h"
#include "data/CatalogueExport.h"
#include "data/CatalogueStatistics.h"
#include "update/VerifiedDescription.h"
#include "UpdateFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>

#include <unistd.h>

// The command-line companion, called as the program calls it.
class CliTest : public QObject
{
    Q_OBJECT

    using Result = CliResult;

    // Runs one command line in this process with both streams captured into strings, so a test
    // sees exactly what a user would see on the terminal, plus the exit code.
    static Result cli(const QStringList &arguments) { return runCliCommand(arguments); }

    // The rows of a query on a program folder's catalogue, unsealed by the command itself.
    static QStringList catalogue(const QString &folder, const QString &sql)
    {
        // The plain copy lives in this scratch folder, which is deleted when the function returns,
        // after the connection below has been removed.
        QTemporaryDir scratch;
        const QString plain = scratch.filePath("series.sqlite");
        // Unsealing goes through the command itself, so every check reads what a user's unseal
        // would produce; a failure comes back as one row holding the error, so the caller's
        // QCOMPARE prints it.
        const Result unsealed = cli({"unseal", "series", QDir(folder).filePath("series.dll"), plain});
        if (unsealed.exitCode != 0)
            return {"unseal failed: " + unsealed.err};
        QStringList rows;
        {
            // The fixed connection name is released at the end of every call, so repeated calls do
            // not collide; the inner scope destroys db and the query first, since Qt warns when
            // removing a connection still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "catalogue");
            db.setDatabaseName(plain);
            if (!db.open())
                return {"no database"};
            QSqlQuery query(sql, db);
            // Only the first column of each row is kept, so a query that needs several values must
            // join them into one text column, as everySeries does.
            while (query.next())
                rows << query.value(0).toString();
        }
        QSqlDatabase::removeDatabase("catalogue");
        // An empty list means the query matched no rows; it is not an error.
        return rows;
    }

    // Every stored value of every series, one line a series: what export and import must carry.
    static QStringList everySeries(const QString &folder)
    {
        // Wrapping each column in SQLite's quote() keeps NULL apart from empty text and numbers
        // apart from text, so two catalogues compare exactly.
        QStringList values;
        for (const QString &column : CatalogueExport::storedColumns())
            values << "quote(" + column + ")";
        // For the columns PK and nome_serie this builds "SELECT quote(PK)||','||quote(nome_serie)
        // FROM serie ORDER BY PK", giving one row per series such as "1,'Name'"; ORDER BY PK lets
        // two catalogues compare line by line.
        return catalogue(folder, "SELECT " + values.join("||','||") + " FROM serie ORDER BY PK");
    }

    // A program folder holding a copy of the demo catalogue (5 series, 2 with a picture and a synopsis).
    QString demoCopy(const QTemporaryDir &folder) const
    {
        // Copies only the two sealed catalogues, so the new folder starts with no backups; m_demo
        // itself is never written by any test.
        for (const char *name : {"series.dll", "forgen.dll"})
            QFile::copy(m_demo.filePath(name), folder.filePath(name));
        return folder.path();
    }

    // Created once for the whole class and filled by initTestCase; tests only read from it, as the
    // reference for an untouched catalogue.
    QTemporaryDir m_demo;

private slots:
    void initTestCase()
    {
        // Five series with two pictures; later tests rely on these counts (5 exported rows, two
        // .bmp files, two synopses).
        QCOMPARE(cli({"demo", m_demo.path(), "--series", "5", "--pictures", "2"}).exitCode, 0);
        // Reading the count back through unseal checks the demo catalogue before any other test
        // depends on it.
        QCOMPARE(catalogue(m_demo.path(), "SELECT count(*) FROM serie"), QStringList{"5"});
    }

    // A command line that does not fit: one line saying what is wrong, the usage, a pointer to the
    // help, exit code 2, and nothing done.
    void answersUsageErrorsWithCodeTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("help"); // the help the hint points to
        // The general help hint, expected when the error is not tied to one command.
        const QString list = "quindrelo-cli --help";
        QTest::newRow("nothing") << QStringList{} << "quindrelo-cli: no command given." << list;
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "quindrelo-cli: unknown command 'frobnicate'." << list;
        QTest::newRow("unknown kind") << QStringList{"seal", "catalogue", "a", "b"}
                                      << "quindrelo-cli seal: unknown kind 'catalogue': use settings, forgen or series."
                                      << "quindrelo-cli seal --help";
        // unseal needs kind, SEALED and PLAIN; with only two arguments after the command, the last
        // one is reported missing.
        QTest::newRow("missing file") << QStringList{"unseal", "series", "a"} << "quindrelo-cli unseal: missing PLAIN."
                                      << "quindrelo-cli unseal --help";
        // "@" is a folder path that must never be created; see the test below.
        QTest::newRow("demo without count") << QStringList{"demo", "@"} << "quindrelo-cli demo: --series N is required."
                                            << "quindrelo-cli demo --help";
        QTest::newRow("demo with a bad count") << QStringList{"demo", "@", "--series", "many"}
                                               << "quindrelo-cli demo: --series takes a whole number, not 'many'."
                                               << "quindrelo-cli demo --help";
        // The "--series=-3" form checks that a negative count is rejected with the same wording as
        // a word, and that the = syntax is parsed.
        QTest::newRow("demo with a negative count") << QStringList{"demo", "@", "--series=-3"}
                                                    << "quindrelo-cli demo: --series takes a whole number, not '-3'."
                                                    << "quindrelo-cli demo --help";
        // An option at the very end has no value to take, which is reported apart from a bad
        // value.
        QTest::newRow("demo with a count missing") << QStringList{"demo", "@", "--series"}
                                                   << "quindrelo-cli demo: missing value after '--series'."
                                                   << "quindrelo-cli demo --help";
        QTest::newRow("more pictures than series") << QStringList{"demo", "@", "--series", "2", "--pictures", "3"}
                                                   << "quindrelo-cli demo: --pictures cannot exceed --series."
                                                   << "quindrelo-cli demo --help";
        // --force exists for other commands, yet init rejects it; options are checked per command.
        QTest::newRow("an option of another command") << QStringList{"init", "@", "--force"}
                                                      << "quindrelo-cli init: unknown option '--force'."
                                                      << "quindrelo-cli init --help";
        // A switch given with "=value" is refused rather than silently taking the switch.
        QTest::newRow("a value for a switch") << QStringList{"import", "@", "@", "--force=yes"}
                                              << "quindrelo-cli import: unexpected value after '--force'."
                                              << "quindrelo-cli import --help";
        // A second positional argument beyond what init takes is named in the message.
        QTest::newRow("one argument too many") << QStringList{"init", "@", "@/more"}
                                               << "quindrelo-cli init: unexpected argument '@/more'."
                                               << "quindrelo-cli init --help";
        QTest::newRow("rtf-text without a file") << QStringList{"rtf-text"} << "quindrelo-cli rtf-text: missing FILE.rtf."
                                                 << "quindrelo-cli rtf-text --help";
        QTest::newRow("rtf-text with two files") << QStringList{"rtf-text", "a.rtf", "b.rtf"}
                                                 << "quindrelo-cli rtf-text: unexpected argument 'b.rtf'."
                                                 << "quindrelo-cli rtf-text --help";
        QTest::newRow("rtf-roundtrip with one file") << QStringList{"rtf-roundtrip", "a.rtf"}
                                                     << "quindrelo-cli rtf-roundtrip: missing OUT.rtf."
                                                     << "quindrelo-cli rtf-roundtrip --help";
        // An unknown command gets the general help hint, not a command's own.
        QTest::newRow("unknown rtf command") << QStringList{"rtf-html", "a.rtf"} << "quindrelo-cli: unknown command 'rtf-html'."
                                             << list;
        // The output kind is chosen by the file extension, so any other extension is a usage
        // error.
        QTest::newRow("report to another kind of file") << QStringList{"report", "@", "@/catalogue.txt"}
                                                        << "quindrelo-cli report: OUT must end in .pdf or .html."
                                                        << "quindrelo-cli report --help";
        QTest::newRow("report in an unknown language") << QStringList{"report", "@", "@/catalogue.pdf", "--lang", "nl"}
                                                       << "quindrelo-cli report: --lang takes pt, de, en, es, fr or it."
                                                       << "quindrelo-cli report --help";
        // stats writes to standard output only, so a file argument is an extra argument.
        QTest::newRow("stats with a file") << QStringList{"stats", "@", "@/stats.json"}
                                           << "quindrelo-cli stats: unexpected argument '@/stats.json'."
                                           << "quindrelo-cli stats --help";
        QTest::newRow("update-publish without a key") << QStringList{"update-publish", "@", "@/release"}
                                                      << "quindrelo-cli update-publish: --key KEY.pem is required."
                                                      << "quindrelo-cli update-publish --help";
        // An option of update-publish is unknown to update-key, though both handle keys.
        QTest::newRow("update-key with an option of update-publish") << QStringList{"update-key", "k.pem", "--notes", "n"}
                                                                     << "quindrelo-cli update-key: unknown option '--notes'."
                                                                     << "quindrelo-cli update-key --help";
    }

    void answersUsageErrorsWithCodeTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        QFETCH(QString, help);
        // "@" stands for a folder that must stay as it is: missing.
        QTemporaryDir scratch;
        const QString folder = scratch.filePath("program");
        // replaceInStrings replaces inside each argument, so "@/more" becomes the folder path
        // followed by "/more".
        arguments.replaceInStrings("@", folder);
        problem.replace("@", folder);
        const Result result = cli(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.out.isEmpty());
        // SkipEmptyParts drops the empty piece after the final newline; value() returns an empty
        // string for a missing line instead of asserting, so a short answer fails the comparison
        // cleanly.
        const QStringList lines = result.err.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), problem);
        // The second line must be the command's usage.
        QVERIFY2(lines.value(1).startsWith("Usage: quindrelo-cli"), qPrintable(result.err));
        // The pointer to the help is checked on the last line only, whatever lies in between.
        QVERIFY2(lines.last().contains(help), qPrintable(result.err));
        // The folder was never made by the test, so its absence shows the refused command created
        // nothing.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The help of each command shows its usage and options, and the list of commands names each.
    void helpSucceeds_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("the list") << QStringList{"--help"}
                                  << QStringList{"Usage: quindrelo-cli COMMAND", "demo PROGRAM_FOLDER --series N",
                                                 "export PROGRAM_FOLDER OUT (--csv|--json)", "rtf-text FILE.rtf",
                                                 "update-key KEY.pem", "quindrelo-cli COMMAND --help"};
        QTest::newRow("help COMMAND") << QStringList{"help", "import-json"}
                                      << QStringList{"Usage: quindrelo-cli import-json PROGRAM_FOLDER FILE", "--replace"};
        QTest::newRow("export --help") << QStringList{"export", "--help"}
                                       << QStringList{"Usage: quindrelo-cli export PROGRAM_FOLDER OUT (--csv|--json) [--bom] "
                                                      "[--pictures] [--synopses] [--force]",
                                                      "  --force ", "  --synopses ", "  OUT ", "  -h, --help "};
        // -h is answered even though restore's arguments are missing: help is looked at before the
        // arguments are checked.
        QTest::newRow("-h before a missing argument") << QStringList{"restore", "-h"}
                                                      << QStringList{"Usage: quindrelo-cli restore PROGRAM_FOLDER BACKUP"};
        // --help wins over an unknown option on the same line.
        QTest::newRow("--help beside an unknown option") << QStringList{"demo", "--bogus", "--help"}
                                                         << QStringList{"  --series N ", "  --pictures M "};
        QTest::newRow("update-publish --help") << QStringList{"update-publish", "--help"}
                                               << QStringList{"  --cabinet FILE.cab ", "  --key KEY.pem "};
    }

    void helpSucceeds()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, shown);
        const Result result = cli(arguments);
        // Help is a success, printed to standard output with nothing on standard error.
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QString());
        for (const QString &text : shown)
            QVERIFY2(result.out.contains(text), qPrintable(text + " in\n" + result.out));
    }

    void versionIsTheProgramsVersion()
    {
        const Result result = cli({"--version"});
        QCOMPARE(result.exitCode, 0);
        // The version line is exactly the program name, the version text of ProgramVersion and a
        // newline.
        QCOMPARE(result.out, QStringLiteral("quindrelo-cli %1\n").arg(QLatin1String(ProgramVersion::Text)));
    }

    void sealsAndUnsealsBothWays()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath("settings.plain"), "[General]\nLang=2\n");
        // Sealing writes the settings file under the name the program reads.
        QCOMPARE(cli({"seal", "settings", folder.filePath("settings.plain"), folder.filePath("DaZoveri.ini")}).exitCode, 0);
        const Result unsealed = cli({"unseal", "settings", folder.filePath("DaZoveri.ini"), folder.filePath("back.dat")});
        QCOMPARE(unsealed.exitCode, 0);
        // The round trip gives back the same bytes, newline included.
        QCOMPARE(readFile(folder.filePath("back.dat")), QByteArray("[General]\nLang=2\n"));

        // Only settings text is sealed as settings: anything else the next start would drop.
        writeFile(folder.filePath("noise.plain"), QByteArray(64, '\x01'));
        const Result notSettings = cli({"seal", "settings", folder.filePath("noise.plain"), folder.filePath("other.ini")});
        QCOMPARE(notSettings.exitCode, 1);
        QVERIFY2(notSettings.err.contains("is not a settings file (it is not text)"), qPrintable(notSettings.err));
        // A refused seal leaves no output file behind.
        QVERIFY(!QFile::exists(folder.filePath("other.ini")));

        // A settings file is not a catalogue: a clear error, exit code 1, nothing written.
        const Result wrongKind = cli({"unseal", "series", folder.filePath("DaZoveri.ini"), folder.filePath("series.mdb")});
        QCOMPARE(wrongKind.exitCode, 1);
        QVERIFY(wrongKind.err.contains("is a sealed settings file, not a series file"));
        QVERIFY(!QFile::exists(folder.filePath("series.mdb")));

        // A healthy catalogue of the other kind is named as such; only what no kind reads is damaged.
        QCOMPARE(cli({"init", folder.path()}).exitCode, 0);
        const Result otherCatalogue = cli({"unseal", "series", folder.filePath("forgen.dll"), folder.filePath("f.mdb")});
        QCOMPARE(otherCatalogue.exitCode, 1);
        // The error names the kind the file really is and the kind to use instead.
        QVERIFY2(otherCatalogue.err.contains("is a sealed forgen file, not a series file: unseal it with the kind 'forgen'"),
                 qPrintable(otherCatalogue.err));
        // 4096 bytes of "x" match no kind, so only the generic message about a damaged file can
        // apply; its exit code is not checked here.
        writeFile(folder.filePath("noise.dll"), QByteArray(4096, 'x'));
        const Result noise = cli({"unseal", "forgen", folder.filePath("noise.dll"), folder.filePath("n.mdb")});
        QVERIFY(noise.err.contains("damaged or is not a catalogue database"));
        // The forgen.dll attempt above also left no output file.
        QVERIFY(!QFile::exists(folder.filePath("f.mdb")));
    }

    void printsOnlyItsOwnMessagesWithoutARuntimeFolder()
    {
        QTemporaryDir folder, outside;
        writeFile(folder.filePath("settings.plain"), "[General]\nLang=2\n");
        // One QProcess is reused; each start comes after the previous run has finished.
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without XDG_RUNTIME_DIR, any warning Qt or another library prints about it would land on
        // standard error, which must stay empty.
        environment.remove("XDG_RUNTIME_DIR");
        run.setProcessEnvironment(environment);
        // The order matters: demo makes a catalogue in the folder holding settings.plain, and
        // report then reads that catalogue and writes outside the program folder.
        for (const QStringList &arguments : {QStringList{"seal", "settings", folder.filePath("settings.plain"), folder.filePath("s.ini")},
                                             QStringList{"demo", folder.path(), "--series", "3"},
                                             QStringList{"report", folder.path(), outside.filePath("catalogue.pdf")}}) {
            run.start(QUINDRELO_CLI_PATH, arguments);
            // Each run may take up to 60 seconds; a hang fails the test rather than blocking it.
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
        // Three commands by four ways of naming the input make twelve rows.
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
            // rtf-roundtrip reads RTF, so its input is a short RTF document.
            content = "{\\rtf1\\ansi A synopsis.\\par}";
        } else {
            // A sealed settings file for unseal, a plain one for seal: both would be changed.
            writeFile(folder.filePath("plain"), "[General]\nLang=2\n");
            // Seals the plain settings into "sealed" so that each command gets an input it would
            // accept; the refusal can then only come from the shared file.
            uSettings::CryptFile(folder.filePath("plain"), folder.filePath("sealed"), uSettings::SettingsPassPhrase, true);
            content = readFile(folder.filePath(command == "seal" ? "plain" : "sealed"));
        }
        writeFile(input, content);
        QString output = folder.filePath("output");
        // Four ways to reach the input as output: the same string, a symbolic link, a hard link
        // (same inode, another name) and a path with "." and ".." parts.
        if (link == "same name")
            output = input;
        else if (link == "symbolic link")
            QVERIFY(QFile::link(input, output));
        else if (link == "hard link")
            QVERIFY(::link(QFile::encodeName(input).constData(), QFile::encodeName(output).constData()) == 0);
        else if (QDir(folder.path()).mkdir("sub"))
            output = folder.path() + "/./sub/../input";

        QStringList arguments{command};
        // seal and unseal take the kind "settings" before the files; rtf-roundtrip takes no kind.
        if (command != "rtf-roundtrip")
            arguments << "settings";
        arguments << input << output;
        const Result result = cli(arguments);
        // Naming the same file twice is treated as a command line that does not fit, hence exit
        // code 2.
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("must be different files"), qPrintable(result.err));
        // The input must be byte-for-byte what was written, whatever the link.
        QCOMPARE(readFile(input), content);
    }

    void demoNeverReplacesACatalogueUnlessForced()
    {
        QTemporaryDir folder;
        // Only into a folder that exists: a mistyped name leaves nothing behind.
        const Result mistyped = cli({"demo", folder.filePath("no/such"), "--series", "3"});
        QCOMPARE(mistyped.exitCode, 1);
        QVERIFY2(mistyped.err.contains("does not exist"), qPrintable(mistyped.err));
        QVERIFY(!QFileInfo::exists(folder.filePath("no")));
        // The empty catalogue of a new program folder is no catalogue to protect.
        QCOMPARE(cli({"init", folder.path()}).exitCode, 0);
        const QByteArray empty = readFile(folder.filePath("series.dll"));
        QCOMPARE(cli({"demo", folder.path(), "--series", "12", "--pictures", "3"}).exitCode, 0);
        const QByteArray first = readFile(folder.filePath("series.dll"));
        // The catalogue now has series, so a second demo without --force is refused and names the
        // option.
        const Result again = cli({"demo", folder.path(), "--series", "5"});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.contains("--force"));
        // A refused demo leaves the sealed catalogue byte-identical.
        QCOMPARE(readFile(folder.filePath("series.dll")), first);
        QCOMPARE(cli({"demo", folder.path(), "--series", "5", "--force"}).exitCode, 0);
        QVERIFY(readFile(folder.filePath("series.dll")) != first);
        // Exactly these three entries, hidden ones included, so no temporary file survives a
        // replacement.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"backups", "forgen.dll", "series.dll"}));
        // The catalogues it replaced are kept, as every replacement keeps them.
        const QDir kept(folder.filePath("backups"));
        // Sorting by name is taken as creation order: the first backup holds init's empty
        // catalogue and the second the twelve-series one that --force replaced.
        const QStringList names = kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(names.size(), 2);
        QCOMPARE(readFile(kept.filePath(names[0] + "/series.dll")), empty);
        QCOMPARE(readFile(kept.filePath(names[1] + "/series.dll")), first);
    }

    void importsAnEarlierInstallation_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("plain");
        // Rows carry the key strength as an int and convert it back to SealKeyStrength in the
        // test.
        QTest::newRow("sealed with the 40-bit key") << int(SealKeyStrength::Rc4With40BitKey) << false;
        QTest::newRow("sealed with the 128-bit key") << int(SealKeyStrength::Rc4With128BitKey) << false;
        // The plain row has no key; the flag makes the test swap in unsealed .mdb files.
        QTest::newRow("plain .mdb files") << 0 << true;
    }

    void importsAnEarlierInstallation()
    {
        QFETCH(int, key);
        QFETCH(bool, plain);
        QTemporaryDir old;
        // Even the plain row needs this call to succeed, so a missing corpus skips all three rows
        // the same way.
        if (!writeAccessInstallation(old.path(), SealKeyStrength(key), "[General]\r\nLang=3\r\n"))
            QSKIP("the shared Access corpus is absent");
        if (plain) {
            // Wipes the sealed installation, settings file included, and puts the corpus's
            // unsealed .mdb files in its place.
            QDir(old.path()).removeRecursively();
            QDir().mkpath(old.path());
            QFile::copy(sharedDataPath("corpus/mdb/legacy-forgen.mdb"), old.filePath("forgen.mdb"));
            QFile::copy(sharedDataPath("corpus/mdb/legacy-catalogue.mdb"), old.filePath("series.mdb"));
        }
        // Taken before import to prove afterwards that the earlier installation is only read.
        const QStringList oldFiles = QDir(old.path()).entryList(QDir::Files);
        // A new program folder, as the build leaves it: an empty catalogue, replaced without asking.
        QTemporaryDir program;
        QCOMPARE(cli({"init", program.path()}).exitCode, 0);

        const Result imported = cli({"import", old.path(), program.path()});
        QCOMPARE(imported.exitCode, 0);
        // The counts are what the shared corpus holds; one picture has to be extracted from an OLE
        // object.
        QVERIFY2(imported.out.contains("Imported 6 series with 2 pictures (1 of them taken out of OLE objects) and 2 synopses; "
                                       "20 genres and 5 formats."),
                 qPrintable(imported.out));
        QVERIFY(imported.out.contains("Skipped values: 0."));
        QCOMPARE(QDir(old.path()).entryList(QDir::Files), oldFiles);
        // Only the sealed installations keep DaZoveri.ini, so only they mention it; the plain
        // row's folder was wiped.
        QCOMPARE(imported.out.contains("DaZoveri.ini"), !plain);
        // No file named "@" may appear in the program folder.
        QVERIFY(!QFileInfo::exists(program.filePath("@")));

        // The program folder's sealed catalogue holds the series.
        const QString series = program.filePath("check.sqlite");
        QCOMPARE(cli({"unseal", "series", program.filePath("series.dll"), series}).exitCode, 0);
        {
            // A connection of its own, in a block so it is closed before removeDatabase below.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
            db.setDatabaseName(series);
            QVERIFY(db.open());
            QSqlQuery query("SELECT group_concat(PK) FROM serie", db);
            QVERIFY(query.next());
            // The series numbers are carried over as they were, gap at 4 included, not renumbered.
            QCOMPARE(query.value(0).toString(), QStringLiteral("1,2,3,5,6,7"));
        }
        QSqlDatabase::removeDatabase("check");

        // Now the catalogue has series: replaced only when asked, and then kept as a backup.
        const QByteArray before = readFile(program.filePath("series.dll"));
        // With series in the catalogue, import without --force is refused and leaves the file as
        // it was.
        const Result again = cli({"import", old.path(), program.path()});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.contains("--force"));
        QCOMPARE(readFile(program.filePath("series.dll")), before);
        const QDir kept(program.filePath("backups"));
        // Counted rather than assumed, since the first import's replacement of the empty catalogue
        // may already have left a backup.
        const qsizetype backupsBefore = kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        QCOMPARE(cli({"import", old.path(), program.path(), "--force"}).exitCode, 0);
        const QStringList backupNames = kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(backupNames.size(), backupsBefore + 1);
        // The newest backup, last by name, holds the catalogue that the forced import replaced.
        QCOMPARE(readFile(kept.filePath(backupNames.last() + "/series.dll")), before);
        // A second forced import keeps the first catalogue too: no backup slot is overwritten.
        QCOMPARE(cli({"import", old.path(), program.path(), "--force"}).exitCode, 0);
        QCOMPARE(kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), backupsBefore + 2);
        // No working files of the import or the replacement remain in the program folder.
        QVERIFY(QDir(program.path()).entryList({".import-*", "*.bak", "*.replacing"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }

    // import makes the program folder, but only for an earlier installation that is there.
    void importNeedsAnEarlierInstallation_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("message");
        // The expected message is the whole standard error, "@" standing for the scratch folder.
        QTest::newRow("a missing folder") << "missing" << "quindrelo-cli: The folder '@/missing' does not exist.\n";
        QTest::newRow("a folder without a catalogue")
            << "empty" << "quindrelo-cli: The folder '@/empty' holds neither 'forgen.dll' nor 'forgen.mdb'.\n";
    }

    void importNeedsAnEarlierInstallation()
    {
        QFETCH(QString, old);
        QFETCH(QString, message);
        QTemporaryDir scratch;
        // "empty" exists but holds nothing; "missing" is never made.
        QVERIFY(QDir(scratch.path()).mkdir("empty"));
        QTemporaryDir program;
        QCOMPARE(cli({"init", program.path()}).exitCode, 0);
        const QByteArray series = readFile(program.filePath("series.dll"));
        // --force is given so that the refusal can only come from the earlier installation.
        const Result result = cli({"import", scratch.filePath(old), program.path(), "--force"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, message.replace("@", scratch.path()));
        QCOMPARE(readFile(program.filePath("series.dll")), series);
        // No backups folder shows nothing was replaced.
        QVERIFY(!QDir(program.filePath("backups")).exists());
    }

    void importRefusesAnUnreadableCatalogueAndChangesNothing()
    {
        QTemporaryDir old;
        QTemporaryDir program;
        if (!writeAccessInstallation(old.path(), SealKeyStrength::Rc4With128BitKey))
            QSKIP("the shared Access corpus is absent");
        // The series file of an .accdb installation.
        QByteArray accdb = readFile(sharedDataPath("corpus/mdb/legacy-catalogue.mdb"));
        // Changing the header's "Standard Jet DB" to "Standard ACE DB" makes the file look like an
        // .accdb database.
        accdb.replace("Standard Jet DB", "Standard ACE DB");
        writeFile(old.filePath("series.plain"), accdb);
        // Seals it as series.dll with the 128-bit key, over the file writeAccessInstallation
        // wrote.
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
        // Neither a backups folder nor a working file is left behind.
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"forgen.dll", "series.dll"}));
    }

    // Each option of export, given anywhere on the line, shows in what is written.
    void exportWritesWhatItsOptionsAsk_data()
    {
        // The placeholders are replaced in the test below; arguments follow "export" in any order.
        QTest::addColumn<QStringList>("arguments"); // @ the program folder, % the file written
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("synopses");
        // The CSV header lists the stored columns in export order.
        const QByteArray header = "PK,nome_serie,nome_original,genero,ano,duracao,iFormato,formato,editor,temporadas,"
                                  "episodios,classifica,iGenero";
        // CSV rows end in CR LF.
        QTest::newRow("--csv") << QStringList{"@", "%", "--csv"} << header + "\r\n" << 0 << 0;
        // --bom puts the UTF-8 byte order mark EF BB BF before the header.
        QTest::newRow("--csv --bom") << QStringList{"@", "%", "--csv", "--bom"} << "\xEF\xBB\xBF" + header << 0 << 0;
        QTest::newRow("--json first") << QStringList{"--json", "@", "%"} << QByteArray("[") << 0 << 0;
        QTest::newRow("--pictures") << QStringList{"@", "%", "--pictures", "--csv"} << header + "\r\n" << 2 << 0;
        // --synopses adds a sinopse column to the CSV.
        QTest::newRow("--synopses") << QStringList{"@", "--synopses", "%", "--csv"} << header + ",sinopse\r\n" << 0 << 2;
        QTest::newRow("all of them, JSON") << QStringList{"@", "%", "--json", "--pictures", "--synopses", "--force"}
                                           << QByteArray("[") << 2 << 2;
    }

    void exportWritesWhatItsOptionsAsk()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, start);
        QFETCH(int, pictures);
        QFETCH(int, synopses);
        QTemporaryDir program, out;
        demoCopy(program);
        const QString target = out.filePath("catalogue.out");
        arguments.replaceInStrings("@", program.path()).replaceInStrings("%", target);
        const Result result = cli(QStringList{"export"} + arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, "Exported 5 series to " + target + ".\n");
        const QByteArray written = readFile(target);
        QVERIFY2(written.startsWith(start), written.left(200).constData());
        if (start == "[")
            QCOMPARE(QJsonDocument::fromJson(written).array().size(), 5);
        else
            QCOMPARE(written.count("\r\n"), 6);
        // Pictures and synopses are written as separate .bmp and .rtf files in the target folder.
        QCOMPARE(QDir(out.path()).entryList({"*.bmp"}).size(), pictures);
        QCOMPARE(QDir(out.path()).entryList({"*.rtf"}).size(), synopses);
        // Export only reads: the sealed catalogue stays identical to the demo.
        QCOMPARE(readFile(program.filePath("series.dll")), readFile(m_demo.filePath("series.dll")));
    }

    // What export refuses, writing nothing: a line that does not fit (2), a folder without a
    // catalogue, a file that exists, any file of the program folder (1).
    void exportRefuses_data()
    {
        // Exit code 2 is a command line that does not fit; 1 is a refusal after the line was read.
        QTest::addColumn<QStringList>("arguments"); // @ the program folder, # the folder written to, % a file in it
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no format") << QStringList{"@", "%"} << 2 << "export takes one of --csv and --json.";
        QTest::newRow("both formats") << QStringList{"@", "%", "--csv", "--json"} << 2 << "export takes one of --csv and --json.";
        QTest::newRow("no target") << QStringList{"@", "--csv"} << 2 << "missing OUT.";
        QTest::newRow("an option of import") << QStringList{"@", "%", "--csv", "--replace"} << 2 << "unknown option '--replace'.";
        QTest::newRow("a missing folder") << QStringList{"@/missing", "%", "--csv"} << 1
                                          << "The program folder '@/missing' does not exist.";
        // existing.csv is made by the test below; the count in brackets is how many files would be
        // replaced.
        QTest::newRow("a target that exists") << QStringList{"@", "#/existing.csv", "--csv"} << 1
                                              << "Files that the export would write exist already (1): #/existing.csv.\n"
                                                 "Nothing was written: choose another folder or let the export replace them.\n"
                                                 "--force replaces them.\n";
        // Pictures would go into the missing folder beside the file, so the export is refused even
        // with --force.
        QTest::newRow("into a missing folder, with pictures") << QStringList{"@", "#/missing/catalogue.csv", "--csv", "--pictures", "--force"} << 1
                                                             << "The folder '#/missing' does not exist.";
        // --force does not allow writing into the program folder, even a new file there.
        QTest::newRow("a file of the program folder, --force")
            << QStringList{"@", "@/catalogue.csv", "--csv", "--force"} << 1 << "'@/catalogue.csv' is or leads to a file of the program folder";
        QTest::newRow("the sealed catalogue, --force") << QStringList{"@", "@/series.dll", "--csv", "--force"} << 1
                                                       << "'@/series.dll' is or leads to a file of the program folder";
        // link.csv is a symbolic link from the output folder to the program's forgen.dll, made in
        // the test below; it is refused because it leads there.
        QTest::newRow("the sealed catalogue through a link, --force")
            << QStringList{"@", "#/link.csv", "--json", "--force"} << 1 << "'#/link.csv' is or leads to a file of the program folder";
    }

    void exportRefuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir program, out;
        demoCopy(program);
        writeFile(out.filePath("existing.csv"), "kept");
        QVERIFY(QFile::link(program.filePath("forgen.dll"), out.filePath("link.csv")));
        // QDir::System is needed for a broken symbolic link to be listed, so the listing catches
        // links of any state.
        const QStringList before = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        const QStringList inProgram = QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // % expands to catalogue.csv in the output folder; # to the output folder itself.
        arguments.replaceInStrings("@", program.path()).replaceInStrings("#", out.path()).replaceInStrings("%", out.filePath("catalogue.csv"));
        message.replace("@", program.path()).replace("#", out.path());
        const Result result = cli(QStringList{"export"} + arguments);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QCOMPARE(result.out, QString());
        // Neither folder gains or loses an entry, and the existing file keeps its content.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), inProgram);
        QCOMPARE(readFile(out.filePath("existing.csv")), QByteArray("kept"));
        for (const char *sealed : {"series.dll", "forgen.dll"})
            QCOMPARE(readFile(program.filePath(sealed)), readFile(m_demo.filePath(sealed)));
    }

    // Without --force nothing is replaced, the pictures beside the file included.
    void exportReplacesFilesOnlyWithForce()
    {
        QTemporaryDir program, out;
        demoCopy(program);
        const QString target = out.filePath("catalogue.json");
        // The first export writes the JSON file and two pictures.
        QCOMPARE(cli({"export", program.path(), target, "--json", "--pictures"}).exitCode, 0);
        const QStringList pictures = QDir(out.path()).entryList({"*.bmp"});
        QCOMPARE(pictures.size(), 2);
        writeFile(target, "changed");
        writeFile(out.filePath(pictures[0]), "changed");
        const Result again = cli({"export", program.path(), target, "--json", "--pictures"});
        QCOMPARE(again.exitCode, 1);
        // Three files would be replaced: the JSON file and the two pictures, though only one
        // picture was changed.
        QVERIFY2(again.err.contains("exist already (3)") && again.err.contains("--force"), qPrintable(again.err));
        QCOMPARE(readFile(target), QByteArray("changed"));
        QCOMPARE(readFile(out.filePath(pictures[0])), QByteArray("changed"));
        QCOMPARE(cli({"export", program.path(), target, "--json", "--pictures", "--force"}).exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(readFile(target)).array().size(), 5);
        // "BM" starts every BMP file, so the changed picture was written again.
        QVERIFY(readFile(out.filePath(pictures[0])).startsWith("BM"));
    }

    // What export writes, import brings into a new catalogue unchanged, pictures and synopses too.
    void exportedCatalogueImportsUnchanged_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << "csv";
        QTest::newRow("json") << "json";
    }

    void exportedCatalogueImportsUnchanged()
    {
        QFETCH(QString, format);
        QTemporaryDir program, out;
        demoCopy(program);
        const QString file = out.filePath("catalogue." + format);
        // Pictures and synopses go beside the file, where import looks for them.
        QCOMPARE(cli({"export", program.path(), file, "--" + format, "--pictures", "--synopses"}).exitCode, 0);
        QTemporaryDir fresh;
        // A new, empty catalogue to import into.
        QCOMPARE(cli({"init", fresh.path()}).exitCode, 0);
        // The import command is named after the format: import-csv or import-json.
        const Result imported = cli({"import-" + format, fresh.path(), file});
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(imported.out, QStringLiteral("Imported 5 series.\n"));
        QCOMPARE(imported.err, QString());
        const QStringList series = everySeries(fresh.path());
        QCOMPARE(series.size(), 5);
        // Every stored value of every series, the series numbers included, matches the exported
        // catalogue.
        QCOMPARE(series, everySeries(program.path()));
        // The pictures and synopses beside the file come back with their series.
        const QString extras = "SELECT PK || ':' || ifnull(hex(imagem), 'none') || ':' || ifnull(hex(texto), 'none') FROM serie ORDER BY PK";
        // The demo's two series with a picture and a synopsis get both back.
        QCOMPARE(catalogue(fresh.path(), "SELECT count(*) FROM serie WHERE imagem IS NOT NULL AND texto IS NOT NULL"),
                 QStringList{"2"});
        QCOMPARE(catalogue(fresh.path(), extras), catalogue(program.path(), extras));
    }

    // Each option of import-csv and import-json, and what each refuses, seen in the catalogue
    // afterwards (5 series, PK 1 to 5). Whatever is refused leaves the sealed catalogue as it was.
    void importAddsWhatItsOptionsAllow_data()
    {
        QTest::addColumn<QStringList>("arguments"); // @ the program folder, % the file
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("exitCode");
        // Rows count from 1 after the header.
        QTest::addColumn<QString>("message"); // on standard output when it succeeds, standard error else
        QTest::addColumn<int>("series");      // afterwards
        QTest::addColumn<bool>("replaced");   // PK 1 is "Nova" afterwards
        // Row 1 "Nova" is valid; row 2 has "abc" for the year.
        const QByteArray badRow = "nome_serie,ano\r\nNova,2001\r\nErrada,abc\r\n";
        // Series number 1 exists in the demo catalogue.
        const QByteArray existing = "PK,nome_serie\r\n1,Nova\r\n";
        QTest::newRow("a new series") << QStringList{"import-csv", "@", "%"} << QByteArray("nome_serie\r\nNova\r\n") << 0
                                      << "Imported 1 series." << 6 << false;
        QTest::newRow("a bad row adds nothing") << QStringList{"import-csv", "@", "%"} << badRow << 1
                                                << "refused row 2: 'abc' is not a whole number for ano\n"
                                                   "quindrelo-cli: nothing was imported; --skip-bad-rows adds the other rows.\n"
                                                << 5 << false;
        // The valid row is added and the bad one counted: 6 series afterwards.
        QTest::newRow("--skip-bad-rows") << QStringList{"import-csv", "@", "%", "--skip-bad-rows"} << badRow << 0
                                         << "Imported 1 series, refused 1." << 6 << false;
        QTest::newRow("an existing number") << QStringList{"import-csv", "@", "%"} << existing << 1
                                            << "refused row 1: series 1 exists already\n"
                                               "quindrelo-cli: nothing was imported; --replace or --renumber takes the "
                                               "series whose numbers exist.\n"
                                            << 5 << false;
        // Row 1 has no number and would be added; row 2's number exists, so the hint also mentions
        // --skip-bad-rows, since another row could go in.
        QTest::newRow("an existing number beside a new series")
            << QStringList{"import-csv", "@", "%"} << QByteArray("PK,nome_serie\r\n,Outra\r\n1,Nova\r\n") << 1
            << "refused row 2: series 1 exists already\nquindrelo-cli: nothing was imported; --replace or --renumber takes "
               "the series whose numbers exist; --skip-bad-rows adds the other rows.\n"
            << 5 << false;
        // --replace overwrites series 1, so the count stays 5 and PK 1 becomes "Nova".
        QTest::newRow("--replace") << QStringList{"import-csv", "--replace", "@", "%"} << existing << 0 << "Imported 1 series."
                                   << 5 << true;
        // --renumber gives the series a new number, so the count becomes 6.
        QTest::newRow("--renumber") << QStringList{"import-csv", "@", "%", "--renumber"} << existing << 0
                                    << "Imported 1 series." << 6 << false;
        QTest::newRow("JSON") << QStringList{"import-json", "@", "%"} << QByteArray(R"([{"nome_serie": "Nova"}])") << 0
                              << "Imported 1 series." << 6 << false;
        QTest::newRow("JSON, --replace") << QStringList{"import-json", "@", "%", "--replace"}
                                         << QByteArray(R"([{"PK": 1, "nome_serie": "Nova"}])") << 0 << "Imported 1 series." << 5
                                         << true;
        // JSON text has no CSV header line, which is what import-csv reports.
        QTest::newRow("JSON given to import-csv") << QStringList{"import-csv", "@", "%"}
                                                  << QByteArray("[\n  {\"nome_serie\": \"Nova\"}\n]\n") << 1
                                                  << "The first line is not a header of column names" << 5
                                                  << false;
        QTest::newRow("CSV given to import-json") << QStringList{"import-json", "@", "%"} << QByteArray("nome_serie\r\nNova\r\n")
                                                  << 1 << "not a JSON array of series" << 5 << false;
        // The empty file content is unused: the arguments name a file that does not exist.
        QTest::newRow("a missing file") << QStringList{"import-csv", "@", "@/missing.csv"} << QByteArray() << 1
                                        << "The file \"@/missing.csv\" cannot be opened" << 5 << false;
        // These two options cannot be combined, a usage error with exit code 2.
        QTest::newRow("--replace with --renumber") << QStringList{"import-csv", "@", "%", "--replace", "--renumber"} << existing
                                                   << 2 << "--replace and --renumber exclude each other." << 5 << false;
        QTest::newRow("an option of export") << QStringList{"import-json", "@", "%", "--force"} << existing << 2
                                             << "unknown option '--force'." << 5 << false;
        QTest::newRow("no file") << QStringList{"import-csv", "@"} << existing << 2 << "missing FILE." << 5 << false;
    }

    void importAddsWhatItsOptionsAllow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, file);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(int, series);
        QFETCH(bool, replaced);
        QTemporaryDir program, in;
        demoCopy(program);
        // If the demo's first series were already "Nova", the replaced check would prove nothing.
        const QString first = catalogue(program.path(), "SELECT nome_serie FROM serie WHERE PK = 1").value(0);
        QVERIFY(first != "Nova");
        writeFile(in.filePath("series.in"), file);
        arguments.replaceInStrings("@", program.path()).replaceInStrings("%", in.filePath("series.in"));
        message.replace("@", program.path());

        const Result result = cli(arguments);
        QCOMPARE(result.exitCode, exitCode);
        // Success messages go to standard output, refusals to standard error.
        QVERIFY2((exitCode == 0 ? result.out : result.err).contains(message), qPrintable(result.out + result.err));
        QCOMPARE(catalogue(program.path(), "SELECT count(*) FROM serie"), QStringList{QString::number(series)});
        QCOMPARE(catalogue(program.path(), "SELECT nome_serie FROM serie WHERE PK = 1"), QStringList{replaced ? "Nova" : first});
        // Exactly one "Nova" when a series was added or replaced, none otherwise.
        QCOMPARE(catalogue(program.path(), "SELECT count(*) FROM serie WHERE nome_serie = 'Nova'"),
                 QStringList{series > 5 || replaced ? "1" : "0"});
        if (exitCode != 0)
            QCOMPARE(readFile(program.filePath("series.dll")), readFile(m_demo.filePath("series.dll")));
    }

    // A change from the command line keeps the catalogue it replaced; backups lists it and
    // restore puts it back, keeping the one it replaces in turn.
    void importKeepsABackupThatRestoreBringsBack()
    {
        QTemporaryDir program, in;
        demoCopy(program);
        const QByteArray demo = readFile(program.filePath("series.dll"));
        // The demo copy has no backups folder yet.
        const Result none = cli({"backups", program.path()});
        QCOMPARE(none.exitCode, 0);
        QCOMPARE(none.out, "No backups in " + program.path() + ".\n");

        writeFile(in.filePath("new.csv"), "nome_serie\r\nNova\r\n");
        // import-csv adds one series and keeps the catalogue it replaced.
        QCOMPARE(cli({"import-csv", program.path(), in.filePath("new.csv")}).exitCode, 0);
        const Result listed = cli({"backups", program.path()});
        QCOMPARE(listed.exitCode, 0);
        const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        // Each backups line starts with the backup's name, up to the first tab.
        const QString backup = lines[0].section('\t', 0, 0);
        QCOMPARE(readFile(program.filePath("backups/" + backup + "/series.dll")), demo);

        // A name that matches no backup is refused with exit code 1.
        const Result unknown = cli({"restore", program.path(), "1999-01-01_00-00-00"});
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY2(unknown.err.contains("There is no backup '1999-01-01_00-00-00'"), qPrintable(unknown.err));

        const Result restored = cli({"restore", program.path(), backup});
        QCOMPARE(restored.exitCode, 0);
        QVERIFY2(restored.out.startsWith("Restored the backup " + backup + ".\n"), qPrintable(restored.out));
        // The restored catalogue has the demo's 5 series again, not 6.
        QCOMPARE(catalogue(program.path(), "SELECT count(*) FROM serie"), QStringList{"5"});
        // Restoring kept the 6-series catalogue as a second backup.
        QCOMPARE(cli({"backups", program.path()}).out.split('\n', Qt::SkipEmptyParts).size(), 2);
    }

    // The catalogue commands work on a program folder's catalogue and make none: on a folder that
    // does not exist or holds no catalogue they fail, and leave it as it was.
    void catalogueCommandsNeedACatalogue_data()
    {
        QTest::addColumn<QStringList>("arguments"); // @ the folder
        QTest::addColumn<QString>("folder");        // what the folder is
        QTest::addColumn<QString>("message");
        // Seven commands by five folder states make 35 rows; % is series.in, so report writes
        // series.in.html.
        const QList<QStringList> commands{{"export", "@", "@/out.csv", "--csv"},
                                          {"import-csv", "@", "%"},
                                          {"import-json", "@", "%"},
                                          {"backups", "@"},
                                          {"restore", "@", "2026-12-12_21-59-30"},
                                          {"stats", "@"},
                                          {"report", "@", "%.html"}};
        // A path that is a file counts as a program folder that does not exist.
        const QList<std::pair<QString, QString>> folders{
            {"missing", "The program folder '@' does not exist."},
            {"empty", "The folder '@' holds no catalogue: 'forgen.dll' is missing."},
            {"without forgen.dll", "The folder '@' holds no catalogue: 'forgen.dll' is missing."},
            {"without series.dll", "The folder '@' holds no catalogue: 'series.dll' is missing."},
            {"a file", "The program folder '@' does not exist."}};
        for (const QStringList &command : commands) {
            // Each row is named after the command and the folder state.
            for (const auto &[folder, message] : folders)
                QTest::newRow(qPrintable(command[0] + ", " + folder)) << command << folder << message;
        }
    }

    void catalogueCommandsNeedACatalogue()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QTemporaryDir scratch;
        const QString path = scratch.filePath("program");
        // "empty" copies no catalogue file, since it does not start with "without"; each "without"
        // state copies only the other file.
        if (folder == "a file") {
            writeFile(path, "not a folder");
        } else if (folder != "missing") {
            QVERIFY(QDir().mkpath(path));
            for (const char *name : {"series.dll", "forgen.dll"}) {
                if (folder.startsWith("without") && !folder.endsWith(name))
                    QVERIFY(QFile::copy(m_demo.filePath(name), QDir(path).filePath(name)));
            }
            // An existing backup folder, matching restore's name above, so restore fails only for
            // the missing catalogue.
            QVERIFY(QDir().mkpath(QDir(path).filePath("backups/2026-12-12_21-59-30")));
        }
        writeFile(scratch.filePath("series.in"), "nome_serie\r\nNova\r\n");
        const QStringList before = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QStringList inside = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // @ is the program folder; % is the CSV file beside it.
        arguments.replaceInStrings("@", path).replaceInStrings("%", scratch.filePath("series.in"));
        message.replace("@", path);

        const Result result = cli(arguments);
        QCOMPARE(result.exitCode, 1);
        // Standard error must begin with the program prefix and the message, so it is the first
        // thing said.
        QVERIFY2(result.err.startsWith("quindrelo-cli: " + message), qPrintable(result.err));
        QCOMPARE(result.out, QString());
        // Neither the scratch folder nor the program folder changed; for a missing folder both
        // listings are empty.
        QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), inside);
    }

    // The figures are the sqlite3 shell's answers to the same statements, as scripts check them.
    void statsAgreeWithTheSqliteShell()
    {
        const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
        if (sqlite3.isEmpty())
            QSKIP("the sqlite3 shell is not installed");
        QTemporaryDir program, scratch;
        // Sixty series give the statistics enough varied data.
        QCOMPARE(cli({"demo", program.path(), "--series", "60"}).exitCode, 0);
        const Result stats = cli({"stats", program.path(), "--json"});
        QCOMPARE(stats.exitCode, 0);
        const QJsonObject figures = QJsonDocument::fromJson(stats.out.toUtf8()).object();
        const QString plain = scratch.filePath("series.sqlite");
        QCOMPARE(cli({"unseal", "series", QDir(program.path()).filePath("series.dll"), plain}).exitCode, 0);
        // The shell runs one statement on the unsealed copy; "-separator ," joins columns with
        // commas, and the output is split into one string per row.
        const auto shell = [&](const QString &statement) {
            QProcess process;
            process.start(sqlite3, {"-separator", ",", plain, statement});
            process.waitForFinished(60000);
            return QString::fromUtf8(process.readAllStandardOutput()).trimmed().split('\n');
        };
        // The same statement text the program uses, so both sides answer the same question.
        const CatalogueStatistics::Queries queries = CatalogueStatistics::queries();
        const QJsonValue number = figures["series"];
        QCOMPARE(number.toInt(), 60);
        // The totals query gives one row of seven columns in this order, starting with the 60
        // series; a different column order would fail the comparison.
        QCOMPARE(shell(queries.totals).value(0), QStringList({"60", QString::number(figures["seasons"].toInteger()),
                                                              QString::number(figures["seriesWithoutSeasons"].toInteger()),
                                                              QString::number(figures["episodes"].toInteger()),
                                                              QString::number(figures["seriesWithoutEpisodes"].toInteger()),
                                                              QString::number(figures["viewingMinutes"].toInteger()),
                                                              QString::number(figures["seriesWithoutViewingTime"].toInteger())})
                                                                 .join(','));
        QStringList genres;
        // Each genre becomes "name,count", the shell's output format.
        for (const QJsonValue genre : figures["genres"].toArray())
            genres << genre["name"].toString() + ',' + QString::number(genre["series"].toInteger());
        // Series without a genre come from the shell as a row with an empty name, such as ",4".
        genres.prepend("," + QString::number(figures["seriesWithoutGenre"].toInteger()));
        QStringList fromShell = shell(queries.genres);
        fromShell.sort();
        genres.sort();
        // Both lists are sorted, since the shell and the JSON may list genres in different orders.
        QCOMPARE(fromShell, genres);
        // Without --json, stats prints text starting with the series count.
        const QStringList text = cli({"stats", program.path()}).out.split('\n');
        QCOMPARE(text.value(0), "60 series");
        QVERIFY(text.contains("Series per satisfaction level:"));
    }

    // The printable catalogue: a PDF of two series a page or one HTML page, written over an
    // existing file only with --force, never into the program folder.
    void reportWritesThePrintableCatalogue()
    {
        QTemporaryDir program, out;
        demoCopy(program);
        const QString pdf = out.filePath("catalogue.pdf");
        const Result written = cli({"report", program.path(), pdf, "--lang", "it"});
        QCOMPARE(written.exitCode, 0);
        QCOMPARE(written.out, "Wrote 5 series to " + pdf + ".\n");
        QVERIFY(readFile(pdf).startsWith("%PDF-"));
        // Five series at two a page make 3 pages; counting "/Type /Page" followed by a line end
        // skips "/Type /Pages".
        QCOMPARE(readFile(pdf).count("/Type /Page\n") + readFile(pdf).count("/Type /Page\r"), 3);

        const Result again = cli({"report", program.path(), pdf});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains("--force"), qPrintable(again.err));
        // A filter that matches nothing still writes a report, of 0 series, over the existing file
        // with --force.
        QCOMPARE(cli({"report", program.path(), pdf, "--force", "--filter", "qxqx"}).out, "Wrote 0 series to " + pdf + ".\n");

        const QString html = out.filePath("catalogue.html");
        QCOMPARE(cli({"report", program.path(), html, "--lang", "es"}).exitCode, 0);
        // The HTML page takes the language from --lang, in its lang attribute and its title.
        QVERIFY(readFile(html).contains("<html lang=\"es\">"));
        QVERIFY(readFile(html).contains("Catálogo de series"));

        const QStringList inside = QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // A report path inside the program folder is refused with exit code 1 and adds nothing
        // there.
        QCOMPARE(cli({"report", program.path(), QDir(program.path()).filePath("series.dll.html")}).exitCode, 1);
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), inside);
    }

    // The maker's command takes its repeatable options each time they are given.
    void updatePublishTakesEveryOption()
    {
        QTemporaryDir maker;
        // A key pair made in the maker folder; its private key signs the release.
        const updatetest::KeyPair key = updatetest::makeKeyPair(maker.path());
        const QString program = maker.filePath("program");
        // Writes three program files, each holding its own name.
        for (const char *name : {"quindrelo", "quindrelo-cli", "quindrelo-updater"})
            updatetest::writeFile(QDir(program).filePath(name), name);
        const QString release = maker.filePath("release");
        // An update names the program's own files only, and may delete none but quindrelo-cli.
        const Result published = cli({"update-publish", program, release, "--file", "quindrelo", "--version", "2.3.4.5", "--key",
                                      key.privateKeyPath, "--delete", "quindrelo-cli", "--file", "quindrelo-updater"});
        QCOMPARE(published.exitCode, 0);
        // The summary counts the two files and no cabinets.
        QVERIFY2(published.out.startsWith("Published version 2.3.4.5: 2 files, 0 cabinets"), qPrintable(published.out));
        // The description is read back and checked against the public key; description is empty
        // when verification fails.
        const update::VerifiedDescription verified =
            update::verifyDescription(readFile(release + "/wuQuindrelo/Quindrelo.INF"), key.publicKey);
        QVERIFY(verified.description);
        QStringList files;
        for (const update::AnnouncedFile &file : verified.description->files)
            files << file.name;
        // The files are listed in the order given on the command line.
        QCOMPARE(files, QStringList({"quindrelo", "quindrelo-updater"}));
        QCOMPARE(verified.description->deletions, QStringList({"quindrelo-cli"}));

        // update-key prints the private key's public key in base64 with a newline.
        const Result printed = cli({"update-key", key.privateKeyPath});
        QCOMPARE(printed.exitCode, 0);
        QCOMPARE(printed.out, QString::fromLatin1(key.publicKey.toBase64() + '\n'));
    }

    void initWritesOnlyMissingFiles()
    {
        QTemporaryDir parent;
        // Two levels that do not exist: init makes the folder and its parents.
        const QString fresh = parent.filePath("new/program");
        const Result made = cli({"init", fresh});
        QCOMPARE(made.exitCode, 0);
        QCOMPARE(made.out, "Wrote forgen.dll and series.dll in " + fresh + ".\n");
        QCOMPARE(QDir(fresh).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"forgen.dll", "series.dll"}));
        // A fresh catalogue holds no series.
        QCOMPARE(catalogue(fresh, "SELECT count(*) FROM serie"), QStringList{"0"});

        QTemporaryDir folder;
        // An existing series.dll stays as it is; init writes only the missing forgen.dll.
        writeFile(folder.filePath("series.dll"), "a user's catalogue");
        QCOMPARE(cli({"init", folder.path()}).exitCode, 0);
        QCOMPARE(readFile(folder.filePath("series.dll")), QByteArray("a user's catalogue"));
        QVERIFY(QFile::exists(folder.filePath("forgen.dll")));
    }
};

// Supplies main, which runs each private slot in order with initTestCase first; the .moc include
// below is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(CliTest)
#include "tst_cli.moc"
