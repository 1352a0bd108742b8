/*
 * Builds a main window with a StatusBar, a StringHolder of its messages and a Translator for its
 * rows, all driven by one LanguageDispatcher, then checks the bar from outside. Tests set a
 * language or a change state, read panel texts and rectangles, and render the bar to an image
 * whose per-panel pixel counts show colours and placement. Others send status-tip events, move the
 * mouse and open menus to see hints reach panel zero, check the grip's cursor, and count the
 * paints driven by the bar's one-second timer. init builds the window afresh for each test and
 * cleanup deletes it together with the dispatcher.
 */
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/StringHolder.h"
#include "ui/widgets/StatusBar.h"
#include "StatusBarPixels.h"
#include "TableRows.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTimer>
#include <QtTest>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // Incremented once for each paint event the filter sees.
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes every event, paints included, on to the watched widget, so
        // counting never changes what is drawn.
        return false;
    }
};

} // namespace

// The status bar on a window with the program's own tables, as the main window composes it.
class JvStatusBarTest : public QObject
{
    Q_OBJECT

    LanguageDispatcher *m_dispatcher = nullptr;
    QMainWindow *m_window = nullptr;
    StatusBar *m_bar = nullptr;
    // Parented to the window, so deleting the window in cleanup removes it.
    StringHolder *m_messages = nullptr;
    Translator *m_translator = nullptr;

private slots:
    void init()
    {
        m_dispatcher = new LanguageDispatcher;
        m_window = new QMainWindow;
        m_window->setObjectName(QStringLiteral("TdlgMainMenu"));
        // 1008 pixels wide, more than the 940 that the seven panel widths add up to.
        m_window->resize(1008, 200);
        m_bar = new StatusBar;
        m_window->setStatusBar(m_bar);
        // Supplies the change panel's texts: entry 0 is the unsaved message and entry 1 the saved
        // one, as aLanguageChangeKeepsTheChangeState reads them.
        m_messages = new StringHolder(LanguageTables::mainWindow(), QStringLiteral("JvStrHolder.Strings"), m_dispatcher, m_window);
        m_bar->setMessages(m_messages);
        m_translator = new Translator(m_window, mainWindowRowsOf({QStringLiteral("JvStatusBar")}), m_dispatcher);
        // Every JvStatusBar row of the main window table must be applied at the starting language.
        QCOMPARE(m_translator->unappliedRows(), QStringList());
        m_window->show();
        // Shown and exposed so the bar has its laid-out size before heights, widths and rectangles
        // are checked.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        // The bar and the messages go with the window; the dispatcher is deleted after them.
        delete m_window;
        delete m_dispatcher;
    }

    void panelsHaveTheirWidthsAndTheBarItsHeight()
    {
        QCOMPARE(m_bar->height(), 22);
        QCOMPARE(m_bar->width(), 1008);
        const QList<int> widths{180, 30, 270, 270, 70, 70, 50};
        int left = 0;
        for (int panel = 0; panel < StatusBar::PanelCount; ++panel) {
            QCOMPARE(m_bar->panelWidth(panel), widths.at(panel));
            const QRect rect = m_bar->panelRect(panel);
            // left is the running sum of earlier widths, so panel 2's rectangle must lie within
            // pixels 210 to 479.
            QVERIFY2(rect.left() >= left && rect.right() < left + widths.at(panel), qPrintable(QString::number(panel)));
            QVERIFY(rect.top() >= 0 && rect.bottom() < 22);
            left += widths.at(panel);
        }
        // Indices outside 0..6 give an empty rectangle rather than a neighbouring panel's.
        QVERIFY(m_bar->panelRect(7).isEmpty());
        QVERIFY(m_bar->panelRect(-1).isEmpty());
    }

    void changeStateShowsItsTextAndColours_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<QString>("text");
        QTest::newRow("Portuguese, unsaved") << LanguageDispatcher::Portuguese << true << "Há alterações NÃO guardadas";
        QTest::newRow("Portuguese, saved") << LanguageDispatcher::Portuguese << false << "Não há alterações por guardar";
        QTest::newRow("English, unsaved") << LanguageDispatcher::English << true << "There are UNSAVED changes";
        QTest::newRow("English, saved") << LanguageDispatcher::English << false << "There are no unsaved changes";
    }

    void changeStateShowsItsTextAndColours()
    {
        QFETCH(int, language);
        QFETCH(bool, unsaved);
        QFETCH(QString, text);
        m_dispatcher->setActiveLanguage(language);
        // The state is read back and also decides which message the panel shows in the active
        // language.
        m_bar->setChangeState(unsaved);
        QCOMPARE(m_bar->changeState(), unsaved);
        QCOMPARE(m_bar->panelText(StatusBar::ChangePanel), text);

        const QImage image = renderBar(*m_bar);
        const PanelPixels change = PanelPixels::of(*m_bar, image, StatusBar::ChangePanel);
        const PanelPixels emblem = PanelPixels::of(*m_bar, image, StatusBar::EmblemPanel);
        if (unsaved) {
            // Red text on a panel filled with light grey, and the red emblem.
            QVERIFY2(change.red > 20, qPrintable(QString::number(change.red)));
            QCOMPARE(change.background, 0);
            QCOMPARE(change.dark, 0);
            QVERIFY(change.panelGrey > change.total / 2);
            QVERIFY2(emblem.red > 10, qPrintable(QString::number(emblem.red)));
        } else {
            // Black text on a light-grey band as wide as the text; the rest of the panel is the
            // bar's own colour. The emblem is grey.
            QCOMPARE(change.red, 0);
            QVERIFY2(change.dark > 20, qPrintable(QString::number(change.dark)));
            QVERIFY(change.panelGrey > 0);
            // In the saved state the grey band covers only the text, so more than a quarter of the
            // panel shows the bar's own colour.
            QVERIFY(change.background > change.total / 4);
            QCOMPARE(emblem.red, 0);
            QVERIFY(emblem.dark + emblem.background < emblem.total);
        }
        // The text is centred on the panel.
        const QRect rect = m_bar->panelRect(StatusBar::ChangePanel);
        // first starts at the right edge and last at the left, so unless some pixel on row 12
        // qualifies they stay crossed and the check below fails.
        int first = rect.right(), last = rect.left();
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb pixel = image.pixel(x, 12);
            // A pixel counts as text if it is strongly red with little green, or otherwise if its
            // red channel is under 90, which takes in black text.
            if (qRed(pixel) > 190 && qGreen(pixel) < 90 ? true : qRed(pixel) < 90) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        QVERIFY(first < last);
        // The midpoint of the text's extent must be within 4 pixels of the panel centre.
        QVERIFY2(std::abs((first + last) / 2 - rect.center().x()) <= 4, qPrintable(QStringLiteral("%1..%2").arg(first).arg(last)));
    }

    void lockKeysShowOffWithoutAnX11Display()
    {
        // Only platforms other than xcb are covered; there readsKeyLocks must be false and both
        // locks off.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QSKIP("this checks the platforms without an X11 display");
        QVERIFY(!m_bar->readsKeyLocks());
        QCOMPARE(m_bar->keyLocks().numLock, false);
        QCOMPARE(m_bar->keyLocks().capsLock, false);
        QCOMPARE(m_bar->panelText(StatusBar::NumLockPanel), QStringLiteral("NUM"));
        QCOMPARE(m_bar->panelText(StatusBar::CapsLockPanel), QStringLiteral("CAPS"));
        const QImage image = renderBar(*m_bar);
        for (const int panel : {int(StatusBar::NumLockPanel), int(StatusBar::CapsLockPanel)}) {
            const PanelPixels pixels = PanelPixels::of(*m_bar, image, panel);
            QCOMPARE(pixels.red, 0);
            QVERIFY(pixels.dark > 10);
            QVERIFY(pixels.panelGrey > 0);
            // Off is drawn as dark text with some grey on a panel that is mostly background, and
            // without red.
            QVERIFY(pixels.background > pixels.total / 2);
        }
    }

    // Over the grip the pointer offers to resize a window that can change its size; a window of
    // fixed size, or a maximised one, has a grip that is only a picture.
    void theGripOffersToResizeAWindowThatCanChangeItsSize()
    {
        QVERIFY(m_bar->rect().contains(m_bar->gripRect()));
        // The grip sits against the bar's right edge.
        QCOMPARE(m_bar->gripRect().right(), m_bar->width() - 1);
        // Moves the mouse, processes events so the bar can update its cursor, and reads the shape
        // back.
        const auto cursorOver = [this](QPoint place) {
            QTest::mouseMove(m_bar, place);
            QCoreApplication::processEvents();
            return m_bar->cursor().shape();
        };
        QCOMPARE(cursorOver(m_bar->gripRect().center()), Qt::SizeFDiagCursor);
        QCOMPARE(cursorOver(m_bar->panelRect(StatusBar::ChangePanel).center()), Qt::ArrowCursor);
        // Equal minimum and maximum sizes fix the window, so the grip must stop offering a resize.
        m_window->setFixedSize(m_window->size());
        QCOMPARE(cursorOver(m_bar->gripRect().center()), Qt::ArrowCursor);
        // The size limits are lifted before maximising, so the last check depends on the maximised
        // state alone.
        m_window->setMinimumSize(0, 0);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_window->showMaximized();
        QTRY_VERIFY(m_window->isMaximized());
        // The point is one pixel off the earlier one, so the mouse moves to a new position in the
        // maximised bar.
        QCOMPARE(cursorOver(m_bar->gripRect().center() + QPoint(1, 0)), Qt::ArrowCursor);
    }

    void theLastPanelStaysBlank()
    {
        // Every pixel of the blank panel must be background in either change state and with a hint
        // showing.
        for (const bool unsaved : {false, true}) {
            m_bar->setChangeState(unsaved);
            m_bar->setHint(QStringLiteral("a hint"));
            const PanelPixels blank = PanelPixels::of(*m_bar, renderBar(*m_bar), StatusBar::BlankPanel);
            QCOMPARE(blank.background, blank.total);
        }
        QCOMPARE(m_bar->panelText(StatusBar::BlankPanel), QString());
    }

    void theTranslatorSetsTheNoticeAndTheFont_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("family");
        QTest::newRow("Portuguese") << LanguageDispatcher::Portuguese << "Segoe UI";
        QTest::newRow("English") << LanguageDispatcher::English << "Tahoma";
        // No face in the German cell: the font stays as English left it.
        QTest::newRow("German after English") << LanguageDispatcher::German << "Tahoma";
    }

    void theTranslatorSetsTheNoticeAndTheFont()
    {
        QFETCH(int, language);
        QFETCH(QString, family);
        // The German cell gives no face, so English is applied first to leave a known family
        // behind; the other rows set their own face directly.
        if (language == LanguageDispatcher::German)
            m_dispatcher->setActiveLanguage(LanguageDispatcher::English);
        m_dispatcher->setActiveLanguage(language);
        QCOMPARE(m_bar->panelText(StatusBar::CopyrightPanel), QStringLiteral("Copyright © Quindrelo"));
        QCOMPARE(m_bar->font().families().value(0), family);
        QCOMPARE(m_translator->unappliedRows(), QStringList());
        const PanelPixels notice = PanelPixels::of(*m_bar, renderBar(*m_bar), StatusBar::CopyrightPanel);
        // The notice must also be drawn in dark pixels.
        QVERIFY(notice.dark > 20);
    }

    void onlyTextPanelsTakeATextRow_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<bool>("taken");
        // Indices follow the panel order: hint, emblem, change text, notice, num, caps, blank,
        // then one past the end.
        QTest::newRow("hint") << 0 << true;
        QTest::newRow("emblem") << 1 << false;
        QTest::newRow("change text") << 2 << false;
        QTest::newRow("notice") << 3 << true;
        QTest::newRow("num") << 4 << true;
        QTest::newRow("caps") << 5 << true;
        QTest::newRow("blank") << 6 << false;
        QTest::newRow("no such panel") << 7 << false;
    }

    void onlyTextPanelsTakeATextRow()
    {
        QFETCH(int, panel);
        QFETCH(bool, taken);
        const QString property = QStringLiteral("Panels[%1].Text").arg(panel);
        // applyTranslation reports whether the bar took the row, and a taken row must show as that
        // panel's text; Font.Name is never taken by the bar.
        QCOMPARE(m_bar->applyTranslation(property, QStringLiteral("Texto")), taken);
        QCOMPARE(m_bar->panelText(panel) == QLatin1String("Texto"), taken);
        QVERIFY(!m_bar->applyTranslation(QStringLiteral("Font.Name"), QStringLiteral("Tahoma")));
    }

    // A text stored in one language would read as "no unsaved changes" in the next; the bar keeps
    // the state, not the text, so the emblem and the text agree in every language.
    void aLanguageChangeKeepsTheChangeState()
    {
        m_bar->setChangeState(true);
        m_dispatcher->setActiveLanguage(LanguageDispatcher::French);
        // After the switch the panel shows French's unsaved message and stays red, because the bar
        // keeps the state and looks the text up again.
        QCOMPARE(m_bar->panelText(StatusBar::ChangePanel), m_messages->at(0, LanguageDispatcher::French));
        QVERIFY(PanelPixels::of(*m_bar, renderBar(*m_bar), StatusBar::ChangePanel).red > 20);
        m_bar->setChangeState(false);
        QCOMPARE(m_bar->panelText(StatusBar::ChangePanel), m_messages->at(1, LanguageDispatcher::French));
    }

    void panelZeroShowsTheLongPartOfAHint_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shown");
        // The part after '|' is shown; with no '|' the whole hint is; a hint ending in '|' shows
        // nothing.
        QTest::newRow("short and long") << "nova|nova série" << "nova série";
        QTest::newRow("long only") << "|mais ou menos satisfeito" << "mais ou menos satisfeito";
        QTest::newRow("empty long part") << "ano de lançamento da 1ª. temporada|" << "";
        QTest::newRow("no separator") << "guardar as alterações" << "guardar as alterações";
        QTest::newRow("empty") << "" << "";
    }

    void panelZeroShowsTheLongPartOfAHint()
    {
        QFETCH(QString, hint);
        QFETCH(QString, shown);
        // A message set first means the empty rows prove the panel is cleared, not merely left
        // empty.
        m_bar->showMessage(QStringLiteral("something before"));
        m_bar->showMessage(hint);
        QCOMPARE(m_bar->panelText(StatusBar::HintPanel), shown);
    }

    void statusTipsOfWidgetsReachPanelZero()
    {
        auto *central = new QWidget;
        m_window->setCentralWidget(central);
        auto *button = new QPushButton(QStringLiteral("Novo"), central);
        button->setStatusTip(QStringLiteral("nova série"));
        auto *plain = new QPushButton(QStringLiteral("Ano"), central);
        plain->move(0, 40);
        central->show();

        QStatusTipEvent tip(button->statusTip());
        // The event travels from the button up to the window, which passes the tip to the bar.
        QApplication::sendEvent(button, &tip);
        QCOMPARE(m_bar->panelText(StatusBar::HintPanel), QStringLiteral("nova série"));
        const PanelPixels hint = PanelPixels::of(*m_bar, renderBar(*m_bar), StatusBar::HintPanel);
        QVERIFY(hint.dark > 20);

        // The pointer leaves for a widget without a hint: the panel empties.
        QTest::mouseMove(button);
        // Hovering the button keeps its own tip; moving to plain, which has no status tip, must
        // empty the panel.
        QTRY_COMPARE(m_bar->panelText(StatusBar::HintPanel), QStringLiteral("nova série"));
        QTest::mouseMove(plain);
        QTRY_COMPARE(m_bar->panelText(StatusBar::HintPanel), QString());
    }

    void theHighlightedMenuEntryReachesPanelZero()
    {
        QMenu *file = m_window->menuBar()->addMenu(QStringLiteral("Ficheiro"));
        QAction *save = file->addAction(QStringLiteral("Guardar"));
        save->setStatusTip(QStringLiteral("guardar as alterações"));
        QAction *exit = file->addAction(QStringLiteral("Fechar"));
        m_window->menuBar()->show();
        // Opened from the menu bar, as the user opens it: its hints go to the window.
        m_window->menuBar()->setActiveAction(file->menuAction());
        QVERIFY(QTest::qWaitForWindowExposed(file));
        file->setActiveAction(save);
        QTRY_COMPARE(m_bar->panelText(StatusBar::HintPanel), QStringLiteral("guardar as alterações"));
        file->setActiveAction(exit);
        // exit has no status tip, so highlighting it empties panel zero.
        QTRY_COMPARE(m_bar->panelText(StatusBar::HintPanel), QString());
        file->close();
    }

    void theBarRepaintsItselfEverySecond()
    {
        // The bar's own timer is found by its object name; it must be running at 1000 ms.
        auto *timer = m_bar->findChild<QTimer *>(QStringLiteral("TimerStatus"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 1000);
        QVERIFY(timer->isActive());
        // A short wait lets paints pending from showing the window pass before counting begins.
        QTest::qWait(50);
        PaintCounter counter;
        m_bar->installEventFilter(&counter);
        // Two paints, each within 1.5 seconds, show that the timer keeps repainting rather than
        // painting once.
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= 1, 1500);
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= 2, 1500);
        m_bar->removeEventFilter(&counter);
    }
};

QTEST_MAIN(JvStatusBarTest)
#include "tst_statusbar.moc"
