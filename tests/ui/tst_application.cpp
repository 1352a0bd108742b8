/*
 * Tests that an exception thrown from an event handler or a timer is caught at one boundary,
 * turned into a single error notice, and does not stop later events from arriving.
 * ErrorBoundary::run is checked directly against four kinds of throw. The same data rows then
 * drive a handler that throws while QCoreApplication::sendEvent delivers its event. init installs
 * a RecordingNotifier on the Application before each test and cleanup removes it, so notices never
 * carry over from one test to the next.
 */
#include "app/ErrorBoundary.h"
#include "app/UserError.h"
#include "lang/LanguageTables.h"
#include "ui/Application.h"
#include "TestSupport.h"

#include <QEvent>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace {

// Throws what it is given from its event handler, as a faulty handler would.
class ThrowingObject : public QObject
{
public:
    explicit ThrowingObject(std::function<void()> fault)
        : m_fault(std::move(fault))
    {
    }

    // Only QEvent::User runs the fault, so construction and every other event pass through
    // untouched.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            m_fault();
        return QObject::event(event);
    }

private:
    std::function<void()> m_fault;
};

} // namespace

// The one exception boundary: any exception stops there and is reported with its text.
class ApplicationTest : public QObject
{
    Q_OBJECT

    RecordingNotifier m_notifier;

    // Shared by both data-driven tests through their _data slots; each row pairs a throw with the
    // text the boundary is expected to give back.
    static void faults_data()
    {
        QTest::addColumn<std::function<void()>>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("program error") << std::function<void()>([] { throw UserError(QStringLiteral("Não foi possível gravar.")); })
                                       << QStringLiteral("Não foi possível gravar.");
        // A named text is worded in the reader's language (Portuguese until a start reads another),
        // not in the English of what().
        QTest::newRow("named program error") << std::function<void()>([] { throw UserError(ProgramText("UnexpectedError")); })
                                             << QStringLiteral("Ocorreu um erro inesperado.");
        QTest::newRow("standard exception") << std::function<void()>([] { throw std::out_of_range("index 7 out of range"); })
                                            << QStringLiteral("index 7 out of range");
        // An int carries no text, so the expected optional holds an empty QString rather than
        // nullopt, which keeps "something was thrown" apart from "nothing was thrown".
        QTest::newRow("anything else") << std::function<void()>([] { throw 42; }) << QString();
    }

private slots:
    // As the program gives its tables at its start.
    void initTestCase() { ProgramText::setTexts(&LanguageTables::programMessage); }

    void init()
    {
        m_notifier.notices.clear();
        static_cast<Application *>(qApp)->setNotifier(&m_notifier);
    }

    void cleanup() { static_cast<Application *>(qApp)->setNotifier(nullptr); }

    void theBoundaryStopsEveryExceptionWithItsText()
    {
        QFETCH(std::function<void()>, fault);
        QFETCH(QString, text);
        // The second check shows that run returns nullopt when the callable finishes without
        // throwing.
        QCOMPARE(ErrorBoundary::run(fault), std::optional<QString>(text));
        QCOMPARE(ErrorBoundary::run([] {}), std::nullopt);
    }

    void anEventHandlerThatThrowsIsReportedAndTheProgramGoesOn()
    {
        QFETCH(std::function<void()>, fault);
        QFETCH(QString, text);
        ThrowingObject object(fault);
        QEvent event(QEvent::User);
        // The test expects sendEvent to report the event as not handled once the handler has
        // thrown.
        QVERIFY(!QCoreApplication::sendEvent(&object, &event));
        QCOMPARE(m_notifier.notices.size(), 1);
        QCOMPARE(m_notifier.notices[0].icon, UserNotifier::Icon::Error);
        // The caption is the display name that main sets before the tests run.
        QCOMPARE(m_notifier.notices[0].caption, QStringLiteral("Quindrelo"));
        QCOMPARE(m_notifier.notices[0].text, text);
        // Events after it are delivered as usual.
        ThrowingObject quiet([] {});
        QCoreApplication::sendEvent(&quiet, &event);
        QCOMPARE(m_notifier.notices.size(), 1);
    }
    void anEventHandlerThatThrowsIsReportedAndTheProgramGoesOn_data() { faults_data(); }
    void theBoundaryStopsEveryExceptionWithItsText_data() { faults_data(); }

    void aTimerThatThrowsIsReported()
    {
        bool later = false;
        // The second timer's flag can only become true if the event loop keeps running after the
        // first timer throws; QTRY_VERIFY spins that loop until it does.
        QTimer::singleShot(0, qApp, [] { throw std::runtime_error("timer fault"); });
        QTimer::singleShot(0, qApp, [&later] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(m_notifier.notices.size(), 1);
        QCOMPARE(m_notifier.notices[0].text, QStringLiteral("timer fault"));
    }
};

int main(int argc, char *argv[])
{
    // The Application must exist before qExec runs, because init and cleanup cast qApp to
    // Application.
    Application application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quindrelo"));
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
