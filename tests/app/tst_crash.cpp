/*
 * Starts the crash child program as a real process, kills it with SIGKILL at chosen points, and
 * checks what the next start finds. The kill-point tests hand the whole trial to crashtrial::run
 * and read its Result. The locking tests start a holding child through startHolding, then run
 * Startup::prepare inside this test process against the same folder. The holder must have reported
 * "holding" before that, so the folder is already held when the second start looks.
 */
#include "app/Startup.h"
#include "app/uSettings.h"
#include "CrashTrial.h"
#include "TestSupport.h"
#include "WorkFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <thread>

using namespace uSettings;

// Real processes killed with SIGKILL: the next start shows every change they had posted.
// (Many kill points in a loop: bench/scripts/crash-loop.sh.)
class CrashTest : public QObject
{
    Q_OBJECT

    static QString child() { return QStringLiteral(QUINDRELO_CRASH_CHILD); }

    // A child that holds a run open on the folder until it is killed.
    static bool startHolding(QProcess &process, const QString &folder)
    {
        // The child runs with the offscreen platform, so it needs no display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        // The child runs on the folder and posts two changes, which appear later as "held change
        // 1" and "held change 2", before it holds the run open.
        process.start(child(), {"run", folder, "2", "held", "--hold"});
        // Each read waits up to 30 seconds. The loop returns true at the first output that
        // contains "holding", and false once the child stops writing or exits without it.
        while (process.waitForReadyRead(30000)) {
            if (process.readAll().contains("holding"))
                return true;
        }
        return false;
    }

private slots:
    void killedAfterAPost()
    {
        TemporaryProgramFolder folder(30, 4);
        // The kill comes right after the fourth post, so besides the trial's own verdict the
        // posted count must be exactly four.
        const crashtrial::Result result =
            crashtrial::run(child(), folder.path(), 6, crashtrial::KillPoint::parse("after-post:4"), "after-post");
        QVERIFY2(result.passed(), qPrintable(result.summary()));
        QVERIFY(result.killedAsPlanned);
        QCOMPARE(result.posted, 4);
    }

    void killedInTheMiddleOfASeal()
    {
        // The kill may come too late if the seal is very quick; a few tries make it land.
        TemporaryProgramFolder folder(30, 8);
        bool landed = false;
        // The loop stops at the first attempt whose kill landed. Every attempt, landed or not,
        // must still pass and count three posts, and each has its own label: seal-1, seal-2,
        // seal-3.
        for (int attempt = 1; attempt <= 3 && !landed; ++attempt) {
            const crashtrial::Result result = crashtrial::run(child(), folder.path(), 3,
                                                              crashtrial::KillPoint::parse("during-seal:series"),
                                                              QStringLiteral("seal-%1").arg(attempt));
            QVERIFY2(result.passed(), qPrintable(result.summary()));
            QCOMPARE(result.posted, 3);
            landed = result.killedAsPlanned;
        }
        QVERIFY(landed);
    }

    void aSecondStartWaitsForNoOneAndLeavesTheRunningOneAlone()
    {
        TemporaryProgramFolder folder(3);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QProcess holder;
        QVERIFY(startHolding(holder, folder.path()));
        // The working series file as the running child left it, to show that the refused start
        // does not touch it.
        const QByteArray running = readFile(paths.SeriesMdbPath);

        RecordingNotifier notifier;
        // Run inside this process, the second start finds the folder held and returns
        // AlreadyRunning with exactly one notice.
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::optional<int>(Startup::AlreadyRunning));
        QCOMPARE(notifier.notices.size(), 1);
        QCOMPARE(notifier.notices[0].names, QStringList({"AlreadyRunning"}));
        QCOMPARE(notifier.notices[0].text, "Quindrelo is already running from this folder.\rThis program will close.");
        QCOMPARE(readFile(paths.SeriesMdbPath), running);

        // Killed, the first run leaves no lock behind: the kernel let go of it.
        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished());
        RecordingNotifier next;
        Startup startup(folder.path(), next);
        // A nullopt result means the start goes on to open the catalogue.
        QCOMPARE(startup.prepare({}), std::nullopt);
        // The three series the folder started with come first, and after them only the two changes
        // the killed child had posted.
        QCOMPARE(seriesNames(paths.SeriesMdbPath).mid(3), QStringList({"held change 1", "held change 2"}));
        // Three starting series plus the two held changes give five in the sealed file.
        QCOMPARE(sealedSeriesNames(paths.SeriesDllPath, folder.path()).size(), 5);
    }

    void thePidSwitchWaitsFirstThenTheFolderIsTaken()
    {
        // The updater's restart: it names the old run, which still holds the folder.
        TemporaryProgramFolder folder(3);
        QProcess holder;
        QVERIFY(startHolding(holder, folder.path()));
        const qint64 pid = holder.processId();
        // The killer thread waits 400 ms, so prepare is already waiting on the pid when the holder
        // dies.
        std::thread ender([pid] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            ::kill(pid_t(pid), SIGKILL);
        });
        QElapsedTimer timer;
        timer.start();
        RecordingNotifier notifier;
        // The -pid argument names the holder's process. prepare waits until that process is gone,
        // then takes the folder and returns nullopt.
        const std::optional<int> exitCode = Startup(folder.path(), notifier).prepare({"-pid", QString::number(pid)});
        const qint64 waited = timer.elapsed();
        ender.join();
        holder.waitForFinished();
        QCOMPARE(exitCode, std::nullopt);
        // The timer starts after the thread does, so the measured wait can fall a little short of
        // 400 ms. 350 allows for that and still proves that prepare waited.
        QVERIFY2(waited >= 350, qPrintable(QString::number(waited)));
    }
};

QTEST_GUILESS_MAIN(CrashTest)
#include "tst_crash.moc"
