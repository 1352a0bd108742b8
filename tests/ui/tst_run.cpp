#include "app/Startup.h"
#include "app/uSettings.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "ui/MainWindow.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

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

    void theProgramEndsItsRunWhenAskedToTerminate()
    {
        const QString program = QStringLiteral(QUINDRELO_PROGRAM_DIR "/quindrelo");
        if (!QFileInfo(program).isExecutable())
            QSKIP("the program is not built");
        TemporaryProgramFolder folder(3);
        QVERIFY(QFile::copy(program, folder.filePath("quindrelo")));
        QFile::setPermissions(folder.filePath("quindrelo"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        // The settings are there, so no warning box waits for an answer.
        writeFile(folder.filePath("settings.plain"), "[General]\nLang=1\n");
        CryptFile(folder.filePath("settings.plain"), paths.SettingsIniPath, SettingsPassPhrase, true);
        QFile::remove(folder.filePath("settings.plain"));

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        run.setProcessEnvironment(environment);
        run.start(folder.filePath("quindrelo"), {});
        QVERIFY(run.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(paths.SeriesMdbPath), 10000);
        QTest::qWait(500); // let the window come up
        ::kill(run.processId(), SIGTERM);
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY(!QFileInfo::exists(paths.WorkFolder));
        const QString unsealed = folder.filePath("check.mdb");
        QCOMPARE(int(unsealRecognised(paths.SeriesDllPath, unsealed, SeriesPassPhrase, true).kind), int(PlainKind::SQLite));
    }
};

QTEST_MAIN(RunTest)
#include "tst_run.moc"
