#include "app/CatalogueBackups.h"
#include "app/Shutdown.h"
#include "app/Startup.h"
#include "app/uSettings.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "lang/LanguageTables.h"
#include "platform/TerminationRequests.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxNotifier.h"
#include "ui/TerminationResponse.h"
#include "ui/widgets/MessageDialogPrompter.h"
#include "ui/widgets/ScriptedPrompter.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace uSettings;

// Whole runs: start, show the window, change the catalogue, end; then start again.
class RunTest : public QObject
{
    Q_OBJECT

    // One run in this process, with an optional change to the catalogue while it is open.
    static int runOnce(const QString &folder, const std::function<void(DataModule &)> &whileOpen)
    {
        RecordingNotifier notifier;
        Startup startup(folder, notifier);
        if (startup.prepare({}))
            return -1;
        DataModule dataModule(folder, notifier);
        int count = 0;
        {
            MainWindow window(dataModule, folder, notifier);
            window.show();
            count = dataModule.qrySeries->RecordCount();
            if (whileOpen)
                whileOpen(dataModule);
            window.close();
        }
        return count;
    }

private slots:
    void aSecondStartFindsTheDataOfTheFirst()
    {
        TemporaryProgramFolder folder(4, 1);
        const QByteArray sealedBefore = readFile(folder.filePath("series.dll"));
        QCOMPARE(runOnce(folder.path(), [](DataModule &data) {
                     data.qrySeries->Append();
                     data.qrySeries->FieldByName("nome_serie").setAsString("Crónicas do Vale");
                     data.qrySeries->Post();
                 }),
                 4);
        QVERIFY(!QFileInfo::exists(folder.filePath("@")));
        QVERIFY(readFile(folder.filePath("series.dll")) != sealedBefore);
        QCOMPARE(runOnce(folder.path(), {}), 5);
        QVERIFY(!QFileInfo::exists(folder.filePath("@")));
        // The settings are saved at the end of every run, so the first run leaves them too.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList({"DaZoveri.ini", "forgen.dll", "series.dll"}));
    }

    // Copies the built program into the folder, with its settings sealed in when asked (so that
    // no warning box waits for an answer).
    static void installProgram(const QString &program, const TemporaryProgramFolder &folder, bool withSettings)
    {
        QVERIFY(QFile::copy(program, folder.filePath("quindrelo")));
        QFile::setPermissions(folder.filePath("quindrelo"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!withSettings)
            return;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        writeFile(folder.filePath("settings.plain"), "[General]\nLang=1\n");
        CryptFile(folder.filePath("settings.plain"), paths.SettingsIniPath, SettingsPassPhrase, true);
        QFile::remove(folder.filePath("settings.plain"));
    }

    // Starts the copied program offscreen, with no update server.
    static void startProgram(QProcess &run, const TemporaryProgramFolder &folder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("QUINDRELO_UPDATE_URL");
        run.setProcessEnvironment(environment);
        run.start(folder.filePath("quindrelo"), {});
    }

    // Installs the built program with its settings, starts it and ends it with SIGTERM once its
    // window is up. False when the program is not built.
    static bool runProgram(const TemporaryProgramFolder &folder)
    {
        const QString program = QStringLiteral(QUINDRELO_PROGRAM_DIR "/quindrelo");
        if (!QFileInfo(program).isExecutable())
            return false;
        [&] {
            installProgram(program, folder, true);
            const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
            QProcess run;
            startProgram(run, folder);
            QVERIFY(run.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(paths.SeriesMdbPath), 10000);
            QTest::qWait(500); // let the window come up
            ::kill(run.processId(), SIGTERM);
            QVERIFY(run.waitForFinished(10000));
            QCOMPARE(run.exitStatus(), QProcess::NormalExit);
            QVERIFY(!QFileInfo::exists(paths.WorkFolder));
        }();
        return true;
    }

    // SIGTERM (as a logout or a shutdown sends it) at any moment after the work folder exists:
    // with the window up, while a start-up message waits for its OK, while the message about a
    // catalogue that lacks a column waits. The run ends the normal way and the process exits;
    // a seal that fails at that end exits with a status that says so, the data kept in "@".
    void theProgramEndsItsRunWhenAskedToTerminate_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("window shown") << "window" << 0;
        QTest::newRow("settings message open") << "no settings" << 0;
        QTest::newRow("catalogue lacks a column, message open") << "no texto column" << 1;
        QTest::newRow("catalogue lacks its table, message open") << "no serie table" << 1;
        QTest::newRow("the end cannot seal") << "seal fails" << int(NotSealedExitCode);
        QTest::newRow("a leftover that cannot be sealed, its warning open") << "leftover not sealed" << int(NotSealedExitCode);
    }

    void theProgramEndsItsRunWhenAskedToTerminate()
    {
        QFETCH(QString, situation);
        QFETCH(int, exitCode);
        const QString program = QStringLiteral(QUINDRELO_PROGRAM_DIR "/quindrelo");
        if (!QFileInfo(program).isExecutable())
            QSKIP("the program is not built");
        TemporaryProgramFolder folder(3);
        installProgram(program, folder, situation != "no settings");
        if (QTest::currentTestFailed())
            return;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        if (situation.startsWith("no serie") || situation.startsWith("no texto")) {
            const QString plain = folder.filePath("series.plain");
            unsealRecognised(paths.SeriesDllPath, plain, SeriesPassPhrase, true);
            const QString statement = situation.startsWith("no serie") ? "DROP TABLE serie" : "ALTER TABLE serie DROP COLUMN texto";
            {
                QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "damage");
                database.setDatabaseName(plain);
                QVERIFY(database.open());
                QVERIFY(QSqlQuery(database).exec(statement));
                database.close();
            }
            QSqlDatabase::removeDatabase("damage");
            CryptFile(plain, paths.SeriesDllPath, SeriesPassPhrase, true);
            QFile::remove(plain);
        }
        if (situation == "leftover not sealed") {
            // The settings of a run that never ended, which the start cannot seal in: their sealed
            // name is taken by a folder. The start warns that they will be sealed at the end.
            QVERIFY(QDir().mkpath(paths.WorkFolder));
            writeFile(paths.SettingsDatPath, "[General]\r\nLang=1\r\nLeft=7\r\n");
            QVERIFY(QFile::remove(paths.SettingsIniPath));
            QVERIFY(QDir().mkdir(paths.SettingsIniPath));
        }
        QMap<QString, QByteArray> sealed;
        for (const QString &name : QDir(folder.path()).entryList({"*.dll", "*.ini"}, QDir::Files))
            sealed.insert(name, readFile(folder.filePath(name)));

        QProcess run;
        startProgram(run, folder);
        QVERIFY(run.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(paths.SeriesMdbPath) || QFileInfo::exists(paths.SettingsDatPath)
                                     || (situation == "no settings" && QFileInfo::exists(paths.WorkFolder)),
                                 10000);
        QTest::qWait(1000); // let the window or the message come up
        QVERIFY2(run.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the program ended on its own (exit code %1): %2")
                                .arg(run.exitCode())
                                .arg(QString::fromLocal8Bit(run.readAllStandardError()))));
        if (situation == "seal fails") {
            // The sealed settings' name is taken by a folder: the end cannot seal them.
            QVERIFY(QFile::remove(paths.SettingsIniPath));
            QVERIFY(QDir().mkdir(paths.SettingsIniPath));
        }
        ::kill(run.processId(), SIGTERM);
        QVERIFY2(run.waitForFinished(15000), qPrintable(situation));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), exitCode);
        const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
        QVERIFY2(!errors.contains("terminate called"), qPrintable(errors));

        if (situation == "seal fails" || situation == "leftover not sealed") {
            QVERIFY2(errors.contains("não se perderam"), qPrintable(errors)); // in the saved language, Portuguese
            QVERIFY(QFileInfo(situation == "seal fails" ? paths.SeriesMdbPath : paths.SettingsDatPath).isFile());
            QVERIFY(QDir(paths.SettingsIniPath).removeRecursively());
            return;
        }
        QVERIFY(!QFileInfo::exists(paths.WorkFolder));
        const QString unsealed = folder.filePath("check.mdb");
        QCOMPARE(int(unsealRecognised(paths.SeriesDllPath, unsealed, SeriesPassPhrase, true).kind), int(PlainKind::SQLite));
        if (exitCode != 0) {
            // A catalogue that cannot be worked on is left exactly as it was.
            QMap<QString, QByteArray> after;
            for (const QString &name : QDir(folder.path()).entryList({"*.dll", "*.ini"}, QDir::Files))
                after.insert(name, readFile(folder.filePath(name)));
            QCOMPARE(after, sealed);
        }
    }

    // A start after a run that never ended, with German chosen last: the notice that the run's
    // changes were sealed in comes, before any window exists, in German; the window's messages
    // follow it.
    void theRecoveryNoticeComesInTheSavedLanguage()
    {
        TemporaryProgramFolder folder(3);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        writeFile(folder.filePath("settings.plain"), "[General]\nLang=2\n");
        CryptFile(folder.filePath("settings.plain"), paths.SettingsIniPath, SettingsPassPhrase, true);
        QFile::remove(folder.filePath("settings.plain"));
        // The killed run's catalogue, changed and never sealed.
        QVERIFY(QDir().mkpath(paths.WorkFolder));
        unsealRecognised(paths.SeriesDllPath, paths.SeriesMdbPath, SeriesPassPhrase, true);
        {
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "leftover");
            database.setDatabaseName(paths.SeriesMdbPath);
            QVERIFY(database.open());
            QVERIFY(QSqlQuery(database).exec("UPDATE serie SET nome_serie = 'Geändert'"));
            database.close();
        }
        QSqlDatabase::removeDatabase("leftover");

        MessageBoxNotifier notifier;
        ScriptedPrompter boxes;
        notifier.setPrompter(&boxes);
        Startup startup(folder.path(), notifier);
        QCOMPARE(startup.prepare({}), std::nullopt);
        QCOMPARE(boxes.requests.size(), 1);
        constexpr int German = 2;
        const QString expected =
            LanguageTables::programMessage("LeftoverSealed", German)
                .replace("%1", LanguageTables::programMessage("LeftoverSealedKeeping", German)
                                   .replace("%1", "series.dll")
                                   .replace("%2", "backups/" + backups::list(ProgramPaths::forFolder(folder.path())).first().name));
        QCOMPARE(boxes.requests[0].text, expected);
        QVERIFY2(expected.startsWith("Die letzte Ausführung"), qPrintable(expected));
        QCOMPARE(boxes.requests[0].type, DialogType::Information);

        // The window takes the language from the settings, and the program's messages with it.
        DataModule dataModule(folder.path(), notifier);
        MainWindow window(dataModule, folder.path(), notifier);
        QCOMPARE(ProgramText::language(), German);
        window.close();
    }

    // A question open in the window when a termination request arrives gets no answer (as
    // with Esc: a confirmation does nothing) and every event loop is left; later notices are
    // not boxes, so that nothing more waits for a person. Last here: the request is remembered
    // for the rest of the process.
    void aQuestionOpenWhenTerminationIsAskedForGetsNoAnswer()
    {
        MessageBoxNotifier notifier;
        TerminationRequests requests;
        TerminationResponse response(requests, notifier);
        QVERIFY(!response.requested());
        QTimer::singleShot(300, [] { ::raise(SIGTERM); });
        MessageRequest question;
        question.caption = "Quindrelo";
        question.text = "Delete the series?";
        question.type = DialogType::Confirmation;
        question.buttons = {MessageButton::Yes, MessageButton::No};
        question.defaultIndex = 0;
        QCOMPARE(MessageDialogPrompter(nullptr).prompt(question), MessageButton::None);
        QVERIFY(response.requested());
        notifier.notify(UserNotifier::Icon::Error, "Quindrelo", "Told on the standard error, not in a box.");
    }

    // An updater killed after putting one new file in place: the next start puts the previous
    // one back before it reads anything, and runs as usual.
    void aStartAfterAKilledUpdaterPutsThePreviousFilesBack()
    {
        TemporaryProgramFolder folder(3);
        // An update writes the program's own files only: here quindrelo-cli replaced and
        // quindrelo-updater added.
        writeFile(folder.filePath("quindrelo-cli.update-old"), "previous");
        writeFile(folder.filePath("quindrelo-cli"), "new");
        writeFile(folder.filePath("quindrelo-updater"), "added by the update");
        writeFile(folder.filePath(".quindrelo-update.journal"),
                  "state replacing\nwrite 1 quindrelo-cli\nwrite 0 quindrelo-updater\n");
        if (!runProgram(folder))
            QSKIP("the program is not built");
        QCOMPARE(readFile(folder.filePath("quindrelo-cli")), QByteArray("previous"));
        QVERIFY(!QFileInfo::exists(folder.filePath("quindrelo-updater")));
        QVERIFY(!QFileInfo::exists(folder.filePath("quindrelo-cli.update-old")));
        QVERIFY(!QFileInfo::exists(folder.filePath(".quindrelo-update.journal")));
        const QString unsealed = folder.filePath("check.mdb");
        QCOMPARE(int(unsealRecognised(folder.filePath("series.dll"), unsealed, SeriesPassPhrase, true).kind),
                 int(PlainKind::SQLite));
    }
};

QTEST_MAIN(RunTest)
#include "tst_run.moc"
