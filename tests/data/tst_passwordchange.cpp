/*
 * Tests that CatalogueService::changePassword sets, changes and removes a password on the
 * catalogue's sealed pair, and that restore asks for a protected backup's own password. Each test
 * builds a TemporaryProgramFolder and opens it through Startup as a program start would, with
 * ScriptedPasswords answering the prompts. Results are checked against the sealed files, the
 * backup list and the series table. One test forks a child that kills itself at a chosen hook of
 * the change, to show the catalogue then opens under exactly one of the two passwords and leaves
 * no .replacing file. cataloguekeys::forgetAll runs before each reopen, so the passwords asked are
 * the scripted ones.
 */
#include "app/CatalogueBackups.h"
#include "app/CatalogueKeys.h"
#include "app/Startup.h"
#include "app/uSettings.h"
#include "data/CatalogueService.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace uSettings;

// Setting, changing and removing the catalogue's password through the catalogue service: the
// pair sealed again as one unit, the pair as it was kept, whatever moment a kill chooses.
class PasswordChangeTest : public QObject
{
    Q_OBJECT

    static passwordseal::Password password(const QString &text)
    {
        // Password::take needs a modifiable QString, so a local copy is handed to it and the
        // caller's text is left as is.
        QString copy = text;
        return passwordseal::Password::take(copy);
    }

    // The series names of the folder's catalogue, opened as a start opens it (the scripted
    // passwords answer); empty when it does not open.
    static QStringList openedSeries(const QString &folder)
    {
        RecordingNotifier notifier;
        Startup startup(folder, notifier);
        // A truthy result from prepare is taken as the start not opening, so the empty list is
        // returned and nothing is queried.
        if (startup.prepare({}))
            return {};
        QStringList names;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(startup.paths().SeriesMdbPath);
            if (db.open()) {
                // Ordering by PK keeps insertion order, so lists taken before and after a change
                // compare element by element.
                QSqlQuery query(QStringLiteral("SELECT nome_serie FROM serie ORDER BY PK"), db);
                while (query.next())
                    names << query.value(0).toString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        startup.abandon();
        return names;
    }

    // True only when both files are password-sealed and their headers carry the same salt, which
    // the tests take as the pair sealed together under one password.
    static bool protectedUnderOneKey(const ProgramPaths &paths)
    {
        return passwordseal::isPasswordSealedFile(paths.ForgenDllPath) && passwordseal::isPasswordSealedFile(paths.SeriesDllPath)
               && passwordseal::readHeader(paths.ForgenDllPath).salt == passwordseal::readHeader(paths.SeriesDllPath).salt;
    }

private slots:
    void setChangeAndRemoveEachKeepThePairAsItWas()
    {
        TemporaryProgramFolder folder(3);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        ScriptedPasswords passwords;
        const QStringList series = openedSeries(folder.path());
        QCOMPARE(series.size(), 3);
        // The series file read under the built-in SeriesPassPhrase, kept to compare against the
        // backup of the first change and the file after removal.
        const QByteArray plainSeries = unsealedBytes(paths.SeriesDllPath, SeriesPassPhrase);

        const passwordseal::Password first = password("first"), second = password("second");
        CatalogueService service(folder.path());
        QVERIFY(!service.isProtected());
        const QString setBackup = service.changePassword(nullptr, &first);
        QVERIFY(service.isProtected());
        QVERIFY(protectedUnderOneKey(paths));
        // The name a change returns must be the first entry that backups::list gives.
        QCOMPARE(backups::list(paths).first().name, setBackup);
        QCOMPARE(unsealedBytes(QDir(backups::list(paths).first().path).filePath("series.dll"), SeriesPassPhrase), plainSeries);

        // The present password is asked for, and proved.
        const QByteArray sealedFirst = readFile(paths.SeriesDllPath);
        const passwordseal::Password wrong = password("fist");
        // Once protected, a change without the present password, or with a wrong one, throws
        // UserError; the check below shows the file is unchanged and no backup was added.
        QVERIFY_THROWS_EXCEPTION(UserError, service.changePassword(nullptr, &second));
        QVERIFY_THROWS_EXCEPTION(UserError, service.changePassword(&wrong, &second));
        QCOMPARE(readFile(paths.SeriesDllPath), sealedFirst);
        QCOMPARE(backups::list(paths).size(), 1);

        service.changePassword(&first, &second);
        QVERIFY(protectedUnderOneKey(paths));
        QCOMPARE(readFile(QDir(backups::list(paths).first().path).filePath("series.dll")), sealedFirst);
        cataloguekeys::forgetAll();
        // The old password is refused once and the new one opens, so exactly one question is asked
        // again.
        passwords.answer({QStringLiteral("first"), QStringLiteral("second")});
        QCOMPARE(openedSeries(folder.path()), series);
        QCOMPARE(passwords.askedAgain(), 1);

        // Removed: the files every installation opens, the same catalogue.
        service.changePassword(&second, nullptr);
        QVERIFY(!service.isProtected());
        QCOMPARE(unsealedBytes(paths.SeriesDllPath, SeriesPassPhrase), plainSeries);
        // Three backups, one for each of set, change and remove; the refused attempts added none.
        QCOMPARE(backups::list(paths).size(), 3);
    }

    void aProtectedBackupIsRestoredWithItsOwnPassword()
    {
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        ScriptedPasswords passwords;
        const passwordseal::Password first = password("first"), second = password("second");
        CatalogueService service(folder.path());
        const QString builtIn = service.changePassword(nullptr, &first);
        const QString underFirst = service.changePassword(&first, &second);
        cataloguekeys::forgetAll();

        // Cancelled: nothing changes.
        const QByteArray before = readFile(paths.SeriesDllPath);
        // A std::nullopt answer is the cancelled question: restore throws UserError and the file
        // stays byte for byte.
        passwords.answer({std::nullopt});
        QVERIFY_THROWS_EXCEPTION(UserError, service.restore(underFirst));
        QCOMPARE(readFile(paths.SeriesDllPath), before);

        // underFirst was taken while "first" was the password, so "second" is refused and "first"
        // opens it.
        passwords.answer({QStringLiteral("second"), QStringLiteral("first")});
        service.restore(underFirst);
        QCOMPARE(passwords.asked(), 3); // the cancelled question, the wrong answer, the right one
        QVERIFY(protectedUnderOneKey(paths));
        cataloguekeys::forgetAll();
        passwords.answer({QStringLiteral("first")});
        QCOMPARE(openedSeries(folder.path()).size(), 2);

        // A backup of the built-in seal asks nothing and brings that seal back.
        const int asked = passwords.asked();
        // builtIn was taken before any password was set, so no question is asked.
        service.restore(builtIn);
        QCOMPARE(passwords.asked(), asked);
        QVERIFY(!service.isProtected());
    }

    void aKilledChangeOpensWithTheOldOrTheNewPassword_data()
    {
        QTest::addColumn<int>("point"); // -1: new files written, no journal yet; k >= 0: k files in place
        QTest::addColumn<QString>("opensWith");
        // A kill before the journal leaves the old pair; from the journal onwards every row must
        // open with the new password.
        QTest::newRow("before the journal") << -1 << "old";
        QTest::newRow("journal written") << 0 << "new";
        QTest::newRow("one file in place") << 1 << "new";
        QTest::newRow("both in place") << 2 << "new";
    }

    void aKilledChangeOpensWithTheOldOrTheNewPassword()
    {
        QFETCH(int, point);
        QFETCH(QString, opensWith);
        TemporaryProgramFolder folder(3);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        ScriptedPasswords passwords;
        const QStringList series = openedSeries(folder.path());
        const passwordseal::Password old = password("old");
        CatalogueService(folder.path()).changePassword(nullptr, &old);
        const QByteArray oldSeries = readFile(paths.SeriesDllPath);

        // The change runs in a child so SIGKILL ends only the child; the parent then opens the
        // folder as a later start would.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            cataloguereplacement::Hooks hooks;
            hooks.beforeJournal = [point] {
                if (point < 0)
                    ::raise(SIGKILL);
            };
            hooks.afterReplacing = [point](int replaced) {
                if (replaced == point)
                    ::raise(SIGKILL);
            };
            const passwordseal::Password next = password("new");
            // _exit skips the child's copy of the test's exit handling; if reached, the
            // WIFSIGNALED check fails, so each row must hit its kill point.
            CatalogueService(folder.path()).changePassword(&old, &next, hooks);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        cataloguekeys::forgetAll();
        // The wrong password is answered first, so askedAgain of 1 proves it was refused before
        // the right one opened.
        const QString other = opensWith == "old" ? "new" : "old";
        // The other password is refused, then the right one opens every series.
        passwords.answer({other, opensWith});
        QCOMPARE(openedSeries(folder.path()), series);
        QCOMPARE(passwords.askedAgain(), 1);
        QVERIFY(protectedUnderOneKey(paths));
        // When the new password wins, the newest backup holds the series file sealed under the old
        // one; otherwise the live file is exactly that old file.
        if (opensWith == "new")
            QCOMPARE(readFile(QDir(backups::list(paths).first().path).filePath("series.dll")), oldSeries);
        else
            QCOMPARE(readFile(paths.SeriesDllPath), oldSeries);
        // Hidden files are included, so no *.replacing file of either kind remains after the
        // reopen.
        QVERIFY(QDir(folder.path()).entryList({"*.replacing"}, QDir::Files | QDir::Hidden).isEmpty());
    }
};

QTEST_GUILESS_MAIN(PasswordChangeTest)
#include "tst_passwordchange.moc"
