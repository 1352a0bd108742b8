/*
 * Drives a RecordNavigator against a catalogue built fresh in a temporary folder. The Dataset on
 * the series table is sorted by number, so row i holds "Série i+1". Each test gets a new navigator
 * from init and attaches the dataset through setDataset. It then moves the dataset, clicks or
 * sends keys, and reads back the four buttons' enabled states in first, prior, next, last order,
 * the dataset's RecNo, and the NavBtnClick and moveFailed signals. Other tests build a main window
 * with a Translator and StatusBar to check captions, hints and fonts per language, and the focus
 * frame drawn round the navigator.
 */
#include "data/CatalogueSchema.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/SeriesQueries.h"
#include "lang/LanguageDispatcher.h"
#include "ui/texts/FontFaces.h"
#include "ui/widgets/RecordNavigator.h"
#include "ui/widgets/StatusBar.h"
#include "TableRows.h"

#include <QFocusFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using Button = RecordNavigator::Button;
// Registers Button with the meta-type system so it can serve as a QFETCH column and be read back
// with value<Button>() from a QSignalSpy argument.
Q_DECLARE_METATYPE(Button)

// The navigator over a real catalogue file, as the window opens qrySeries.
class LMDDBNavigatorTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Created by openCatalogue and deleted in cleanup, so each test that opens a catalogue gets
    // its own connection under the same name.
    DatabaseConnection *m_connection = nullptr;
    // Null until openCatalogue runs; a test that deletes it itself also resets it, so the delete
    // in cleanup does nothing.
    Dataset *m_series = nullptr;
    RecordNavigator *m_navigator = nullptr;

    // A catalogue holding `count` series, opened in number order.
    void openCatalogue(int count)
    {
        // The file name carries the row count, and data rows with equal counts reuse it, which is
        // why any earlier file is removed before the schema is created again.
        const QString path = m_folder.filePath(QStringLiteral("series-%1.mdb").arg(count));
        QFile::remove(path);
        DatabaseConnection::createFile(path, CatalogueSchema::seriesStatements());
        m_connection = new DatabaseConnection(QStringLiteral("series"), this);
        m_connection->open(path);
        // With count 0 no row is inserted and the dataset opens empty, which the "empty" data row
        // expects as RecNo -1.
        for (int i = 0; i < count; ++i) {
            QSqlQuery insert(m_connection->database());
            insert.prepare(QStringLiteral("insert into serie (nome_serie) values (?)"));
            insert.addBindValue(QStringLiteral("Série %1").arg(i + 1));
            QVERIFY(insert.exec());
        }
        m_series = new Dataset(QStringLiteral("qrySeries"), this);
        m_series->setConnection(m_connection);
        m_series->setLargeFields({QStringLiteral("imagem"), QStringLiteral("texto")});
        // Ascending number order keeps rows in insert order, so row 3 reads "Série 4"; currentName
        // depends on this in the click test.
        m_series->setSQL(SeriesQueries::sortedText(SeriesQueries::SortAttribute::Number, true));
        m_series->Open();
    }

    // Index i of the result is the state of Button(i), so the list lines up with the first, prior,
    // next, last order of the expected data.
    QList<bool> enabled() const
    {
        QList<bool> states;
        for (int i = 0; i < RecordNavigator::ButtonCount; ++i)
            states << m_navigator->button(Button(i))->isEnabled();
        return states;
    }

    QString currentName() const { return m_series->FieldByName(QStringLiteral("nome_serie")).AsString(); }

private slots:
    void init()
    {
        // No dataset is attached here; withoutAnOpenDatasetNothingIsEnabled checks the buttons in
        // this state.
        m_navigator = new RecordNavigator;
    }

    void cleanup()
    {
        // The navigator goes first, then the dataset it was attached to, then the connection the
        // dataset uses; deleting a null m_series after a test removed it has no effect.
        delete m_navigator;
        delete m_series;
        m_series = nullptr;
        delete m_connection;
        m_connection = nullptr;
    }

    void buttonsAreEnabledByPosition_data()
    {
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<bool>>("expected"); // first, prior, next, last
        // An empty catalogue has no current row (-1), and a single series has nowhere to move, so
        // every button is off in both cases.
        QTest::newRow("empty") << 0 << -1 << QList{false, false, false, false};
        QTest::newRow("one series") << 1 << 0 << QList{false, false, false, false};
        // At row 0 of three only the forward buttons lead anywhere; at row 1 every direction does.
        QTest::newRow("first") << 3 << 0 << QList{false, false, true, true};
        QTest::newRow("middle") << 3 << 1 << QList{true, true, true, true};
        QTest::newRow("last") << 3 << 2 << QList{true, true, false, false};
    }

    void buttonsAreEnabledByPosition()
    {
        QFETCH(int, series);
        QFETCH(int, row);
        QFETCH(QList<bool>, expected);
        openCatalogue(series);
        // Attached before moving, so the states compared below must follow the dataset's later
        // moves, not just its position at attachment.
        m_navigator->setDataset(m_series);
        // Reached by the grid, which moves the dataset without Bof or Eof.
        if (row >= 0)
            m_series->moveTo(row);
        // Confirms the starting row, -1 for the empty catalogue, before the buttons are compared.
        QCOMPARE(m_series->RecNo(), row);
        QCOMPARE(enabled(), expected);
    }

    void withoutAnOpenDatasetNothingIsEnabled()
    {
        QCOMPARE(enabled(), QList<bool>({false, false, false, false}));
        openCatalogue(3);
        m_navigator->setDataset(m_series);
        m_series->moveTo(1);
        QCOMPARE(enabled(), QList<bool>({true, true, true, true}));
        // The dataset stays attached but closed, and a closed dataset must switch every button
        // off.
        m_series->Close();
        QCOMPARE(enabled(), QList<bool>({false, false, false, false}));
        // Reopening puts the dataset back on row 0, so only Next and Last come on again.
        m_series->Open();
        QCOMPARE(enabled(), QList<bool>({false, false, true, true}));
        delete m_series;
        m_series = nullptr;
        // QTRY_COMPARE keeps polling, so the check passes once the navigator has reacted to the
        // dataset's destruction.
        QTRY_COMPARE(enabled(), QList<bool>({false, false, false, false}));
    }

    void clickingMovesTheDatasetAndReportsTheButton_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<Button>("button");
        QTest::addColumn<int>("row");
        // Four series; each start row has the button enabled, e.g. Last from row 0 reaches row 3
        // and Prior from row 2 reaches row 1.
        QTest::newRow("first") << 2 << Button::First << 0;
        QTest::newRow("prior") << 2 << Button::Prior << 1;
        QTest::newRow("next") << 0 << Button::Next << 1;
        QTest::newRow("last") << 0 << Button::Last << 3;
    }

    void clickingMovesTheDatasetAndReportsTheButton()
    {
        QFETCH(int, startRow);
        QFETCH(Button, button);
        QFETCH(int, row);
        openCatalogue(4);
        m_navigator->setDataset(m_series);
        m_series->moveTo(startRow);
        // The spy is made after the initial moveTo, so only the click is counted.
        QSignalSpy clicks(m_navigator, &RecordNavigator::NavBtnClick);
        m_navigator->show();
        QTest::mouseClick(m_navigator->button(button), Qt::LeftButton);
        QCOMPARE(m_series->RecNo(), row);
        // Row 3 must read "Série 4", tying the move to the data and not only to the row counter.
        QCOMPARE(currentName(), QStringLiteral("Série %1").arg(row + 1));
        QCOMPARE(clicks.size(), 1);
        // The signal's first argument is the Button that was pressed.
        QCOMPARE(clicks.first().first().value<Button>(), button);
    }

    // Next onto the last series: Eof is not yet set there, but Next and Last lead nowhere.
    void steppingOntoTheLastSeriesDisablesNextAndLast()
    {
        openCatalogue(3);
        m_navigator->setDataset(m_series);
        // BtnClick runs the same move as a mouse click without showing the widget; two Nexts from
        // row 0 reach row 2, the last of three.
        m_navigator->BtnClick(Button::Next);
        m_navigator->BtnClick(Button::Next);
        QCOMPARE(m_series->RecNo(), 2);
        QVERIFY(!m_series->Eof());
        QCOMPARE(enabled(), QList<bool>({true, true, false, false}));
        m_navigator->BtnClick(Button::Prior);
        m_navigator->BtnClick(Button::Prior);
        // Two Priors from row 2 bring it back to row 0, where First and Prior go off again.
        QCOMPARE(m_series->RecNo(), 0);
        QCOMPARE(enabled(), QList<bool>({false, false, true, true}));
    }

    void aDisabledButtonDoesNothing()
    {
        openCatalogue(3);
        m_navigator->setDataset(m_series);
        QSignalSpy clicks(m_navigator, &RecordNavigator::NavBtnClick);
        // At row 0 both Prior and First are disabled, so neither call may move the dataset or emit
        // NavBtnClick.
        m_navigator->BtnClick(Button::Prior);
        m_navigator->BtnClick(Button::First);
        QCOMPARE(m_series->RecNo(), 0);
        QCOMPARE(clicks.size(), 0);
    }

    void keysMoveLikeTheButtons()
    {
        openCatalogue(4);
        m_navigator->setDataset(m_series);
        // End, Left, Home and Right stand for Last, Prior, First and Next; from row 0 of four the
        // sequence visits rows 3, 2, 0 and 1.
        QTest::keyClick(m_navigator, Qt::Key_End);
        QCOMPARE(m_series->RecNo(), 3);
        QTest::keyClick(m_navigator, Qt::Key_Left);
        QCOMPARE(m_series->RecNo(), 2);
        QTest::keyClick(m_navigator, Qt::Key_Home);
        QCOMPARE(m_series->RecNo(), 0);
        QTest::keyClick(m_navigator, Qt::Key_Right);
        QCOMPARE(m_series->RecNo(), 1);
        // StrongFocus lets the navigator take focus by tab or click, so these keys can reach it in
        // the window.
        QCOMPARE(m_navigator->focusPolicy(), Qt::StrongFocus);
    }

    // Moving posts a pending edit; when the row has gone from the file, the move is refused and
    // the message goes to the window instead of escaping the click.
    void aRefusedMoveIsReported()
    {
        openCatalogue(3);
        m_navigator->setDataset(m_series);
        // The edit is left pending, then every row is deleted through a separate query on the same
        // connection, so posting the change on Next finds no row.
        m_series->Edit();
        m_series->FieldByName(QStringLiteral("nome_serie")).setAsString(QStringLiteral("Outra"));
        QSqlQuery(m_connection->database()).exec(QStringLiteral("delete from serie"));
        QSignalSpy failures(m_navigator, &RecordNavigator::moveFailed);
        QSignalSpy clicks(m_navigator, &RecordNavigator::NavBtnClick);
        m_navigator->BtnClick(Button::Next);
        // Exactly one moveFailed carrying a non-empty message, and no NavBtnClick, because the
        // move did not take place.
        QCOMPARE(failures.size(), 1);
        QVERIFY(!failures.first().first().toString().isEmpty());
        QCOMPARE(clicks.size(), 0);
    }

    void captionsAndHintsFollowTheLanguage_data()
    {
        QTest::addColumn<bool>("pixels");
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("toolTips");
        QTest::addColumn<QStringList>("statusTips");
        // Captions and tool tips are the same short words; status tips are the longer phrases
        // meant for the status bar.
        QTest::newRow("Portuguese") << false << LanguageDispatcher::Portuguese << QStringList{"primeiro", "anterior", "seguinte", "último"}
                                    << QStringList{"primeiro", "anterior", "seguinte", "último"}
                                    << QStringList{"primeiro registo", "registo anterior", "registo seguinte", "último registo"};
        QTest::newRow("German") << false << LanguageDispatcher::German << QStringList{"erste", "vorherige", "nächster", "letzte"}
                                << QStringList{"erste", "vorherige", "nächster", "letzte"}
                                << QStringList{"erste Aufzeichnung", "vorherige Aufzeichnung", "nächster Datensatz",
                                               "letzte Aufzeichnung"};
        QTest::newRow("English") << false << LanguageDispatcher::English << QStringList{"first", "prior", "next", "last"}
                                 << QStringList{"first", "prior", "next", "last"}
                                 << QStringList{"first record", "prior record", "next record", "last record"};
        QTest::newRow("Italian") << false << LanguageDispatcher::Italian << QStringList{"primo", "precedente", "prossimo", "ultimo"}
                                 << QStringList{"primo", "precedente", "prossimo", "ultimo"}
                                 << QStringList{"primo record", "record precedente", "record prossimo", "ultimo record"};
        QTest::newRow("French") << false << LanguageDispatcher::French << QStringList{"premier", "précédent", "suivant", "dernier"}
                                << QStringList{"premier", "précédent", "suivant", "dernier"}
                                << QStringList{"premier enregistrement", "enregistrement précédent", "enregistrement suivant",
                                               "dernier enregistrement"};
        // The window's own font is sized in pixels.
        QTest::newRow("Italian, pixels") << true << LanguageDispatcher::Italian
                                         << QStringList{"primo", "precedente", "prossimo", "ultimo"}
                                         << QStringList{"primo", "precedente", "prossimo", "ultimo"}
                                         << QStringList{"primo record", "record precedente", "record prossimo", "ultimo record"};
        QTest::newRow("German, pixels") << true << LanguageDispatcher::German << QStringList{"erste", "vorherige", "nächster", "letzte"}
                                        << QStringList{"erste", "vorherige", "nächster", "letzte"}
                                        << QStringList{"erste Aufzeichnung", "vorherige Aufzeichnung", "nächster Datensatz",
                                                       "letzte Aufzeichnung"};
    }

    void captionsAndHintsFollowTheLanguage()
    {
        QFETCH(bool, pixels);
        QFETCH(int, language);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, toolTips);
        QFETCH(QStringList, statusTips);
        LanguageDispatcher dispatcher;
        QMainWindow window;
        window.setObjectName(QStringLiteral("TdlgMainMenu"));
        // The main window's font: Tahoma, 8 points (11 pixels).
        QFont tahoma;
        tahoma.setFamilies(FontFaces::families(QStringLiteral("Tahoma")));
        if (pixels)
            tahoma.setPixelSize(11);
        else
            tahoma.setPointSize(8);
        window.setFont(tahoma);
        auto *navigator = new RecordNavigator;
        window.setCentralWidget(navigator);
        auto *bar = new StatusBar;
        window.setStatusBar(bar);
        // The Translator applies the main window's LMDDBNavigator rows when the dispatcher
        // switches language; unappliedRows must be empty afterwards.
        auto *translator = new Translator(&window, mainWindowRowsOf({QStringLiteral("LMDDBNavigator")}), &dispatcher);
        dispatcher.setActiveLanguage(language);
        QCOMPARE(translator->unappliedRows(), QStringList());
        QStringList shownCaptions, shownToolTips, shownStatusTips;
        for (int i = 0; i < RecordNavigator::ButtonCount; ++i) {
            QToolButton *button = navigator->button(Button(i));
            shownCaptions << button->text();
            shownToolTips << button->toolTip();
            shownStatusTips << button->statusTip();
        }
        QCOMPARE(shownCaptions, captions);
        // Every caption fits its 56-pixel button with two clear pixels inside the style's frame
        // on either side ("precedente" by a smaller size).
        for (int i = 0; i < RecordNavigator::ButtonCount; ++i) {
            QToolButton *button = navigator->button(Button(i));
            // Measured with the button's own font, which may be smaller than the window's Tahoma
            // when a long caption needs it.
            QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(button->text()) <= button->width() - 10,
                     qPrintable(button->text()));
            // However far a caption is shrunk, it stays at least 8 pixels or 6 points, in the unit
            // the window font was given in.
            if (pixels)
                QVERIFY(button->font().pixelSize() >= 8);
            else
                QVERIFY(button->font().pointSizeF() >= 6.0);
        }
        QCOMPARE(shownToolTips, toolTips);
        QCOMPARE(shownStatusTips, statusTips);

        // The long part reaches the status bar while the pointer is over the button.
        QStatusTipEvent tip(navigator->button(Button::Last)->statusTip());
        // A status-tip event propagates from the button up to the QMainWindow, which hands it to
        // its status bar; the hint panel then holds the full last-record phrase for the language.
        QApplication::sendEvent(navigator->button(Button::Last), &tip);
        QCOMPARE(bar->panelText(StatusBar::HintPanel), statusTips.last());
    }

    void buttonsHaveTheirNamesGlyphsAndSize()
    {
        const QStringList names{"nbFirst", "nbPrior", "nbNext", "nbLast"};
        m_navigator->show();
        // Waiting for exposure lets the layout give the buttons and the navigator their final
        // sizes before they are measured.
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator));
        for (int i = 0; i < RecordNavigator::ButtonCount; ++i) {
            QToolButton *button = m_navigator->button(Button(i));
            QCOMPARE(button->objectName(), names.at(i));
            QCOMPARE(m_navigator->findChild<QToolButton *>(names.at(i)), button);
            QVERIFY(!button->icon().isNull());
            QVERIFY(button->width() >= 56);
            QVERIFY(button->height() >= 56);
            // The buttons take no focus, so keyboard focus stays on the navigator itself, where
            // keysMoveLikeTheButtons sends its keys.
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(m_navigator->objectName(), QStringLiteral("LMDDBNavigator"));
        // It fits the tool bar's 56 pixels below the spacer.
        QCOMPARE(m_navigator->height(), 56);
        // Four 56-pixel buttons side by side give 224 pixels, leaving no room for spacing between
        // them.
        QCOMPARE(m_navigator->width(), 4 * 56);
    }

    // The window gives the navigator the focus when it opens; a frame round it shows that.
    void theFocusIsShownRoundTheNavigator()
    {
        QWidget window;
        auto *navigator = new RecordNavigator(&window);
        auto *other = new QLineEdit(&window);
        // Placed below the navigator's 56-pixel height, so the two widgets do not overlap and the
        // frame can be checked against the navigator alone.
        other->move(0, 70);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        navigator->setFocus();
        QTRY_VERIFY(navigator->hasFocus());
        // The frame is looked up among the window's children; one must exist once the navigator
        // has focus.
        auto *frame = window.findChild<QFocusFrame *>();
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
        // The frame's geometry must enclose the navigator's, both in the window's coordinates.
        QVERIFY(frame->geometry().contains(navigator->geometry()));

        // A menu open over the window (the menu bar's, a drop-down button's) leaves the frame.
        QMenu menu;
        menu.addAction(QStringLiteral("Deutsch"));
        menu.popup(window.mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(QApplication::activePopupWidget() == &menu);
        // The popup takes input but the navigator keeps focus, so the frame must stay shown while
        // the menu is open and after it closes.
        QVERIFY(frame->isVisible());
        menu.close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(navigator->hasFocus());
        QVERIFY(frame->isVisible());

        other->setFocus();
        // Moving focus to the line edit must hide the frame.
        QTRY_VERIFY(!frame->isVisible());
    }
};

QTEST_MAIN(LMDDBNavigatorTest)
#include "tst_recordnavigator.moc"
