/*
 * Checks how PidSwitch::parse finds a pid switch among command-line arguments, how processId
 * accepts only integer values, and how platform::waitForProcessExit behaves against real child
 * processes started with QProcess. The parse cases are rows of a data table, each run through
 * parsesEveryForm. The wait cases cover a process that ends on its own, a SIGTERM sent from
 * another thread while the wait watches the TerminationRequests wake descriptor, and a process
 * that has already ended or an id of -1.
 */
#include "app/PidSwitch.h"
#include "platform/ProcessWait.h"
#include "platform/TerminationRequests.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <thread>
#include <unistd.h>

class PidSwitchTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the arguments, whether a switch must be found and the value expected; an
    // empty value is what parse must give when nothing follows the switch, or when the next
    // argument starts with a dash.
    void parsesEveryForm_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");
        QTest::newRow("colon") << QStringList{"-pid:4711"} << true << "4711";
        QTest::newRow("appended") << QStringList{"-pid4711"} << true << "4711";
        QTest::newRow("slash upper case") << QStringList{"/PID:4711"} << true << "4711";
        QTest::newRow("slash, next argument") << QStringList{"/PID", "4711"} << true << "4711";
        QTest::newRow("next argument") << QStringList{"-pid", "4711"} << true << "4711";
        QTest::newRow("followed by a switch") << QStringList{"-pid", "-x"} << true << "";
        QTest::newRow("last argument") << QStringList{"-pid"} << true << "";
        QTest::newRow("after other arguments") << QStringList{"file", "-v", "-Pid:12"} << true << "12";
        QTest::newRow("first switch wins") << QStringList{"-pid:1", "-pid:2"} << true << "1";
        QTest::newRow("not a switch") << QStringList{"pid:4711"} << false << "";
        QTest::newRow("absent") << QStringList{"-x", "4711"} << false << "";
        // The name is matched as a prefix, so the rest of a longer word such as -pidfile becomes
        // the value.
        QTest::newRow("longer name") << QStringList{"-pidfile"} << true << "file";
    }

    void parsesEveryForm()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, present);
        QFETCH(QString, value);
        const PidSwitch parsed = PidSwitch::parse(arguments);
        QCOMPARE(parsed.present, present);
        QCOMPARE(parsed.value, value);
    }

    void onlyIntegersAreProcessNumbers()
    {
        // Builds a switch that is present with the given text, so only processId's conversion is
        // tested.
        const auto processId = [](const QString &value) { return PidSwitch{true, value}.processId(); };
        QCOMPARE(processId("4711"), std::optional<qint64>(4711));
        // Empty text, a word and digits followed by letters must all give no process id.
        QVERIFY(!processId(""));
        QVERIFY(!processId("file"));
        QVERIFY(!processId("12ab"));
    }

    void waitsUntilTheProcessHasEnded()
    {
        QProcess child;
        // A 0.4 second sleep keeps the test short while the child is still running when the wait
        // begins.
        child.start("sleep", {"0.4"});
        QVERIFY(child.waitForStarted());
        // Reap the child from another thread of control is not possible here: the wait sees it
        // end as a zombie, which pidfd reports as ended too.
        platform::waitForProcessExit(child.processId());
        // Passes either when QProcess now sees the end or when it already records the child as not
        // running.
        QVERIFY(child.waitForFinished(0) || child.state() == QProcess::NotRunning);
    }

    // SIGTERM, SIGINT or SIGHUP while the start waits for another process (-pid 1, the user's
    // shell) ends the wait: the request must not be held back until that process ends.
    void aTerminationRequestEndsTheWait()
    {
        QProcess child;
        child.start("sleep", {"60"});
        QVERIFY(child.waitForStarted());
        // Constructed before the signal is sent, so that the SIGTERM is recorded; wasRequested and
        // the requested signal are checked below.
        TerminationRequests requests;
        // The 200 ms delay lets the wait begin before the signal arrives.
        std::thread signaller([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(::getpid(), SIGTERM);
        });
        const bool ended = platform::waitForProcessExit(child.processId(), TerminationRequests::wakeDescriptor());
        signaller.join();
        // The wait returns false because it was woken, not because the 60 second child ended,
        // which is still running.
        QVERIFY(!ended);
        QVERIFY(TerminationRequests::wasRequested());
        QCOMPARE(child.state(), QProcess::Running);
        // The request still reaches the event loop once one runs.
        QSignalSpy spy(&requests, &TerminationRequests::requested);
        QVERIFY(spy.wait(5000));
        // Kills and reaps the child so that no sleep process outlives the test.
        child.kill();
        child.waitForFinished();
    }

    void aProcessThatIsGoneNeedsNoWait()
    {
        QProcess child;
        child.start("true");
        QVERIFY(child.waitForFinished());
        QElapsedTimer clock;
        clock.start();
        // Both a reaped child's id and -1 must return at once; the 5 second bound only catches a
        // wait that hangs.
        platform::waitForProcessExit(child.processId());
        platform::waitForProcessExit(-1);
        QVERIFY(clock.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(PidSwitchTest)
#include "tst_pidswitch.moc"
