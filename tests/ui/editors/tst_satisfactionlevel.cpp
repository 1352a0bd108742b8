/*
 * Tests the satisfaction level editor against a fixture of three series. The editor is a spin box
 * for the "classifica" field, with a picture and a level name beside it. Each test begins in init,
 * which lays out the widgets, translates, shows the window, stores the values 90, none and 25, and
 * moves to the first series. Most tests then bind the level to the series and move through the
 * rows, or step and type in the box. The bands 5..20, 21..40, 41..60, 61..80 and 81..100 give
 * levels 1 to 5, and values outside them give 0. The legend shown by the help button is read back
 * from the fixture's notice stack.
 */
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "lang/LanguageDispatcher.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/art/Art.h"
#include "ui/editors/DatasetSpinBox.h"
#include "ui/editors/DesktopAlert.h"
#include "ui/editors/DesktopAlertStack.h"
#include "ui/editors/DesktopAlertWindow.h"
#include "ui/editors/GenreSelection.h"
#include "ui/editors/HelpButton.h"
#include "ui/editors/SatisfactionLevel.h"
#include "ui/editors/SatisfactionLevels.h"
#include "EditorsFixture.h"

#include <QLabel>
#include <QTest>

namespace {

// Both sides of a pixmap comparison are brought to ARGB32, because QImage equality also compares
// formats; this way the pictures compare by their pixels, whatever format each pixmap was made in.
QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The satisfaction level over a real catalogue: the bands at every bound, what the box stores,
// the level that stays on screen, and the legend.
class SatisfactionLevelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<EditorsFixture> m_fixture;
    // Created afresh in init with the fixture's panel as its parent; tests bind it to the
    // fixture's series themselves.
    SatisfactionLevel *m_level = nullptr;
    // The fixture's keys of the three series, in the order First, Next, Next reaches them: index 0
    // holds 90, index 1 holds no value and index 2 holds 25.
    QList<int> m_keys;

    Dataset *series() const { return m_fixture->series(); }
    DatasetSpinBox *box() const { return m_level->box(); }
    // Reads a message by index from the fixture's list, in whatever language is active at the
    // moment of the call.
    QString message(int index) const { return m_fixture->messages()->at(index); }

    // The level's picture and name are on screen.
    void verifyShown(int level)
    {
        QCOMPARE(m_level->level(), level);
        QCOMPARE(imageOf(m_level->picture()->pixmap()), imageOf(Art::levelPicture(level)));
        // Level names sit in consecutive messages starting at VeryPoor, so level 1 reads VeryPoor
        // and level 5 reads VeryPoor + 4.
        QCOMPARE(m_level->levelName()->text(), message(MessageIndex::VeryPoor + level - 1));
    }

    // Neither a picture nor a name.
    void verifyNone()
    {
        QCOMPARE(m_level->level(), 0);
        // A cleared level leaves a null pixmap, not merely an empty-looking one.
        QVERIFY(m_level->picture()->pixmap().isNull());
        QCOMPARE(m_level->levelName()->text(), QString());
    }

    // Covers both edges of each band and values past the ends. 4 and 101 fall outside and expect
    // 0, 5 and 100 are the lowest and highest in range, and each pair such as 20/21 sits on a band
    // change. The band test and the display test share these rows, so each row must hold for both.
    void addBoundRows()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("level");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("4") << 4 << 0;
        QTest::newRow("5") << 5 << 1;
        QTest::newRow("20") << 20 << 1;
        QTest::newRow("21") << 21 << 2;
        QTest::newRow("40") << 40 << 2;
        QTest::newRow("41") << 41 << 3;
        QTest::newRow("60") << 60 << 3;
        QTest::newRow("61") << 61 << 4;
        QTest::newRow("80") << 80 << 4;
        QTest::newRow("81") << 81 << 5;
        QTest::newRow("100") << 100 << 5;
        QTest::newRow("101") << 101 << 0;
        QTest::newRow("255") << 255 << 0;
    }

private slots:
    void init()
    {
        // The fixture is rebuilt for every test, so no edit, stored value or language change
        // carries over from the last one.
        m_fixture = std::make_unique<EditorsFixture>(3);
        m_level = new SatisfactionLevel(m_fixture->panel(), m_fixture->messages(), m_fixture->alert());
        m_level->box()->setGeometry(215, 400, 50, 21);
        m_level->helpButton()->move(268, 400);
        m_level->picture()->move(294, 399);
        m_level->levelName()->setGeometry(390, 402, 110, 16);
        // Translation runs before the window is shown and before any value is stored, so the names
        // start in the fixture's default language, which the tests read as Portuguese
        // ("Excelente").
        m_fixture->translate();
        m_fixture->showWindow();
        m_keys = m_fixture->keys();
        // Series 1 is valued 90, series 2 has no value, series 3 is valued 25.
        m_fixture->store(m_keys[0], "classifica", 90);
        // A null QVariant leaves the series with no value at all, unlike 0, which
        // aStoredValueOutsideTheRangeIsShownAsItIs stores as a real out-of-range value.
        m_fixture->store(m_keys[1], "classifica", QVariant());
        m_fixture->store(m_keys[2], "classifica", 25);
        // Each test starts on the series valued 90, so binding there shows level 5 at once.
        series()->First();
    }

    void cleanup()
    {
        // Dropping the fixture ends this test's window and data, so the next init builds its own.
        m_fixture.reset();
    }

    void eachBoundBelongsToItsBand_data()
    {
        addBoundRows();
        // This row is added here only, so the display test runs without a negative value.
        QTest::newRow("-5") << -5 << 0;
    }

    void eachBoundBelongsToItsBand()
    {
        QFETCH(int, value);
        QFETCH(int, level);
        // levelOf is checked on its own, with no widget; for example, 20 gives 1 and 21 gives 2.
        QCOMPARE(SatisfactionLevels::levelOf(value), level);
    }

    void buildsTheWidgetsUnderTheirNames()
    {
        QWidget *panel = m_fixture->panel();
        QCOMPARE(panel->findChild<DatasetSpinBox *>("JvDBClassificacao"), box());
        QCOMPARE(panel->findChild<HelpButton *>("LMDsbNivel"), m_level->helpButton());
        QCOMPARE(panel->findChild<QLabel *>("igmSatisfy"), m_level->picture());
        QCOMPARE(panel->findChild<QLabel *>("lblSatisfy"), m_level->levelName());
        // The range is 5..100 in steps of 5, so one step from 25 lands on 20 or 30.
        QCOMPARE(box()->minimum(), 5);
        QCOMPARE(box()->maximum(), 100);
        QCOMPARE(box()->singleStep(), 5);
        QCOMPARE(m_level->picture()->size(), QSize(92, 23));
        QCOMPARE(m_level->helpButton()->size(), QSize(23, 22));
        QCOMPARE(m_level->levelName()->font().pixelSize(), 12);
        QCOMPARE(m_level->levelName()->palette().color(QPalette::WindowText), QColor(Qt::black));
        // An empty list means every translation row naming these two widgets was applied by the
        // translate call in init.
        QCOMPARE(m_fixture->unappliedRowsOf({"JvDBClassificacao", "lblSatisfy"}), QStringList());
        QCOMPARE(box()->toolTip(), QString());
        QCOMPARE(box()->statusTip(), "mais ou menos satisfeito");
        QVERIFY(m_level->levelName()->font().families().startsWith("Tahoma"));
    }

    void nothingIsShownBeforeTheFirstValueInRange()
    {
        // moveTo(1) is the second series, the one with no value, so bind first sees a null field.
        series()->moveTo(1); // no value
        m_level->bind(series());
        verifyNone();
        QVERIFY(box()->isEmpty());
        // Moving to a valued row afterwards must show its level, so nothing stays stuck from the
        // empty start.
        series()->First();
        verifyShown(5);
        QCOMPARE(m_level->levelName()->text(), "Excelente");
    }

    // Showing a series valued at each bound: its level, or, outside the bands, the level of the
    // series shown before (valued 90) left on screen.
    void showsTheLevelOfEachSeries_data()
    {
        addBoundRows();
    }

    void showsTheLevelOfEachSeries()
    {
        QFETCH(int, value);
        QFETCH(int, level);
        // The third series gets this row's value before bind, so the box reads it as a stored
        // value.
        m_fixture->store(m_keys[2], "classifica", value);
        m_level->bind(series());
        series()->First();
        verifyShown(5);
        series()->Last();
        // A value outside every band gives level 0, which leaves the picture and name of the 90
        // series shown by First. For example, 101 keeps level 5, while 21 shows level 2.
        verifyShown(level == 0 ? 5 : level);
        // The text shows the stored number even past the box's maximum of 100; 255, for example,
        // reads "255%".
        QCOMPARE(box()->text(), QString::number(value) + "%");
    }

    // The level of the series shown before must not pass for this one's.
    void aSeriesWithoutAValueShowsNoLevel()
    {
        m_level->bind(series());
        QCOMPARE(m_level->levelName()->text(), "Excelente");
        series()->Next();
        QVERIFY(box()->isEmpty());
        // The empty row clears everything, so the 90 series' level 5 is gone.
        verifyNone();
        series()->Next();
        verifyShown(2);
        series()->Prior();
        // Going back from 25 to the empty row clears level 2 as well, so the clearing does not
        // depend on the direction of the move.
        verifyNone();
    }

    void spinningEditsTheRowAndShowsTheNewLevel()
    {
        m_level->bind(series());
        series()->Last(); // 25
        // One step down from 25 gives 20, the top of band 1, so the level drops from 2 to 1 and
        // the dataset enters Edit.
        box()->stepDown();
        QCOMPARE(series()->state(), Dataset::State::Edit);
        QCOMPARE(series()->FieldByName("classifica").AsInteger(), 20);
        verifyShown(1);
        box()->stepUp();
        box()->stepUp();
        QCOMPARE(series()->FieldByName("classifica").AsInteger(), 30);
        verifyShown(2);
        // The fixture's stored value stays 25 until Post writes the edited 30.
        QCOMPARE(m_fixture->stored(m_keys[2], "classifica").toInt(), 25); // stored when posted
        series()->Post();
        QCOMPARE(m_fixture->stored(m_keys[2], "classifica").toInt(), 30);
    }

    void spinningStopsAtTheBounds()
    {
        m_level->bind(series());
        series()->First(); // 90
        // From 90, four steps would reach 110, but the box stops at its maximum of 100.
        for (int step = 0; step < 4; ++step)
            box()->stepUp();
        QCOMPARE(series()->FieldByName("classifica").AsInteger(), 100);
        // Cancel ends the edit of the first row before the move to the last one.
        series()->Cancel();
        series()->Last(); // 25
        // From 25, six steps would reach -5, but the box stops at its minimum of 5.
        for (int step = 0; step < 6; ++step)
            box()->stepDown();
        QCOMPARE(series()->FieldByName("classifica").AsInteger(), 5);
    }

    void spinningAnEmptyBoxStartsAtTheLowestValue()
    {
        m_level->bind(series());
        series()->moveTo(1);
        QVERIFY(box()->isEmpty());
        // With no value there is nothing to step from, so the first step gives the minimum 5,
        // which is level 1.
        box()->stepUp();
        QCOMPARE(box()->text(), "5%");
        QCOMPARE(series()->state(), Dataset::State::Edit);
        QCOMPARE(series()->FieldByName("classifica").AsInteger(), 5);
        verifyShown(1);
    }

    void typingAValueStoresItOnceTheBoxAcceptsIt()
    {
        m_level->bind(series());
        series()->First(); // 90
        box()->setFocus();
        box()->selectAll();
        // With all the text selected, typing 4 replaces "90%". Because 4 is below the minimum, the
        // field keeps 90 even though the edit has begun.
        QTest::keyClick(box(), Qt::Key_4);
        QCOMPARE(series()->state(), Dataset::State::Edit); // typing begins the edit
        QCOMPARE(series()->FieldByName("classifica").AsInteger(), 90); // 4 is below the range
        verifyShown(5);
        QTest::keyClick(box(), Qt::Key_5);
        // The text now reads 45, inside the range, so it is written at once, and band 41..60 gives
        // level 3.
        QCOMPARE(series()->FieldByName("classifica").AsInteger(), 45);
        verifyShown(3);
        QTest::keyClick(box(), Qt::Key_Backspace);
        QTest::keyClick(box(), Qt::Key_Backspace);
        // Two backspaces empty the box, and an empty box writes null rather than 0, so no level is
        // shown.
        QVERIFY(box()->isEmpty());
        QVERIFY(series()->FieldByName("classifica").isNull()); // an empty box clears the value
        verifyNone();
        QTest::keyClicks(box(), "100");
        QCOMPARE(series()->FieldByName("classifica").AsInteger(), 100);
        verifyShown(5);
        // The post goes to m_keys[0] because the edit stayed on the first series.
        series()->Post();
        QCOMPARE(m_fixture->stored(m_keys[0], "classifica").toInt(), 100);
    }

    void aValueTypedOutsideTheRangeLeavesThePreviousLevel()
    {
        m_level->bind(series());
        series()->Last(); // 25
        box()->setFocus();
        box()->selectAll();
        // 3 is below the minimum of 5, so the field keeps 25 and level 2 stays on screen.
        QTest::keyClick(box(), Qt::Key_3);
        QCOMPARE(series()->FieldByName("classifica").AsInteger(), 25);
        verifyShown(2);
        box()->selectAll();
        QTest::keyClicks(box(), "150");
        // Typing 1, 5 and 0, the box accepts 15 but not 150, so the field ends at 15, in band 1.
        QCOMPARE(series()->FieldByName("classifica").AsInteger(), 15); // the box takes no more than 100
        verifyShown(1);
    }

    void aStoredValueOutsideTheRangeIsShownAsItIs()
    {
        m_fixture->store(m_keys[2], "classifica", 0);
        m_level->bind(series());
        series()->Last();
        // 0 is below the box's minimum yet is shown unchanged, and since it falls in no band, the
        // level of the 90 series stays on screen.
        QCOMPARE(box()->text(), "0%");
        verifyShown(5);
        // Showing an out-of-range stored value starts no edit, so nothing is written back when the
        // box shows it.
        QCOMPARE(series()->state(), Dataset::State::Browse);
    }

    void theNameIsInTheLanguageActiveWhenALevelIsShown()
    {
        m_level->bind(series());
        QCOMPARE(m_level->levelName()->text(), "Excelente");
        m_fixture->setLanguage(LanguageDispatcher::English);
        // The name is set only when a level is shown, so a language switch leaves the current name
        // until the next move.
        QCOMPARE(m_level->levelName()->text(), "Excelente"); // the switch alone leaves it
        series()->Last();
        // 25 gives level 2, whose name is now read in English.
        QCOMPARE(m_level->levelName()->text(), "Poor");
        series()->First();
        QCOMPARE(m_level->levelName()->text(), "Great");
    }

    void theLegendListsTheFiveRanges_data()
    {
        addLanguageRows();
    }

    void theLegendListsTheFiveRanges()
    {
        QFETCH(int, language);
        m_fixture->setLanguage(language);
        QTest::mouseClick(m_level->helpButton(), Qt::LeftButton);
        const QList<DesktopAlertWindow *> notices = m_fixture->alert()->stack()->notices();
        QCOMPARE(notices.size(), 1); // shown by the time the click returns
        const DesktopAlertWindow *notice = notices.first();
        QCOMPARE(notice->size(), QSize(220, 140));
        QCOMPARE(notice->content().displayTime, 10000);
        QCOMPARE(notice->content().header, message(MessageIndex::Levels));
        // Each line pairs a band with its name, with the low bound written as 05, and the lines
        // are joined by carriage returns. The names are messages 20 to 24 in the language of the
        // row.
        const QStringList lines = {"05 .. 20 --> " + message(20), "21 .. 40 --> " + message(21),
                                   "41 .. 60 --> " + message(22), "61 .. 80 --> " + message(23),
                                   "81 .. 100 --> " + message(24)};
        QCOMPARE(notice->content().text, lines.join('\r'));
        // The notice is centred on the fixture's window, comparing frame with frame.
        QCOMPARE(notice->frameGeometry().center(), m_fixture->window()->frameGeometry().center());
    }

    void theLegendInPortuguese()
    {
        // Called with no click and no setLanguage, so the header and the names are in the
        // fixture's default language.
        m_level->showLegend();
        const DesktopAlertWindow *notice = m_fixture->alert()->stack()->notices().first();
        QCOMPARE(notice->content().header, "Níveis (%):");
        QCOMPARE(notice->content().text, "05 .. 20 --> Muito Pobre\r21 .. 40 --> Pobre\r41 .. 60 --> Médio\r"
                                         "61 .. 80 --> Bom\r81 .. 100 --> Excelente");
    }

    // The two help buttons share the window's notice; each showing sets its own size and time.
    void theLegendAndTheGenreHelpKeepTheirOwnSizeAndTime()
    {
        auto *genres = new GenreSelection(m_fixture->panel(), m_fixture->messages(), m_fixture->alert());
        genres->showHelp();
        m_level->showLegend();
        genres->showHelp();
        const QList<DesktopAlertWindow *> notices = m_fixture->alert()->stack()->notices();
        // Each showing adds a notice to the stack in order, putting the genre help, the legend and
        // the genre help again at 0, 1 and 2. The legend's size and time in between do not carry
        // into the next genre help.
        QCOMPARE(notices.size(), 3);
        QCOMPARE(notices[0]->size(), QSize(300, 100));
        QCOMPARE(notices[0]->content().displayTime, 6000);
        QCOMPARE(notices[1]->size(), QSize(220, 140));
        QCOMPARE(notices[1]->content().displayTime, 10000);
        QCOMPARE(notices[2]->size(), QSize(300, 100));
        QCOMPARE(notices[2]->content().displayTime, 6000);
    }
};

QTEST_MAIN(SatisfactionLevelTest)
#include "tst_satisfactionlevel.moc"
