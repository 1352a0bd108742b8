/*
 * Tests the desktop notice that belongs to the fixture's window. Each slot gets a fresh one-series
 * fixture, shown before the slot and destroyed after it. execute() either takes size, display
 * time, header and text, or uses the values set on the alert beforehand. It returns the open
 * DesktopAlertWindow at once and adds it to the alert's stack. The stack centres the first open
 * notice on the window and places each further one below the last. The slots check frame, focus
 * and modality, timed and click closing, the fonts after a language change, and that notices go
 * with the window.
 */
#include "lang/LanguageDispatcher.h"
#include "ui/editors/DesktopAlert.h"
#include "ui/editors/DesktopAlertStack.h"
#include "ui/editors/DesktopAlertWindow.h"
#include "EditorsFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

// The window's desktop notice: where it appears, how long it stays, what it keeps of the
// settings it was shown with, and its fonts.
class DesktopAlertTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<EditorsFixture> m_fixture;

    DesktopAlert *alert() const { return m_fixture->alert(); }
    // The centre of the frame, title bar included, which is where a lone notice is centred.
    QPoint windowCentre() const { return m_fixture->window()->frameGeometry().center(); }

private slots:
    void init()
    {
        // One series is enough, since no slot here reads the catalogue.
        m_fixture = std::make_unique<EditorsFixture>(1);
        m_fixture->showWindow();
    }

    void cleanup()
    {
        m_fixture.reset();
    }

    void showsAFramelessNoticeAtTheWindowsCentre()
    {
        // Taken before execute, so the slot can show the notice does not take focus.
        QWidget *focused = QApplication::focusWidget();
        DesktopAlertWindow *notice = alert()->execute({300, 100}, 6000, "Géneros:", "Clique na caixa.");
        QVERIFY(notice->isVisible()); // before any event is handled: execute returns at once
        QVERIFY(notice->isWindow());
        QVERIFY(notice->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!notice->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(notice->size(), QSize(300, 100));
        QCOMPARE(notice->frameGeometry().center(), windowCentre());
        QCOMPARE(notice->content().header, "Géneros:");
        QCOMPARE(notice->content().text, "Clique na caixa.");
        QCOMPARE(QApplication::focusWidget(), focused); // the user goes on where they were
        QCOMPARE(alert()->objectName(), "JvDesktopAlert");
        QCOMPARE(alert()->stack()->objectName(), "JvDesktopAlertStack");
        QCOMPARE(m_fixture->window()->findChild<DesktopAlert *>("JvDesktopAlert"), alert());
    }

    void closesByItselfWhenItsTimeHasPassed()
    {
        QElapsedTimer clock;
        clock.start();
        // The QPointer turns null once the notice is deleted, which is how its end is observed.
        QPointer<DesktopAlertWindow> notice = alert()->execute({220, 140}, 1500, "Levels:", "text");
        QTest::qWait(300);
        QVERIFY(notice);
        if (clock.elapsed() < 1400) // on a machine too busy to wake in time, only the end is checked
            QVERIFY(notice->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!notice, 8000); // closed and gone
        // The clock starts before execute, so closing is never earlier than the 1500 ms display
        // time.
        QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(alert()->stack()->notices().isEmpty());
    }

    void aLongNoticeFadesInAndStaysOpaque()
    {
        DesktopAlertWindow *notice = alert()->execute({300, 100}, 6000, "header", "text");
        // The fade-in ends fully opaque. With 6000 ms to show, more than 4000 ms must still remain
        // when it is done.
        QTRY_COMPARE(notice->windowOpacity(), 1.0);
        QVERIFY(notice->remainingTime() > 4000);
        QVERIFY(notice->remainingTime() <= 6000);
    }

    void aClickClosesItEarly()
    {
        QPointer<DesktopAlertWindow> notice = alert()->execute({300, 100}, 6000, "header", "text");
        // (150, 50) is the centre of the 300 x 100 notice.
        QTest::mouseClick(notice, Qt::LeftButton, {}, QPoint(150, 50));
        QTRY_VERIFY(!notice);
    }

    void eachNoticeKeepsTheSettingsItWasShownWith()
    {
        alert()->setSize({300, 100});
        alert()->setDisplayTime(6000);
        alert()->setHeaderText("first");
        alert()->setMessageText("one");
        // execute() copies the alert's current settings into the notice, so changing them
        // afterwards leaves the first notice as it was.
        DesktopAlertWindow *first = alert()->execute();
        alert()->setSize({220, 140});
        alert()->setDisplayTime(10000);
        alert()->setHeaderText("second");
        DesktopAlertWindow *second = alert()->execute();
        QCOMPARE(first->size(), QSize(300, 100));
        QCOMPARE(first->content().displayTime, 6000);
        QCOMPARE(first->content().header, "first");
        QCOMPARE(second->size(), QSize(220, 140));
        QCOMPARE(second->content().displayTime, 10000);
        QCOMPARE(second->content().header, "second");
        QCOMPARE(second->content().text, "one"); // what was not set again stays
    }

    void furtherNoticesStackBelowTheOpenOnes()
    {
        DesktopAlertWindow *first = alert()->execute({300, 100}, 6000, "first", "");
        DesktopAlertWindow *second = alert()->execute({220, 140}, 6000, "second", "");
        DesktopAlertWindow *third = alert()->execute({300, 100}, 6000, "third", "");
        QCOMPARE(first->frameGeometry().center(), windowCentre());
        // QRect's bottom is inclusive, so a top of bottom + 1 + Gap leaves exactly Gap pixels
        // between the two notices.
        QCOMPARE(second->geometry().top(), first->geometry().bottom() + 1 + DesktopAlertStack::Gap);
        QCOMPARE(third->geometry().top(), second->geometry().bottom() + 1 + DesktopAlertStack::Gap);
        QCOMPARE(second->geometry().center().x(), windowCentre().x());
        QCOMPARE(alert()->stack()->notices(), QList<DesktopAlertWindow *>({first, second, third}));

        first->close();
        second->close();
        third->close();
        // Closing does not empty the stack immediately, hence the retry. Once it is empty, the
        // next notice is centred again.
        QTRY_VERIFY(alert()->stack()->notices().isEmpty());
        DesktopAlertWindow *again = alert()->execute({300, 100}, 6000, "again", "");
        QCOMPARE(again->frameGeometry().center(), windowCentre());
    }

    void linesSeparatedByCarriageReturnsAreLaidOutAsLines()
    {
        DesktopAlertWindow *notice = alert()->execute({220, 140}, 6000, "Levels:", "one\rtwo\r\nthree\nfour");
        QCOMPARE(notice->content().text, "one\rtwo\r\nthree\nfour");
        // content keeps the text as given, while displayedText turns each of \r, \r\n and \n into
        // one line break.
        QCOMPARE(notice->displayedText(), "one\ntwo\nthree\nfour");
    }

    void theLanguageTablesSetTheTextFace()
    {
        // Before translate, the alert has 12-pixel Segoe UI text and a 13-pixel bold header.
        QCOMPARE(alert()->font().pixelSize(), 12);
        QCOMPARE(alert()->headerFont().pixelSize(), 13);
        QVERIFY(alert()->headerFont().bold());
        QVERIFY(alert()->font().families().startsWith("Segoe UI"));
        m_fixture->translate();
        // translate() must find a taker for every row that names the alert.
        QCOMPARE(m_fixture->unappliedRowsOf({"JvDesktopAlert"}), QStringList());
        m_fixture->setLanguage(LanguageDispatcher::English);
        QVERIFY(alert()->font().families().startsWith("Tahoma"));
        QCOMPARE(alert()->font().pixelSize(), 12);
        QVERIFY(alert()->headerFont().families().startsWith("Segoe UI")); // the header keeps its face
        DesktopAlertWindow *notice = alert()->execute({300, 100}, 6000, "Genres:", "text");
        // A notice takes the text face that the alert has at execute time.
        QVERIFY(notice->content().textFont.families().startsWith("Tahoma"));
        m_fixture->setLanguage(LanguageDispatcher::German); // no face in German: the last one stays
        QVERIFY(alert()->font().families().startsWith("Tahoma"));
        m_fixture->setLanguage(LanguageDispatcher::Portuguese);
        QVERIFY(alert()->font().families().startsWith("Segoe UI"));
    }

    void closingTheWindowTakesItsNoticesAlong()
    {
        QPointer<DesktopAlertWindow> notice = alert()->execute({300, 100}, 6000, "header", "text");
        // The notice must already be gone when the fixture's destruction returns, without running
        // the event loop.
        m_fixture.reset();
        QVERIFY(!notice);
    }
};

QTEST_MAIN(DesktopAlertTest)
#include "tst_desktopalert.moc"
