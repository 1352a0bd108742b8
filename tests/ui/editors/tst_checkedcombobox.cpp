/*
 * Tests the drop-down check list through its text helpers and through a live widget in a shown 400
 * x 300 window. The CheckedText functions are checked with data rows. withName appends a name only
 * when no whole comma-separated part equals it, comparing case-sensitively. withoutName drops one
 * exact part and one comma. Each slot gets a fresh window and list from init, filled with twenty
 * English genre names, and cleanup destroys it, so no tick carries over between slots. The widget
 * tests drive the real popup with mouse and key events, and count the changed signal to tell user
 * ticks from programmatic resets.
 */
#include "ui/editors/CheckedComboBox.h"
#include "ui/editors/CheckedText.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The order here is not alphabetical; keepsItsItemsInAlphabeticalOrder depends on that to show
// that addName sorts the names itself.
const QStringList EnglishEntries = {"Action", "Animation", "Adventure", "Biography", "Comedy", "Crime", "Sport",
                                    "Documentary", "Drama", "Fantasy", "Far West", "Science Fiction", "War", "Story",
                                    "Mystery", "Musical", "Cop", "Romance", "Thriller", "Terror"};

} // namespace

// The drop-down check list on its own: its text rules, its sorted items, and the user's ticks
// and menu commands with the real popup.
class CheckedComboBoxTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // A child of m_window, so it is destroyed with the window in cleanup and must not be touched
    // after that.
    CheckedComboBox *m_list = nullptr;

    // The position of a name in the list's own sorted order, which is also its row in the popup
    // view's model; an absent name gives -1, and so an invalid index in click().
    int indexOf(const QString &name) const { return int(m_list->names().indexOf(name)); }

    // A left click on the closed box opens the popup. A failed wait only warns, so a slot that
    // needs the popup shown checks isVisible itself.
    QAbstractItemView *openList()
    {
        QTest::mouseClick(m_list, Qt::LeftButton);
        QAbstractItemView *view = m_list->view();
        if (!QTest::qWaitForWindowExposed(view->window()))
            qWarning("the drop-down list was not exposed");
        return view;
    }

    // A click on an item of the open list, as the user makes it.
    void click(const QString &name)
    {
        // The view is read again on each call, so click() assumes the popup is already open.
        QAbstractItemView *view = m_list->view();
        const QModelIndex index = view->model()->index(indexOf(name), 0);
        QVERIFY(index.isValid());
        // Only eleven rows show at once, so the row is scrolled into the viewport first; otherwise
        // visualRect would give a point outside it.
        view->scrollTo(index);
        const QPoint centre = view->visualRect(index).center();
        // Press and release go to the viewport, where the view handles mouse input, not to the
        // combo box under it.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre);
    }

private slots:
    void init()
    {
        // The captions are set before the names and the window is exposed before any slot opens
        // the popup or the context menu.
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        m_list = new CheckedComboBox(m_window.get());
        m_list->setGeometry(20, 20, 200, 22);
        m_list->setCapSelectAll("&Select all");
        m_list->setCapDeSelectAll("&Deselect all");
        m_list->setCapInvertAll("&Invert all");
        for (const QString &name : EnglishEntries)
            m_list->addName(name);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
    }

    void appendsANameThatTheTextLacks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        // The first name goes in without a leading comma, and each later name follows a comma.
        QTest::newRow("first name") << "" << "Drama" << "Drama";
        QTest::newRow("after a comma") << "Drama" << "Crime" << "Drama,Crime";
        QTest::newRow("already a part") << "Drama,Crime" << "Drama" << "Drama,Crime";
        // The comparison is case-sensitive, so "Drama" is appended next to "drama".
        QTest::newRow("other letter case") << "drama" << "Drama" << "drama,Drama";
        // Parts are compared whole: "Azione" is a substring of "Animazione" but not a part, so it
        // is still appended.
        QTest::newRow("inside another name") << "Animazione" << "Azione" << "Animazione,Azione";
    }

    void appendsANameThatTheTextLacks()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, result);
        QCOMPARE(CheckedText::withName(text, name), result);
    }

    void removesANameAndOneComma_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::newRow("first of two") << "Drama,Crime" << "Drama" << "Crime";
        QTest::newRow("last of two") << "Drama,Crime" << "Crime" << "Drama";
        QTest::newRow("middle") << "Action,Drama,Crime" << "Drama" << "Action,Crime";
        QTest::newRow("only") << "Drama" << "Drama" << "";
        QTest::newRow("not there") << "Drama,Crime" << "War" << "Drama,Crime";
        // Only whole parts match, so removing "Azione" leaves "Animazione" intact whether it sits
        // before or after it.
        QTest::newRow("another name holds it") << "Animazione,Azione" << "Azione" << "Animazione";
        QTest::newRow("another name holds it, first") << "Azione,Animazione" << "Azione" << "Animazione";
        QTest::newRow("other letter case stays") << "drama,Drama" << "Drama" << "drama";
        // Each call drops one part and one comma, so one copy of a doubled name remains.
        QTest::newRow("one of a pair") << "Drama,Drama" << "Drama" << "Drama";
    }

    void removesANameAndOneComma()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, result);
        QCOMPARE(CheckedText::withoutName(text, name), result);
    }

    void keepsItsItemsInAlphabeticalOrder()
    {
        QCOMPARE(m_list->names(),
                 QStringList({"Action", "Adventure", "Animation", "Biography", "Comedy", "Cop", "Crime", "Documentary",
                              "Drama", "Fantasy", "Far West", "Musical", "Mystery", "Romance", "Science Fiction",
                              "Sport", "Story", "Terror", "Thriller", "War"}));
        // Case and accents aside.
        const int added = m_list->addName("Égloga");
        // addName returns the insertion index. With accents and case ignored, "Égloga" sorts as
        // "egloga", between "Drama" and "Fantasy".
        QCOMPARE(added, indexOf("Égloga"));
        QCOMPARE(added, indexOf("Drama") + 1);
        // "crónica" sorts as "cronica", after "Crime" because "o" follows "i", and before
        // "Documentary".
        m_list->addName("crónica");
        QCOMPARE(indexOf("crónica"), indexOf("Crime") + 1);
    }

    void addingOrRemovingAnItemClearsTheTicksAndTheText()
    {
        // The spy counts the four toggles below; the three resets through addName, removeItem and
        // clearItems emit nothing.
        QSignalSpy changes(m_list, &CheckedComboBox::changed);
        m_list->toggle(indexOf("Drama"));
        m_list->toggle(indexOf("War"));
        // Inserting an item drops both ticks and empties the text.
        m_list->addName("Western");
        QVERIFY(m_list->checkedNames().isEmpty());
        QCOMPARE(m_list->text(), QString());

        m_list->toggle(indexOf("Drama"));
        m_list->removeItem(indexOf("Western"));
        QVERIFY(m_list->checkedNames().isEmpty());
        QCOMPARE(m_list->text(), QString());

        m_list->toggle(indexOf("Drama"));
        m_list->clearItems();
        QCOMPARE(m_list->count(), 0);
        QCOMPARE(m_list->text(), QString());
        QCOMPARE(changes.size(), 4); // the ticks only, never the clearing
    }

    void ticksInTheOpenListInTheOrderOfTicking()
    {
        QSignalSpy changes(m_list, &CheckedComboBox::changed);
        QAbstractItemView *view = openList();
        QVERIFY(view->isVisible());

        // The text grows in the order of clicking ("Drama,Crime"), while checkedNames follows the
        // list's order ("Crime","Drama").
        click("Drama");
        click("Crime");
        QCOMPARE(m_list->text(), "Drama,Crime");
        QCOMPARE(m_list->checkedNames(), QStringList({"Crime", "Drama"}));
        click("Drama");
        QCOMPARE(m_list->text(), "Crime");
        // Unticking and ticking again moves "Drama" to the end of the text.
        click("Drama");
        QCOMPARE(m_list->text(), "Crime,Drama");
        QCOMPARE(changes.size(), 4);
        QVERIFY(view->isVisible()); // the list stays open for the next tick
    }

    void spaceTicksTheHighlightedItem()
    {
        QAbstractItemView *view = openList();
        // Only the highlighted row counts for Space, not the mouse position.
        view->setCurrentIndex(view->model()->index(indexOf("War"), 0));
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(m_list->text(), "War");
        QVERIFY(m_list->isChecked(indexOf("War")));
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(m_list->text(), QString());
        QVERIFY(view->isVisible());
    }

    void rightButtonNeitherTicksNorClosesTheList()
    {
        QAbstractItemView *view = openList();
        const QPoint centre = view->visualRect(view->model()->index(indexOf("Drama"), 0)).center();
        // Only the release of a right button is sent; it must neither tick "Drama" nor close the
        // popup.
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, centre);
        QCOMPARE(m_list->text(), QString());
        QVERIFY(view->isVisible());
    }

    void selectAllTicksEveryItemInTheListsOrder()
    {
        QSignalSpy changes(m_list, &CheckedComboBox::changed);
        // After selectAll, "War", ticked first, is no longer first in the text; the two signals
        // are this toggle and selectAll.
        m_list->toggle(indexOf("War"));
        m_list->selectAll();
        QCOMPARE(m_list->text(), CheckedText::join(m_list->names()));
        QCOMPARE(m_list->checkedNames(), m_list->names());
        QCOMPARE(changes.size(), 2);
    }

    void invertAllFlipsEveryTickAndTakesTheListsOrder()
    {
        m_list->toggle(indexOf("War"));
        m_list->toggle(indexOf("Drama"));
        m_list->toggle(indexOf("Action"));
        QCOMPARE(m_list->text(), "War,Drama,Action");
        // The spy starts after the three setup toggles, so only the two inversions are counted.
        QSignalSpy changes(m_list, &CheckedComboBox::changed);
        m_list->invertAll();
        QStringList rest = m_list->names();
        rest.removeAll("War");
        rest.removeAll("Drama");
        rest.removeAll("Action");
        // The first inversion ticks the other seventeen names, in the list's order.
        QCOMPARE(m_list->text(), CheckedText::join(rest));
        m_list->invertAll();
        QCOMPARE(m_list->text(), "Action,Drama,War"); // the list's order, not the order of ticking
        QCOMPARE(changes.size(), 2);
    }

    void deselectAllEmptiesTheText()
    {
        m_list->toggle(indexOf("War"));
        QSignalSpy changes(m_list, &CheckedComboBox::changed);
        m_list->deselectAll();
        QVERIFY(m_list->checkedNames().isEmpty());
        QCOMPARE(m_list->text(), QString());
        // One signal for the whole deselection, not one per item.
        QCOMPARE(changes.size(), 1);
    }

    void theListsContextMenuOffersTheThreeCommands()
    {
        QAbstractItemView *view = openList();
        QMenu *menu = m_list->listMenu();
        QStringList captions;
        for (const QAction *action : menu->actions())
            captions << action->text();
        QCOMPARE(captions, QStringList({"&Select all", "&Deselect all", "&Invert all"}));

        // Right-click into the open list, then the access key of "&Invert all".
        bool menuShown = false;
        // The test relies on the menu running its own event loop inside sendEvent. The zero timer
        // fires within that loop, records that the menu is visible and presses I, the access key
        // of "&Invert all". That closes the menu so sendEvent returns.
        QTimer::singleShot(0, this, [&] {
            menuShown = menu->isVisible();
            QTest::keyClick(menu, Qt::Key_I);
        });
        const QPoint centre = view->visualRect(view->model()->index(0, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, centre, view->viewport()->mapToGlobal(centre));
        QCoreApplication::sendEvent(view->viewport(), &event);
        QVERIFY(menuShown);
        // Inverting a list with nothing ticked ticks every item.
        QCOMPARE(m_list->checkedNames(), m_list->names());
        QCOMPARE(m_list->text(), CheckedText::join(m_list->names()));
        QVERIFY(view->isVisible());
    }

    void theDropDownShowsElevenLines()
    {
        QAbstractItemView *view = openList();
        QCOMPARE(m_list->maxVisibleItems(), CheckedComboBox::DropDownLines);
        const int row = view->sizeHintForRow(0);
        // A viewport between 11 and 12 row heights shows eleven whole rows. With rows of 20 pixels
        // that is 220 to 239 pixels.
        QVERIFY2(view->viewport()->height() >= 11 * row && view->viewport()->height() < 12 * row,
                 qPrintable(QString("%1 pixels for rows of %2").arg(view->viewport()->height()).arg(row)));
        // The popup is at least as wide as the widest name needs.
        QVERIFY(view->width() >= view->sizeHintForColumn(0));
    }

    void takesAStoredTextWithoutReporting()
    {
        QSignalSpy changes(m_list, &CheckedComboBox::changed);
        // Only names in the list are ticked; "Unknown" is not, yet it stays in the text.
        m_list->setCheckedText("War,Drama,Unknown");
        QCOMPARE(m_list->checkedNames(), QStringList({"Drama", "War"}));
        QCOMPARE(m_list->text(), "War,Drama,Unknown"); // as stored, order and all
        m_list->toggle(indexOf("Action"));
        // A later tick appends to the stored text as it stands, including the unknown part.
        QCOMPARE(m_list->text(), "War,Drama,Unknown,Action");
        m_list->setCheckedText(QString());
        QVERIFY(m_list->checkedNames().isEmpty());
        // The single signal is the toggle; neither setCheckedText call emits.
        QCOMPARE(changes.size(), 1);
    }

    void aTextTooLongForTheBoxIsItsToolTip()
    {
        m_list->toggle(indexOf("Drama"));
        // One short name fits the 200-pixel box, so there is no tooltip.
        QCOMPARE(m_list->toolTip(), QString());
        m_list->selectAll();
        // All twenty joined names overflow the box, so the tooltip holds the full text.
        QCOMPARE(m_list->toolTip(), m_list->text());
    }

    void theWheelDoesNotChangeAnything()
    {
        m_list->toggle(indexOf("Drama"));
        // One notch down (-120) over the closed box, with no buttons or modifiers held.
        QWheelEvent wheel(QPointF(5, 5), m_list->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_list, &wheel);
        QCOMPARE(m_list->text(), "Drama");
        // The box leaves the event unaccepted, so Qt passes it on to the parent widget.
        QVERIFY(!wheel.isAccepted());
    }
};

// Tests need a QApplication because they create widgets and popups.
QTEST_MAIN(CheckedComboBoxTest)
#include "tst_checkedcombobox.moc"
