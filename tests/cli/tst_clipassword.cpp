/*
 * Runs the command-line tool in this process through runCliCommand to check how it obtains a
 * catalogue password, and in one test runs it as a real child process on a pseudo-terminal. Every
 * cli call first forgets all cached catalogue keys, so a password accepted by one command never
 * unlocks the next. Password files and outputs go into a scratch directory that lasts for the
 * whole test case, and each test gets its own catalogue folder from TemporaryProgramFolder.
 * initTestCase sets the password-cost environment variable once, before any seal, so that it
 * reaches every in-process command.
 */
#include "app/CatalogueKeys.h"
#include "app/PasswordSeal.h"
#include "app/uSettings.h"
#include "cli/CliCommands.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QTextStream>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// The catalogue's password from the command line: taken from files (or a terminal), never from
// the command line itself.
class CliPasswordTest : public QObject
{
    Q_OBJECT

    using Result = CliResult;

    static Result cli(const QStringList &arguments)
    {
        // Every command starts as a new process would: no key known.
        cataloguekeys::forgetAll();
        // Returns the exit code and both captured streams; below, exit code 2 marks a refused
        // command line and 1 a refused or failed operation.
        return runCliCommand(arguments);
    }

    // Lives as long as the test object, so files written by one test stay until the test case
    // ends, and a test that reuses a name overwrites the file.
    QTemporaryDir m_scratch;

    // The content is written exactly as given, so the LF and CRLF line endings used below reach
    // the tool as part of the file.
    QString passwordFile(const QString &name, const QByteArray &content)
    {
        writeFile(m_scratch.filePath(name), content);
        return m_scratch.filePath(name);
    }

private slots:
    // All cli calls run in this process, so this one setting reaches every command of every test.
    void initTestCase() { qputenv("QUINDRELO_TEST_PASSWORD_COST", "cheap"); }

    // Each row puts the password hunter2 on the command line in a different way: joined or
    // separate option values, a short option, a bare extra word, and three other commands.
    void aPasswordIsNeverTakenFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--password VALUE") << QStringList{"password", "F", "--set", "--password", "hunter2"};
        QTest::newRow("--password=VALUE") << QStringList{"password", "F", "--set", "--password=hunter2"};
        QTest::newRow("--new-password=VALUE") << QStringList{"password", "F", "--set", "--new-password=hunter2"};
        QTest::newRow("-p VALUE") << QStringList{"password", "F", "--set", "-p", "hunter2"};
        // With no option at all, the extra word can only be refused as an unexpected argument, and
        // that message may quote it.
        QTest::newRow("a word after the folder") << QStringList{"password", "F", "--set", "hunter2"};
        QTest::newRow("unseal --password") << QStringList{"unseal", "series", "F/series.dll", "out", "--password=hunter2"};
        QTest::newRow("export --password") << QStringList{"export", "F", "out.csv", "--csv", "--password", "hunter2"};
        QTest::newRow("restore --password") << QStringList{"restore", "F", "2026-12-12_21-59-30", "--password=hunter2"};
    }

    void aPasswordIsNeverTakenFromTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        TemporaryProgramFolder folder(2);
        // Snapshot of the series file, used at the end to prove that a refused command wrote
        // nothing.
        const QByteArray series = readFile(folder.filePath("series.dll"));
        // The anchored pattern rewrites only arguments that start with F, so F/series.dll becomes
        // the folder path followed by /series.dll.
        arguments.replaceInStrings(QRegularExpression("^F"), folder.path());
        const Result result = cli(arguments);
        QCOMPARE(result.exitCode, 2);
        // The password may appear in stderr only when it is an argument of its own and the error
        // reports an unexpected argument; a value joined with = must never be echoed.
        QVERIFY2(!result.err.contains("hunter2") || (arguments.contains("hunter2") && result.err.contains("unexpected argument")),
                 qPrintable(result.err));
        QCOMPARE(readFile(folder.filePath("series.dll")), series);
        QVERIFY(!passwordseal::isPasswordSealedFile(folder.filePath("series.dll")));
    }

    void setChangeAndRemoveWithPasswordFiles()
    {
        TemporaryProgramFolder folder(3);
        const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(folder.path());
        const QString first = passwordFile("first", "correct horse\n");
        const QString second = passwordFile("second", "battery staple\r\n");
        const QString plain = m_scratch.filePath("series.sqlite");
        // The series database as opened with the built-in pass phrase, kept to prove that removing
        // the password restores exactly these bytes.
        const QByteArray builtIn = unsealedBytes(paths.SeriesDllPath, uSettings::SeriesPassPhrase);

        // --change fails while the catalogue has no password yet.
        QCOMPARE(cli({"password", folder.path(), "--change", "--password-file", first, "--new-password-file", second}).exitCode, 1);
        const Result set = cli({"password", folder.path(), "--set", "--new-password-file", first});
        QCOMPARE(set.exitCode, 0);
        QVERIFY2(set.out.contains("now protected"), qPrintable(set.out));
        QVERIFY(passwordseal::isPasswordSealedFile(paths.SeriesDllPath));
        // A second --set on a catalogue that is already protected fails with exit code 1.
        QCOMPARE(cli({"password", folder.path(), "--set", "--new-password-file", second}).exitCode, 1);

        // Without a password (no terminal here), or with a wrong one: refused, nothing written.
        const Result none = cli({"unseal", "series", paths.SeriesDllPath, plain});
        QCOMPARE(none.exitCode, 1);
        QVERIFY2(none.err.contains("none was given"), qPrintable(none.err));
        const Result wrong = cli({"unseal", "series", paths.SeriesDllPath, plain, "--password-file", second});
        QCOMPARE(wrong.exitCode, 1);
        QVERIFY2(wrong.err.contains("is wrong"), qPrintable(wrong.err));
        // Neither refused unseal created the output file.
        QVERIFY(!QFileInfo::exists(plain));
        // export also needs the password and fails without it; with the file it succeeds.
        QCOMPARE(cli({"export", folder.path(), m_scratch.filePath("out.csv"), "--csv"}).exitCode, 1);

        const Result right = cli({"unseal", "series", paths.SeriesDllPath, plain, "--password-file", first});
        QCOMPARE(right.exitCode, 0);
        QCOMPARE(readFile(plain), builtIn);
        QCOMPARE(cli({"export", folder.path(), m_scratch.filePath("out.csv"), "--csv", "--password-file", first}).exitCode, 0);

        // --change fails when the current password is wrong, even if the new one is acceptable.
        QCOMPARE(cli({"password", folder.path(), "--change", "--password-file", second, "--new-password-file", second}).exitCode, 1);
        QCOMPARE(cli({"password", folder.path(), "--change", "--password-file", first, "--new-password-file", second}).exitCode, 0);
        // --remove needs the second password now, the one that --change installed.
        QCOMPARE(cli({"password", folder.path(), "--remove", "--password-file", second}).exitCode, 0);
        QCOMPARE(unsealedBytes(paths.SeriesDllPath, uSettings::SeriesPassPhrase), builtIn);
        // Three commands changed the catalogue here (set, change, remove), and the backup listing
        // has exactly three lines.
        QCOMPARE(cli({"backups", folder.path()}).out.count('\n'), 3);
    }

    // Without --password-file, a person at a terminal is asked, the echo off.
    void aTerminalIsAskedWithoutEcho()
    {
        TemporaryProgramFolder folder(2);
        // The catalogue is sealed in this process beforehand, so only the unseal runs in the
        // child.
        QVERIFY(protectCatalogue(folder.path(), QStringLiteral("tty secret")));
        // execl needs local 8-bit file names, which encodeName provides.
        const QByteArray sealed = QFile::encodeName(folder.filePath("series.dll"));
        const QByteArray plain = QFile::encodeName(m_scratch.filePath("tty.sqlite"));
        int terminal = -1;
        // forkpty gives the child a pseudo-terminal as its controlling terminal and standard
        // streams, so the tool sees a terminal and prompts; terminal receives the parent's end.
        const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
        QVERIFY(child >= 0);
        // The child only calls exec; if exec fails, _exit(127) ends it without running this
        // process's cleanup.
        if (child == 0) {
            ::execl(QUINDRELO_CLI_PATH, "quindrelo-cli", "unseal", "series", sealed.constData(), plain.constData(), nullptr);
            ::_exit(127);
        }
        int status = 0;
        bool reaped = false;
        // A failed QVERIFY returns from the test function early, and this guard then kills and
        // reaps the child.
        const auto endChild = qScopeGuard([&] {
            if (!reaped) { // a child that hangs is ended, never left behind
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
        });
        // Reads what the terminal shows until `until` appears or the child is done.
        QByteArray shown;
        // Appends to the shared buffer, so earlier output can still be searched; each call gives
        // up after 30 seconds.
        const auto readUntil = [&](const QByteArray &until) {
            QElapsedTimer timer;
            timer.start();
            char buffer[256];
            while (!shown.contains(until) && timer.elapsed() < 30000) {
                // Never blocks for long: a child that stops talking fails the test, not hangs it.
                pollfd ready{terminal, POLLIN, 0};
                // Waits at most one second; a timeout only leads back to the clock check.
                if (::poll(&ready, 1, 1000) == 0)
                    continue;
                const ssize_t read = ::read(terminal, buffer, sizeof buffer);
                // A read of 0 or an error, as happens once the child's side is closed, ends the
                // wait.
                if (read <= 0)
                    break;
                shown.append(buffer, read);
            }
        };
        readUntil("Password: ");
        QVERIFY2(shown.contains("The catalogue is protected by a password."), shown.constData());
        // The byte count includes the newline (6 for wrong\n), and the terminal passes the line to
        // the child when the newline arrives.
        QVERIFY(::write(terminal, "wrong\n", 6) == 6);
        // The retry prompt shows that a wrong password leads to another try in the same run, not
        // to an exit.
        readUntil("is wrong. Password: ");
        QVERIFY(::write(terminal, "tty secret\n", 11) == 11);
        readUntil("Unsealed");
        // Reads to the end of the final line before the child is reaped.
        readUntil("\n");
        QElapsedTimer waited;
        waited.start();
        // Polls without blocking so that a hung child fails the test after 30 seconds; reaped
        // becomes true only when waitpid returns the child, and that also disarms the guard.
        while (!(reaped = ::waitpid(child, &status, WNOHANG) == child)) {
            QVERIFY2(waited.elapsed() < 30000, shown.constData());
            QTest::qWait(50);
        }
        ::close(terminal);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, shown.constData());
        // With echo off, neither typed text shows; the terminal would echo wrong\n as wrong
        // followed by CR LF, so checking for the CR keeps the tool's own is wrong message from
        // matching.
        QVERIFY2(!shown.contains("secret") && !shown.contains("wrong\r"), shown.constData());
        QVERIFY(QFileInfo(QFile::decodeName(plain)).size() > 0);
    }

    void sealTakesAPasswordFileForDatabasesOnly()
    {
        TemporaryProgramFolder folder(1);
        // A password file with no trailing newline.
        const QString password = passwordFile("pw", "pw");
        const QString plain = m_scratch.filePath("plain.sqlite");
        const QString sealed = m_scratch.filePath("sealed.dll");
        // A plain series database is made by unsealing the folder's file with the built-in pass
        // phrase.
        writeFile(plain, unsealedBytes(folder.filePath("series.dll"), uSettings::SeriesPassPhrase));
        QCOMPARE(cli({"seal", "series", plain, sealed, "--password-file", password}).exitCode, 0);
        QVERIFY(passwordseal::isPasswordSealedFile(sealed));
        QCOMPARE(cli({"unseal", "series", sealed, m_scratch.filePath("back.sqlite"), "--password-file", password}).exitCode, 0);
        QCOMPARE(readFile(m_scratch.filePath("back.sqlite")), readFile(plain));
        // The same password file is refused for the settings kind with exit code 2, as a
        // command-line refusal.
        QCOMPARE(cli({"seal", "settings", plain, sealed, "--password-file", password}).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(CliPasswordTest)
#include "tst_clipassword.moc"
