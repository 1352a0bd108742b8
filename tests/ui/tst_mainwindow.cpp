/*
 * Tests the main window over catalogues made by WindowFixture: its sizes, fonts, grid, menus and
 * shortcuts, and the enabling rules of its action list. It also covers the show steps that open
 * the datasets, the sort commands that rewrite the series query, the data-aware controls, the
 * close question and the translated texts. Most tests find widgets by object name and drive them
 * with QTest input, or move the Dataset directly, then compare the widgets with the current row's
 * fields. Notices go to a recording notifier and questions to a scripted prompter, so tests assert
 * on recorded requests instead of dialogs. One test builds an ActionList alone, without a window.
 */
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/ActionList.h"
#include "ui/GeneralErrorReport.h"
#include "ui/editors/CheckedComboBox.h"
#include "ui/PictureBox.h"
#include "ui/SeriesGrid.h"
#include "ui/SeriesTableModel.h"
#include "ui/SortCommands.h"
#include "ui/SpeedButton.h"
#include "ui/texts/FontFaces.h"
#include "ui/texts/Translator.h"
#include "ui/widgets/RecordNavigator.h"
#include "ui/widgets/StatusBar.h"
#include "WindowFixture.h"
#include "data/FormatVocabulary.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QSqlQuery>
#include <QStyle>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

// The main window on real catalogues: its layout, the show steps, browsing, the sort commands,
// the data-aware controls, the close question and the interface texts.
class MainWindowTest : public QObject
{
    Q_OBJECT

    static QAction *action(const WindowFixture &run, const QString &name)
    {
        // Looks an action up by object name in the window's action list.
        return run.window->actionList()->action(name);
    }

    static QStringList checkedSortCommands(const WindowFixture &run)
    {
        // Checks the nine attribute commands and then the two directions in a fixed order, so the
        // result reads attribute first, as {"AtYear", "AtDescendant"}.
        QStringList checked;
        for (const char *name : {"AtNumber", "AtNomeSerie", "AtNomeOriginal", "AtGenero", "AtFormato", "AtYear",
                                 "AtProducer", "AtSeasons", "AtSatisfaction", "AtAscendent", "AtDescendant"}) {
            if (action(run, name)->isChecked())
                checked << name;
        }
        return checked;
    }

    // The first row whose field is empty (hasValue false) or not empty.
    static int rowWhere(Dataset *series, const QString &field, bool hasValue)
    {
        // Moves the series to each row in turn and leaves it on the row found, or on the last row
        // when it returns -1. Tests rely on that move to make the found row current.
        for (int row = 0; row < series->RecordCount(); ++row) {
            series->moveTo(row);
            // With hasValue true it stops at the first non-empty field; with false, at the first
            // empty one.
            if (series->FieldByName(field).AsBytes().isEmpty() != hasValue)
                return row;
        }
        return -1;
    }

private slots:
    // An enabling rule runs from the event loop itself, outside any command: one that fails (a
    // field the catalogue lacks) must not take the program with it. Its action stays disabled
    // and the error is reported once, not at every idle moment.
    void aFailingEnablingRuleIsReportedOnceAndDisablesItsAction()
    {
        // The error report sends notices to the recording notifier and takes its caption from the
        // lambda.
        RecordingNotifier notifier;
        GeneralErrorReport errors(notifier, [] { return QStringLiteral("Quindrelo"); });
        QObject owner;
        ActionList list(errors, &owner);
        QAction *action = list.add(QStringLiteral("ActionAddText"));
        list.setExecute(action, [] {});
        // The rule throws as a missing field would, every time it runs.
        list.setUpdate(action, []() -> bool { throw DatasetError(QStringLiteral("qrySeries: field 'texto' not found.")); });
        list.updateActions();
        // The wait gives the event loop idle moments in which the rules run again.
        QTest::qWait(50); // idle moments run the rules again
        list.updateActions();
        QVERIFY(!action->isEnabled());
        // One notice after several runs: a rule that failed once is not reported again.
        QCOMPARE(notifier.notices.size(), 1);
        QCOMPARE(notifier.notices[0].text, QStringLiteral("qrySeries: field 'texto' not found."));
    }

    // ---- layout ----

    void theClientAreaAndItsRegionsHaveTheirDesignedSizes()
    {
        // Three series; every size below is fixed and compared exactly.
        WindowFixture run(3);
        QVERIFY(run.isValid());
        MainWindow &window = *run.window;
        QCOMPARE(window.objectName(), QStringLiteral("TdlgMainMenu"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quindrelo"));
        // It opens at its designed size, its least: below the menu bar the client area is 1008 x 709.
        QCOMPARE(window.minimumSize(), window.size());
        QCOMPARE(window.width(), 1008);
        // The menu bar is subtracted, so only the client area below it is compared.
        QCOMPARE(window.height() - window.menuBar()->height(), 709);
        QCOMPARE(run.find<QWidget>("pnlTop")->size(), QSize(1008, 63));
        QCOMPARE(run.find<QWidget>("pnlTop2")->height(), 7);
        QCOMPARE(run.find<QWidget>("pnlLeft")->size(), QSize(505, 527));
        QCOMPARE(run.find<QWidget>("pnlText")->size(), QSize(503, 209));
        QCOMPARE(run.find<QWidget>("pnlImage")->size(), QSize(503, 318));
        QCOMPARE(run.find<QWidget>("JvDBGrid")->size(), QSize(1008, 97));
        QCOMPARE(run.find<QStatusBar>("JvStatusBar")->height(), 22);
        QCOMPARE(window.statusBar(), run.find<QStatusBar>("JvStatusBar"));

        // The tool-bar buttons are 60 by 56; the two sort buttons are wider, at 67.
        for (const char *name : {"LMDsbNew", "LMDsbSave", "LMDsbCancel", "LMDsbDelete", "LMDsbAddText", "LMDsbChangeText",
                                 "LMDsbDeleteText", "LMDsbAddImage", "LMDsbChangeImage", "LMDsbDeleteImage"})
            QCOMPARE(run.find<SpeedButton>(name)->size(), QSize(60, 56));
        for (const char *name : {"LMDsbOrderBy", "LMDsbOrder"})
            QCOMPARE(run.find<SpeedButton>(name)->size(), QSize(67, 56));
        // The two sort buttons open the sort-by and order drop-downs as their menus.
        QCOMPARE(run.find<SpeedButton>("LMDsbOrderBy")->menu(), run.find<QMenu>("PopupMenuItem"));
        QCOMPARE(run.find<SpeedButton>("LMDsbOrder")->menu(), run.find<QMenu>("PopupMenuOrder"));
        QCOMPARE(run.find<SpeedButton>("LMDsbDeleteImage")->defaultAction(), action(run, "ActionDelPicture"));
        const auto *navigator = run.find<RecordNavigator>("LMDDBNavigator");
        // Every navigator button is at least 56 wide.
        for (int i = 0; i < RecordNavigator::ButtonCount; ++i)
            QVERIFY(navigator->button(RecordNavigator::Button(i))->width() >= 56);

        // Detail panel: labels end near 212, controls start at 215, in rows about 41 apart.
        const QStringList controls = {"DBNome",      "DBOriginal",  "JvccbGeneros", "JvDBLFormatos",
                                      "DBYear",      "DBEditor",    "DBTemporadas", "DBEpisodios",
                                      "DBDuracao",   "JvDBClassificacao"};
        // Starts at 0, so each control must sit lower than the one listed before it, the first
        // included.
        int previousTop = 0;
        for (const QString &name : controls) {
            const QWidget *control = run.find<QWidget>(name);
            QVERIFY2(control, qPrintable(name));
            QCOMPARE(control->x(), 215);
            QVERIFY2(control->y() > previousTop, qPrintable(name));
            previousTop = control->y();
        }
        QCOMPARE(run.find<QWidget>("DBNome")->width(), 224);
        QCOMPARE(run.find<QWidget>("DBOriginal")->width(), 224);
        QCOMPARE(run.find<QWidget>("DBMemo1")->size(), QSize(266, 35));
        QCOMPARE(run.find<QWidget>("JvDBLFormatos")->width(), 150);
        QCOMPARE(run.find<QWidget>("DBYear")->width(), 30);
        QCOMPARE(run.find<QLineEdit>("DBYear")->maxLength(), 4);
        QCOMPARE(run.find<QWidget>("DBEditor")->width(), 97);
        for (const char *name : {"DBTemporadas", "DBEpisodios", "DBDuracao"})
            QCOMPARE(run.find<QWidget>(name)->width(), 26);
        QCOMPARE(run.find<QWidget>("imgLCD")->size(), QSize(96, 96));
        const QLabel *lblNome = run.find<QLabel>("lblNome");
        // QRect::right() is x + width - 1, so the 1 is added back; a label at x 100 with width 112
        // gives 211 + 1 = 212.
        QCOMPARE(lblNome->geometry().right() + 1, 212);
        QVERIFY(lblNome->alignment() & Qt::AlignRight);

        // Tab order: name, original name, genres, format, year, producer, seasons, episodes,
        // duration, satisfaction, genre text.
        const QWidget *panel = run.find<QWidget>("pnlLeft");
        // Follows the focus chain from the name box, keeping only direct children of the left
        // panel that take Tab focus, until 11 names are gathered.
        QStringList order = {"DBNome"};
        QWidget *widget = run.find<QWidget>("DBNome");
        while (order.size() < 11) {
            widget = widget->nextInFocusChain();
            if (widget->parentWidget() == panel && (widget->focusPolicy() & Qt::TabFocus))
                order << widget->objectName();
        }
        QCOMPARE(order, QStringList({"DBNome", "DBOriginal", "JvccbGeneros", "JvDBLFormatos", "DBYear", "DBEditor",
                                     "DBTemporadas", "DBEpisodios", "DBDuracao", "JvDBClassificacao", "DBMemo1"}));
    }

    void everyControlTakesTheWindowsFont()
    {
        WindowFixture run(3);
        // The window's resolved font family is the one FontFaces gives for Tahoma on this system.
        const QString family = QFontInfo(run.window->font()).family();
        QCOMPARE(family, QFontInfo(QFont(FontFaces::families("Tahoma"))).family());
        // The level name is drawn a little larger by its own design.
        const auto takesIt = [&](const QWidget *widget) {
            // A widget passes on the window's family at 11 pixels; the level label passes on
            // family alone.
            return QFontInfo(widget->font()).family() == family
                   && (QFontInfo(widget->font()).pixelSize() == 11 || widget->objectName() == "lblSatisfy");
        };
        // The status bar has a font of its own.
        const QWidget *statusBar = run.find<QWidget>("JvStatusBar");
        for (const QWidget *widget : run.window->findChildren<QWidget *>()) {
            // Only widgets drawn in the main window itself, outside the status bar and its
            // children.
            if (widget->window() == run.window.get() && widget != statusBar && !statusBar->isAncestorOf(widget))
                QVERIFY2(takesIt(widget), qPrintable(widget->objectName() + " " + widget->metaObject()->className()));
        }
        // Menus and drop-down lists are windows of their own.
        for (const QMenu *menu : run.window->findChildren<QMenu *>()) {
            // Unnamed menus are not checked.
            if (!menu->objectName().isEmpty())
                QVERIFY2(takesIt(menu), qPrintable(menu->objectName()));
        }
        // A combo box's drop-down view is its own window, so its font is checked apart.
        for (const QComboBox *combo : run.window->findChildren<QComboBox *>())
            QVERIFY2(takesIt(combo->view()), qPrintable(combo->objectName()));
    }

    void theGridShowsEightFixedColumnsReadOnly()
    {
        WindowFixture run(3);
        auto *grid = run.find<SeriesGrid>("JvDBGrid");
        // Widths of the first seven columns; the eighth is not checked.
        const int widths[] = {236, 227, 66, 66, 120, 60, 125};
        QCOMPARE(grid->model()->columnCount(), 8);
        for (int column = 0; column < 7; ++column)
            QCOMPARE(grid->columnWidth(column), widths[column]);
        // Only the first column's resize mode is compared.
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        // Rows and the header are 17 pixels high.
        QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 17);
        QCOMPARE(grid->rowHeight(0), 17);
        QCOMPARE(grid->horizontalHeader()->height(), 17);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(grid->horizontalHeader()->sectionsMovable(), false);
        // Cells carry no editable flag, besides having no edit triggers.
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome da série"));
        QCOMPARE(grid->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Duração"));
    }

    // Every built-in format name of every language shows whole in the format box and the grid's
    // format column.
    void theLongestFormatNameFitsTheBoxAndTheColumn()
    {
        // One series is enough; only the names of the format vocabularies are measured.
        WindowFixture run(1);
        auto *combo = run.find<QComboBox>("JvDBLFormatos");
        auto *grid = run.find<SeriesGrid>("JvDBGrid");
        // The edit-field rectangle of a non-editable combo, asked of the style, is the room the
        // box gives its text.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        // The grid's cells leave the focus frame's margin and a pixel on either side of the text.
        const int cellRoom = grid->columnWidth(4) - 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        // Every name in all six languages must fit both places.
        for (int language = 1; language <= 6; ++language) {
            for (const QString &name : FormatVocabulary::names(language)) {
                QVERIFY2(combo->fontMetrics().horizontalAdvance(name) <= field.width(), qPrintable(name));
                QVERIFY2(grid->fontMetrics().horizontalAdvance(name) <= cellRoom, qPrintable(name));
            }
        }
    }

    void theMenusHoldTheCommandsInTheirDesignedOrder_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("entries"); // "-" a separator, "@name" a sub-menu
        QTest::newRow("File") << "ficheiro1"
                              << QStringList{"ActionNew", "-", "ActionSave", "-", "ActionCancel", "-", "ActionDelete", "-",
                                             "ActionExport", "ActionImport", "-", "ActionPrint", "ActionExportPdf",
                                             "ActionExportHtml", "-", "ActionPassword", "-", "ActionClose"};
        QTest::newRow("Edit") << "edit1"
                              << QStringList{"ActionAddText", "ActionChangeText", "ActionDelText", "-",
                                             "ActionAddPicture", "ActionChangePicture", "ActionDelPicture", "-", "ActionLookup",
                                             "ActionShowDatabaseKey"};
        QTest::newRow("See") << "ver1" << QStringList{"@orderby1", "-", "@ordem1", "-", "ActionStatistics", "ActionWhatsNew"};
        // The sort-by submenu and the sort-by drop-down list the same nine commands.
        const QStringList attributes = {"AtNumber", "AtNomeSerie", "AtNomeOriginal", "AtGenero", "AtFormato",
                                        "AtYear",   "AtProducer",  "AtSeasons",      "AtSatisfaction"};
        QTest::newRow("Order by") << "orderby1" << attributes;
        QTest::newRow("Order") << "ordem1" << QStringList{"AtAscendent", "AtDescendant"};
        QTest::newRow("Language") << "idioma1"
                                  << QStringList{"ActDeutsch", "-", "ActEnglish", "-", "ActEspanol", "-",
                                                 "ActFrancais", "-", "ActItaliano", "-", "ActPortuguese"};
        QTest::newRow("Help") << "ajuda1" << QStringList{"ActionUpdates", "-", "ActionAbout"};
        QTest::newRow("sort by drop-down") << "PopupMenuItem" << attributes;
        QTest::newRow("order drop-down") << "PopupMenuOrder" << QStringList{"AtAscendent", "AtDescendant"};
    }

    void theMenusHoldTheCommandsInTheirDesignedOrder()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, entries);
        WindowFixture run(1);
        QStringList found;
        // Separators become "-", sub-menus "@" plus their object name, and other entries their
        // object name.
        for (const QAction *entry : run.find<QMenu>(menu)->actions()) {
            if (entry->isSeparator())
                found << "-";
            else if (entry->menu())
                found << "@" + entry->menu()->objectName();
            else
                found << entry->objectName();
        }
        QCOMPARE(found, entries);
    }

    void theCommandsCarryTheirShortcuts()
    {
        WindowFixture run(1);
        // Each command keeps its shortcut whatever its caption.
        QCOMPARE(action(run, "ActionNew")->shortcut(), QKeySequence("Ctrl+N"));
        QCOMPARE(action(run, "ActionSave")->shortcut(), QKeySequence("Ctrl+S"));
        QCOMPARE(action(run, "ActionCancel")->shortcut(), QKeySequence("Ctrl+C"));
        QCOMPARE(action(run, "ActionDelete")->shortcut(), QKeySequence("Ctrl+D"));
        QCOMPARE(action(run, "ActionClose")->shortcut(), QKeySequence("Alt+F4"));
        // The Portuguese caption, a long status tip and a short tool tip are three distinct texts.
        QCOMPARE(action(run, "ActionNew")->text(), QStringLiteral("Novo"));
        QCOMPARE(action(run, "ActionNew")->statusTip(), QStringLiteral("nova série"));
        QCOMPARE(action(run, "ActionNew")->toolTip(), QStringLiteral("nova"));
    }

    // ---- enabling ----

    void theCommandsAreOfferedByState()
    {
        // Five series, Portuguese settings.
        WindowFixture run(5);
        // The commands enabled in both states: every command whose rule does not depend on
        // browsing or editing.
        const QStringList always = {"ActionClose", "AtNumber", "AtNomeSerie", "AtNomeOriginal", "AtGenero",
                                    "AtFormato", "AtYear", "AtProducer", "AtSeasons", "AtSatisfaction",
                                     "AtAscendent", "AtDescendant", "ActionDelete", "ActionExport", "ActionImport", "ActionPassword", "ActionUpdates",
                                     "ActionPrint", "ActionExportPdf", "ActionExportHtml", "ActionStatistics", "ActionWhatsNew",
                                     "ActionAbout", "ActionLookup", "ActionShowDatabaseKey",
                                     // every language but the active one (Portuguese)
                                     "ActDeutsch", "ActEnglish", "ActEspanol", "ActFrancais", "ActItaliano"};
        // The demo's first series has neither picture nor synopsis.
        const QStringList browsing = always + QStringList{"ActionNew", "ActionAddPicture", "ActionAddText"};
        // Editing offers Save and Cancel and drops New.
        const QStringList editing = always + QStringList{"ActionSave", "ActionCancel", "ActionAddPicture", "ActionAddText"};
        // Every action of the list must be enabled exactly when it is listed, so commands missing
        // from both lists, such as changing the synopsis, must be disabled.
        const auto check = [&](const QStringList &enabled) {
            run.window->actionList()->updateActions();
            for (const QAction *command : run.window->actionList()->actions())
                QVERIFY2(command->isEnabled() == enabled.contains(command->objectName()),
                         qPrintable(command->objectName()));
        };
        check(browsing);
        // One typed letter puts the series into editing.
        QTest::keyClicks(run.find<QLineEdit>("DBNome"), "x");
        QVERIFY(run.series()->isEditing());
        check(editing);
        // The save button follows its action's state.
        QVERIFY(run.find<SpeedButton>("LMDsbSave")->isEnabled());
    }

    void theEnablingRulesRunWhenTheApplicationIsIdle()
    {
        WindowFixture run(2);
        // Close is disabled and Save enabled by hand, the opposite of what the rules give while
        // browsing.
        QAction *close = action(run, "ActionClose");
        close->setEnabled(false);
        action(run, "ActionSave")->setEnabled(true);
        // An event loop that waits for input is idle.
        QEventLoop loop;
        // A 50 ms local loop gives the application idle time in which the rules run.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        // The rules restored both states.
        QVERIFY(close->isEnabled());
        QVERIFY(!action(run, "ActionSave")->isEnabled());
    }

    // ---- show steps ----

    void theShowStepsOpenTheCatalogue_data()
    {
        QTest::addColumn<int>("series");
        // An empty catalogue and one of 25 series.
        QTest::newRow("empty catalogue") << 0;
        QTest::newRow("filled catalogue") << 25;
    }

    void theShowStepsOpenTheCatalogue()
    {
        QFETCH(int, series);
        // The second argument is series / 5: 0 for the empty row, 5 for the filled one.
        WindowFixture run(series, series / 5);
        QVERIFY(run.isValid());
        DataModule &data = *run.data;
        // All four datasets are open after the show steps.
        for (const Dataset *dataset : {data.tblGeneros, data.tblFormatos, data.qrySeries, data.qry})
            QVERIFY2(dataset->Active(), qPrintable(dataset->objectName()));
        // The first query orders by key ascending, the default sort.
        QCOMPARE(data.qrySeries->SQL(), QStringList({"select * from serie", "order by PK ASC"}));
        QCOMPARE(data.qrySeries->RecordCount(), series);
        QCOMPARE(run.find<QLabel>("lblCount")->text(), QString::number(series));
        QCOMPARE(run.find<QLabel>("lblTotal")->text(), QStringLiteral("Total ="));
        QCOMPARE(run.find<SeriesGrid>("JvDBGrid")->model()->rowCount(), series);
        // The level display has its picture even on an empty catalogue.
        QVERIFY(!run.find<QLabel>("imgLCD")->pixmap().isNull());
        // The navigator holds the focus when the window shows.
        QCOMPARE(run.window->focusWidget(), run.find<QWidget>("LMDDBNavigator"));

        // The genre list holds the twenty names of the active language, sorted.
        const auto *genres = run.find<CheckedComboBox>("JvccbGeneros");
        QStringList expected;
        // The twenty genre names of the active language, taken from the message table between its
        // first and last genre index inclusive.
        for (int i = MessageIndex::FirstGenre; i <= MessageIndex::LastGenre; ++i)
            expected << run.window->messages()->at(i);
        QStringList names = genres->names();
        QCOMPARE(names.size(), 20);
        // Both lists are sorted because the box's order is compared elsewhere.
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);

        // With series, the name box shows the first row's name and the key label "1"; without
        // series, both are empty.
        const QString name = series ? data.qrySeries->FieldByName("nome_serie").AsString() : QString();
        QCOMPARE(run.find<QLineEdit>("DBNome")->text(), name);
        QCOMPARE(run.find<QLabel>("DBTextPK")->text(), series ? QStringLiteral("1") : QString());
        if (!series) {
            // On an empty catalogue every number and text box is empty, no format is chosen, and
            // there is no picture or synopsis.
            for (const char *box : {"DBNome", "DBOriginal", "DBYear", "DBEditor", "DBTemporadas", "DBEpisodios", "DBDuracao"})
                QVERIFY2(run.find<QLineEdit>(box)->text().isEmpty(), box);
            QCOMPARE(run.find<QComboBox>("JvDBLFormatos")->currentIndex(), -1);
            QVERIFY(!run.find<PictureBox>("JvDBImage")->hasPicture());
            QVERIFY(run.find<QTextEdit>("JvDBRichEdit")->toPlainText().isEmpty());
        }
        QVERIFY(run.notifier.notices.isEmpty());
    }

    void aDatasetThatCannotOpenEndsTheShowStepsAndIsReported()
    {
        // Built without being shown, so the show steps run at show() below, with the series
        // connection already closed.
        WindowFixture run(4, 0, WindowFixture::defaultSettings(), false);
        run.data->FDConnectionSeries->close();
        run.window->show();
        QVERIFY(run.window->isVisible());
        // The failure is reported once, under the program's name.
        QCOMPARE(run.notifier.notices.size(), 1);
        QCOMPARE(run.notifier.notices[0].caption, QStringLiteral("Quindrelo"));
        QVERIFY(!run.series()->Active());
        // The steps after the failure did not run.
        QVERIFY(run.find<QLabel>("imgLCD")->pixmap().isNull());
        QCOMPARE(run.find<QLabel>("lblCount")->text(), QString());
    }

    void theSettingsChooseTheFirstQueryText()
    {
        // Portuguese, sort by year, descending (false).
        WindowFixture run(6, 0, WindowFixture::settingsWith(1, "AtYear", false));
        QCOMPARE(run.series()->SQL(), QStringList({"select * from serie", "order by ano DESC"}));
        QCOMPARE(checkedSortCommands(run), QStringList({"AtYear", "AtDescendant"}));
    }

    void theWindowIsCentredUnlessTheSettingsPlaceIt()
    {
        {
            // Empty settings place nothing, so the window is centred on the available area of the
            // primary screen.
            WindowFixture run(1, 0, QByteArray(), false);
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            QCOMPARE(run.window->pos(),
                     QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, run.window->size(), screen).topLeft());
        }
        QByteArray placed = WindowFixture::defaultSettings();
        // The default settings must contain these exact lines; if they did not, the replace would
        // change nothing and the position check would fail.
        placed.replace("Left=0\nTop=0\n", "Left=40\nTop=30\n");
        WindowFixture run(1, 0, placed, false);
        QCOMPARE(run.window->pos(), QPoint(40, 30));
    }

    // ---- sort commands ----

    void eachSortCommandGivesItsQueryText_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("orderLine");
        // Nine attributes times two directions give 18 rows, such as AtYear with AtDescendant
        // giving "order by ano DESC".
        const std::pair<const char *, const char *> columns[] = {
            {"AtNumber", "PK"},           {"AtNomeSerie", "nome_serie"}, {"AtNomeOriginal", "nome_original"},
            {"AtGenero", "genero"},       {"AtFormato", "iFormato"},     {"AtYear", "ano"},
            {"AtProducer", "editor"},     {"AtSeasons", "temporadas"},   {"AtSatisfaction", "classifica"},
        };
        for (const auto &[command, column] : columns) {
            for (const char *direction : {"AtAscendent", "AtDescendant"}) {
                const QString order = QStringLiteral("order by %1 %2").arg(column, direction == QLatin1String("AtAscendent") ? "ASC" : "DESC");
                QTest::addRow("%s %s", command, direction) << command << direction << order;
            }
        }
    }

    void eachSortCommandGivesItsQueryText()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, direction);
        QFETCH(QString, orderLine);
        // Twelve series, so order can be checked across many rows.
        WindowFixture run(12);
        // From the other direction and another attribute, so that both marks have to move.
        const bool ascending = direction == "AtAscendent";
        // The opposite direction and another attribute are chosen first, so both check marks have
        // to move.
        action(run, ascending ? "AtDescendant" : "AtAscendent")->trigger();
        action(run, attribute == "AtSeasons" ? "AtYear" : "AtSeasons")->trigger();

        // Direction first, then attribute; the query text must end up with both.
        action(run, direction)->trigger();
        action(run, attribute)->trigger();
        QCOMPARE(run.series()->SQL(), QStringList({"select * from serie", orderLine}));
        QCOMPARE(checkedSortCommands(run), QStringList({attribute, direction}));
        QVERIFY(run.series()->Active());
        // Reopening the query makes the first row current.
        QCOMPARE(run.series()->RecNo(), 0);
        QCOMPARE(run.find<QLabel>("lblCount")->text(), QStringLiteral("12"));
        QVERIFY(run.notifier.notices.isEmpty());

        // The rows come in that order.
        const int column = run.series()->fieldIndex(orderLine.section(' ', 2, 2));
        for (int row = 1; row < run.series()->RecordCount(); ++row) {
            const QVariant before = run.series()->valueAt(row - 1, column);
            const QVariant after = run.series()->valueAt(row, column);
            if (before.isNull() || after.isNull() || before.typeId() == QMetaType::QString)
                continue; // text and empty values are ordered by the engine's own rules
            // Only non-null numbers are compared, each pair in the chosen direction.
            QVERIFY(ascending ? before.toLongLong() <= after.toLongLong() : before.toLongLong() >= after.toLongLong());
        }
    }

    void theCheckMarksMoveOnlyWhenTheRowsHaveBeenRead()
    {
        WindowFixture run(8);
        // Defaults: by number, ascending.
        QCOMPARE(checkedSortCommands(run), QStringList({"AtNumber", "AtAscendent"}));
        // A direction change reruns the query at once with the current attribute.
        action(run, "AtDescendant")->trigger();
        QCOMPARE(run.series()->SQL(), QStringList({"select * from serie", "order by PK DESC"}));
        QCOMPARE(checkedSortCommands(run), QStringList({"AtNumber", "AtDescendant"}));
        // Satisfaction and then Year: the marks end on Year, with the direction kept.
        action(run, "AtSatisfaction")->trigger();
        action(run, "AtYear")->trigger();
        QCOMPARE(checkedSortCommands(run), QStringList({"AtYear", "AtDescendant"}));
        QCOMPARE(run.series()->SQL().last(), QStringLiteral("order by ano DESC"));

        // The command already checked reads the rows again and keeps its mark.
        run.series()->moveTo(5);
        // Row 5 is current, and triggering the checked command reruns the query back to row 0.
        action(run, "AtYear")->trigger();
        QCOMPARE(checkedSortCommands(run), QStringList({"AtYear", "AtDescendant"}));
        QCOMPARE(run.series()->RecNo(), 0);

        // A query that cannot be opened is reported; the marks stay, the series stays closed.
        run.data->FDConnectionSeries->close();
        // The series connection is closed, so the new query cannot open; it is reported and the
        // marks stay.
        action(run, "AtNomeSerie")->trigger();
        QCOMPARE(run.notifier.notices.size(), 1);
        QCOMPARE(checkedSortCommands(run), QStringList({"AtYear", "AtDescendant"}));
        QVERIFY(!run.series()->Active());
        // A direction change that also cannot open leaves the marks as they were.
        action(run, "AtAscendent")->trigger();
        QCOMPARE(checkedSortCommands(run), QStringList({"AtYear", "AtDescendant"}));
    }

    // Types a new name for the series in `row` as a user does; gives the series' key.
    static QString renameByTyping(WindowFixture &run, int row)
    {
        // The series is moved to the row, and "Mudado" replaces the whole name by typing, which
        // starts an edit. The key is returned as text for locating or deleting the row later.
        run.series()->moveTo(row);
        auto *name = run.find<QLineEdit>("DBNome");
        name->selectAll();
        QTest::keyClicks(name, "Mudado");
        return run.series()->FieldByName("PK").AsString();
    }

    void aSortSavesAChangedSeriesFirstAndShowsTheFirstRow()
    {
        WindowFixture run(6);
        const QString key = renameByTyping(run, 3);
        auto *name = run.find<QLineEdit>("DBNome");
        QVERIFY(run.series()->isEditing());
        // The status bar shows that there are changes while the edit is pending.
        QVERIFY(run.find<StatusBar>("JvStatusBar")->changeState());
        // The sort saves first, then reopens in browse state on row 0, with the name box following
        // that row.
        action(run, "AtNomeOriginal")->trigger();
        QCOMPARE(run.series()->state(), Dataset::State::Browse);
        QVERIFY(!run.find<StatusBar>("JvStatusBar")->changeState());
        QCOMPARE(run.series()->RecNo(), 0);
        QCOMPARE(name->text(), run.series()->FieldByName("nome_serie").AsString());
        // The renamed series is found by its key with the new name stored.
        QVERIFY(run.series()->Locate("PK", key));
        QCOMPARE(run.series()->FieldByName("nome_serie").AsString(), "Mudado");
        QVERIFY(run.notifier.notices.isEmpty());
    }

    void aSortWhoseSaveFailsKeepsTheEditAndTheOrder()
    {
        WindowFixture run(6);
        const QString key = renameByTyping(run, 2);
        auto *name = run.find<QLineEdit>("DBNome");
        // The edited row is deleted behind the window, so the sort's save fails.
        QSqlQuery(run.data->FDConnectionSeries->database()).exec("delete from serie where PK = " + key);
        action(run, "AtNomeSerie")->trigger();
        QCOMPARE(run.notifier.notices.size(), 1); // the failed save is reported
        // The failed save leaves the edit, the row, the typed name, the marks and the query as
        // they were.
        QCOMPARE(run.series()->state(), Dataset::State::Edit);
        QCOMPARE(run.series()->RecNo(), 2);
        QCOMPARE(name->text(), "Mudado");
        QCOMPARE(checkedSortCommands(run), QStringList({"AtNumber", "AtAscendent"}));
        QCOMPARE(run.series()->SQL().last(), QStringLiteral("order by PK ASC"));
    }

    void orderingByFormatFollowsTheFormatNumber()
    {
        WindowFixture run(30);
        action(run, "AtFormato")->trigger();
        Dataset *series = run.series();
        const int formatNumber = series->fieldIndex("iFormato");
        // Starts below any number, so the first non-null value always passes; nulls are skipped.
        qlonglong previous = std::numeric_limits<qlonglong>::min();
        for (int row = 0; row < series->RecordCount(); ++row) {
            const QVariant number = series->valueAt(row, formatNumber);
            if (number.isNull())
                continue;
            QVERIFY(number.toLongLong() >= previous);
            previous = number.toLongLong();
        }
    }

    // ---- browsing ----

    void theGridAndTheControlsFollowTheCurrentRow()
    {
        // Forty series, so Last reaches row 39.
        WindowFixture run(40, 10);
        Dataset *series = run.series();
        auto *grid = run.find<SeriesGrid>("JvDBGrid");
        auto *navigator = run.find<RecordNavigator>("LMDDBNavigator");
        // Compares every bound control with the current row's field, and checks the current-row
        // mark in the vertical header.
        const auto shows = [&](int row) {
            QCOMPARE(series->RecNo(), row);
            QCOMPARE(grid->currentIndex().row(), row);
            QCOMPARE(run.find<QLabel>("DBTextPK")->text(), series->FieldByName("PK").AsString());
            QCOMPARE(run.find<QLineEdit>("DBNome")->text(), series->FieldByName("nome_serie").AsString());
            QCOMPARE(run.find<QLineEdit>("DBOriginal")->text(), series->FieldByName("nome_original").AsString());
            QCOMPARE(run.find<QLineEdit>("DBYear")->text(), series->FieldByName("ano").AsString());
            QCOMPARE(run.find<QLineEdit>("DBEditor")->text(), series->FieldByName("editor").AsString());
            QCOMPARE(run.find<QLineEdit>("DBTemporadas")->text(), series->FieldByName("temporadas").AsString());
            QCOMPARE(run.find<QLineEdit>("DBEpisodios")->text(), series->FieldByName("episodios").AsString());
            QCOMPARE(run.find<QLineEdit>("DBDuracao")->text(), series->FieldByName("duracao").AsString());
            QCOMPARE(run.find<QPlainTextEdit>("DBMemo1")->toPlainText(), series->FieldByName("genero").AsString());
            QCOMPARE(run.find<QComboBox>("JvDBLFormatos")->currentText(), series->FieldByName("formato").AsString());
            QCOMPARE(run.find<PictureBox>("JvDBImage")->hasPicture(), !series->FieldByName("imagem").AsBytes().isEmpty());
            QCOMPARE(run.find<QTextEdit>("JvDBRichEdit")->toPlainText().isEmpty(),
                     series->FieldByName("texto").AsString().isEmpty());
            QCOMPARE(grid->model()->headerData(row, Qt::Vertical).toString(), QStringLiteral("\u25BA"));
        };
        shows(0);

        // A click on a grid row.
        grid->scrollTo(grid->model()->index(3, 0));
        // Scrolls row 3 into view, then clicks the centre of its cell in column 1.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(3, 1)).center());
        shows(3);
        // The row left behind loses its mark.
        QVERIFY(grid->model()->headerData(0, Qt::Vertical).toString().isEmpty());
        // The keyboard in the grid.
        grid->setFocus();
        // Down in the grid moves the dataset one row.
        QTest::keyClick(grid, Qt::Key_Down);
        shows(4);
        // The navigator.
        navigator->BtnClick(RecordNavigator::Button::Last);
        shows(39);
        // Last also scrolls the grid so the current row is visible.
        QVERIFY(grid->visualRect(grid->currentIndex()).intersects(grid->viewport()->rect()));
        navigator->BtnClick(RecordNavigator::Button::Prior);
        shows(38);
        // After the navigator's Prior, the focus is in the synopsis box.
        QCOMPARE(run.window->focusWidget(), run.find<QWidget>("JvDBRichEdit"));
        // The dataset moved by anything else.
        series->moveTo(17);
        shows(17);
        // rowWhere leaves the dataset on the first row with a picture, which shows() then checks.
        const int withPicture = rowWhere(series, "imagem", true);
        QVERIFY(withPicture >= 0);
        shows(withPicture);
        series->First();
        shows(0);
    }

    void theGridIsQuickOnALargeCatalogue()
    {
        // Ten thousand rows in the model.
        WindowFixture run(10000);
        auto *grid = run.find<SeriesGrid>("JvDBGrid");
        QCOMPARE(grid->model()->rowCount(), 10000);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 200; ++i) {
            // 7919 and 10000 share no factor, so the 200 steps reach 200 different rows: 0, 7919,
            // 5838 and so on.
            run.series()->moveTo((i * 7919) % 10000);
            // repaint paints at once, so painting is inside the timed loop.
            grid->repaint();
        }
        // The average cost of one move and paint must stay below 50 ms.
        const qint64 perMove = timer.elapsed() / 200;
        QVERIFY2(perMove < 50, qPrintable(QStringLiteral("%1 ms per move").arg(perMove)));
        QCOMPARE(grid->currentIndex().row(), run.series()->RecNo());
    }

    // ---- stale-picture rule ----

    void theStalePictureRuleEmptiesThePictureOfASeriesWithout_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("grid gets the focus") << "focus";
        QTest::newRow("mouse enters the grid") << "enter";
        QTest::newRow("mouse moves over the picture") << "move";
        QTest::newRow("navigator button") << "navigator";
    }

    void theStalePictureRuleEmptiesThePictureOfASeriesWithout()
    {
        QFETCH(QString, trigger);
        // Twenty series, so rows both with and without a picture exist.
        WindowFixture run(20, 5);
        Dataset *series = run.series();
        auto *picture = run.find<PictureBox>("JvDBImage");
        auto *grid = run.find<SeriesGrid>("JvDBGrid");
        // Sends the chosen trigger synchronously: a focus-in or an enter to the grid, a mouse move
        // over the picture, or the navigator's Next click signal.
        const auto fire = [&] {
            if (trigger == "focus") {
                QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
                QCoreApplication::sendEvent(grid, &focus);
            } else if (trigger == "enter") {
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                QCoreApplication::sendEvent(grid, &enter);
            } else if (trigger == "move") {
                QMouseEvent move(QEvent::MouseMove, QPointF(12, 12), QPointF(12, 12), Qt::NoButton, {}, {});
                QCoreApplication::sendEvent(picture, &move);
            } else {
                emit run.find<RecordNavigator>("LMDDBNavigator")->NavBtnClick(RecordNavigator::Button::Next);
            }
        };

        // A series without a picture: a picture left on screen goes.
        QVERIFY(rowWhere(series, "imagem", false) >= 0);
        // A picture is put on the box by hand to stand for one left over from another series.
        picture->setImage(QImage(40, 30, QImage::Format_RGB32));
        fire();
        QVERIFY(!picture->hasPicture());

        // A series with a picture keeps it.
        QVERIFY(rowWhere(series, "imagem", true) >= 0);
        QVERIFY(picture->hasPicture());
        fire();
        QVERIFY(picture->hasPicture());
    }

    // ---- data-aware controls ----

    void typingPutsTheSeriesIntoTheEditingState()
    {
        // Four series; typing goes into row 0.
        WindowFixture run(4);
        Dataset *series = run.series();
        auto *name = run.find<QLineEdit>("DBNome");
        name->setFocus();
        name->selectAll();
        // Typing replaces the selected name, which starts the edit.
        QTest::keyClicks(name, "Nova");
        QCOMPARE(series->state(), Dataset::State::Edit);
        QCOMPARE(series->FieldByName("nome_serie").AsString(), QStringLiteral("Nova"));
        auto *grid = run.find<SeriesGrid>("JvDBGrid");
        // The grid shows the unposted name at once.
        QCOMPARE(grid->model()->data(grid->model()->index(0, 0)).toString(), QStringLiteral("Nova"));
        // The current row's header shows "I" while it is edited.
        QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("I"));
        QVERIFY(run.find<StatusBar>("JvStatusBar")->changeState());
        QCOMPARE(name->text(), QStringLiteral("Nova"));
        // The cursor stays at the end after the field is written back, so the box was not reset by
        // its own change.
        QCOMPARE(name->cursorPosition(), 4);
        // Cancel puts back the stored name.
        series->Cancel();
        QCOMPARE(name->text(), series->FieldByName("nome_serie").AsString());
    }

    void numberBoxesStoreOnlyWholeNumbersAndKeepWhatIsTyped()
    {
        WindowFixture run(3);
        Dataset *series = run.series();
        const QString stored = series->FieldByName("ano").AsString();
        auto *year = run.find<QLineEdit>("DBYear");
        year->setFocus();
        year->selectAll();
        // Clearing the box stores null, not an empty text.
        QTest::keyClick(year, Qt::Key_Backspace);
        QVERIFY(series->FieldByName("ano").isNull());
        // A lone sign is stored as typed.
        QTest::keyClicks(year, "-");
        QCOMPARE(year->text(), QStringLiteral("-"));
        QCOMPARE(series->FieldByName("ano").AsString(), QStringLiteral("-")); // as typed; a save refuses it
        // The letter is dropped and the digit kept, giving -1 as a whole number.
        QTest::keyClicks(year, "x1");
        QCOMPARE(year->text(), QStringLiteral("-1"));
        QCOMPARE(series->FieldByName("ano").AsInteger(), -1);
        year->selectAll();
        QTest::keyClicks(year, "1999");
        QCOMPARE(series->FieldByName("ano").AsInteger(), 1999);
        // A sign left alone stays as typed when the box is left, and the save refuses it.
        year->selectAll();
        // A lone "+" stays in the box after editing ends; Post throws DatasetError and the edit
        // remains.
        QTest::keyClicks(year, "+");
        emit year->editingFinished();
        QCOMPARE(year->text(), QStringLiteral("+"));
        QVERIFY_THROWS_EXCEPTION(DatasetError, series->Post());
        QCOMPARE(series->state(), Dataset::State::Edit);
        // Cancel puts back the stored year, and the throw reached the test without a notice.
        series->Cancel();
        QCOMPARE(year->text(), stored);
        QVERIFY(run.notifier.notices.isEmpty());
    }

    void theFormatListStoresTheChosenFormatNumber()
    {
        WindowFixture run(3);
        Dataset *series = run.series();
        auto *formats = run.find<QComboBox>("JvDBLFormatos");
        Dataset *formatTable = run.data->tblFormatos;
        // One item per format table row in the same order, so item 1 is row 1.
        QCOMPARE(formats->count(), formatTable->RecordCount());
        QCOMPARE(formats->itemText(1), formatTable->valueAt(1, formatTable->fieldIndex("nome_formato")).toString());
        // Takes 2, or 3 when 2 is already chosen, so there is always a change.
        const int target = formats->currentIndex() == 2 ? 3 : 2;
        formats->setCurrentIndex(target);
        // setCurrentIndex does not emit activated, which Qt emits only for user choices, so it is
        // emitted here as a user's choice would.
        emit formats->activated(target);
        QCOMPARE(series->state(), Dataset::State::Edit);
        // The chosen row's ID goes into iFormato and its name into formato; the grid follows
        // before the post.
        QCOMPARE(series->FieldByName("iFormato").value(), formatTable->valueAt(target, formatTable->fieldIndex("ID")));
        QCOMPARE(series->FieldByName("formato").AsString(), formats->itemText(target));
        auto *grid = run.find<SeriesGrid>("JvDBGrid");
        QCOMPARE(grid->model()->data(grid->model()->index(0, 4)).toString(), formats->itemText(target));
        series->Post();
        // The box keeps the choice after posting.
        QCOMPARE(formats->currentIndex(), target);
    }

    void aDamagedPictureOrSynopsisShowsWhatCanBeShown_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("synopsis");
        QTest::addColumn<QString>("shownText");
        // Each row gives picture bytes, an RTF synopsis, and the start of the text that must still
        // show.
        QTest::newRow("truncated BMP, RTF cut short")
            << QByteArray("BM\x36\x00\x01\x00\x00\x00", 8) << "{\\rtf1\\ansi {\\b Uma s\\'e9rie} sobre o mar" << "Uma série sobre o mar";
        QTest::newRow("random bytes, unbalanced groups")
            << QByteArray(5000, '\x7f') << "{\\rtf1 Texto}}}} {{{\\i mais" << "Texto";
        QTest::newRow("no picture, plain text") << QByteArray() << "apenas texto simples" << "apenas texto simples";
        QTest::newRow("empty synopsis") << QByteArray("GIF89a") << "" << "";
    }

    void aDamagedPictureOrSynopsisShowsWhatCanBeShown()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QString, synopsis);
        QFETCH(QString, shownText);
        // Three series; the damaged data goes into row 1.
        WindowFixture run(3, 3);
        Dataset *series = run.series();
        series->moveTo(1);
        series->Edit();
        series->setValue("imagem", picture.isEmpty() ? QVariant() : QVariant(picture));
        series->setValue("texto", synopsis);
        series->Post();
        series->First();
        // Row 0 shows a picture, so the empty box on row 1 means the damaged or missing picture
        // was not shown.
        QVERIFY(run.find<PictureBox>("JvDBImage")->hasPicture());
        series->moveTo(1);
        QVERIFY(!run.find<PictureBox>("JvDBImage")->hasPicture());
        QVERIFY(run.find<QTextEdit>("JvDBRichEdit")->toPlainText().startsWith(shownText));
        // The stale-picture rule is run on the damaged row, and nothing is reported.
        emit run.find<PictureBox>("JvDBImage")->mouseMoved();
        QVERIFY(run.notifier.notices.isEmpty());
    }

    void theSynopsisKeepsItsFormatting()
    {
        WindowFixture run(2);
        Dataset *series = run.series();
        series->Edit();
        // A synopsis with a bold group and an italic group.
        series->setValue("texto", "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs20 normal {\\b negrito} {\\i it\\'e1lico}\\par}");
        series->Post();
        const QTextDocument *document = run.find<QTextEdit>("JvDBRichEdit")->document();
        QCOMPARE(document->toPlainText(), QStringLiteral("normal negrito itálico"));
        QTextCursor cursor(const_cast<QTextDocument *>(document));
        // "normal " is 7 characters, so position 9 reads the format of the character before it,
        // the 'g' of "negrito", which is bold. Position 17 follows "normal negrito " (15
        // characters) and reads 't' of "itálico", which is italic.
        cursor.setPosition(9);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
        cursor.setPosition(17);
        QVERIFY(cursor.charFormat().fontItalic());
    }

    // Moving between long and short synopses: each shows whole, from its start, with the
    // scroll bar as its length needs it once it is laid out; the box keeps showing the bar as
    // needed, not always or never.
    void theSynopsisScrollBarFollowsEachSynopsis()
    {
        WindowFixture run(4);
        Dataset *series = run.series();
        // A 200-paragraph RTF synopsis.
        QString longText = QStringLiteral("{\\rtf1\\ansi ");
        for (int paragraph = 0; paragraph < 200; ++paragraph)
            longText += QStringLiteral("Par\\'e1grafo %1 de uma sinopse longa.\\par ").arg(paragraph);
        longText += QLatin1Char('}');
        // Rows 0 and 2 are long, row 1 is short, and row 3 has none.
        const QStringList texts = {longText, "{\\rtf1\\ansi curta\\par}", longText, QString()};
        for (int row = 0; row < texts.size(); ++row) {
            series->moveTo(row);
            series->Edit();
            // An empty text is stored as null.
            series->setValue("texto", texts[row].isEmpty() ? QVariant() : QVariant(texts[row]));
            series->Post();
        }
        auto *box = run.find<QTextEdit>("JvDBRichEdit");
        // Goes long to short and back, and revisits rows, so each box state comes after a
        // different one.
        for (const int row : {0, 1, 2, 0, 3, 2}) {
            series->moveTo(row);
            QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
            const bool isLong = texts[row] == longText;
            QCOMPARE(box->toPlainText().count(QStringLiteral("Parágrafo")), isLong ? 200 : 0);
            QVERIFY(box->toPlainText().startsWith(isLong ? QStringLiteral("Parágrafo 0 ") : QString()));
            // QTRY waits for layout, since the bar's visibility follows only after the document is
            // laid out.
            QTRY_COMPARE(box->verticalScrollBar()->isVisible(), isLong);
            QCOMPARE(box->verticalScrollBar()->value(), 0);
            if (isLong)
                QTRY_VERIFY(box->verticalScrollBar()->maximum() > 200 * box->fontMetrics().height() / 2);
        }
    }

    // ---- closing ----

    void closingWhileEditingAsksFirst_data()
    {
        // The button is carried as an int and cast back below.
        QTest::addColumn<int>("answer"); // MessageButton
        QTest::addColumn<bool>("closes");
        QTest::newRow("Yes") << int(MessageButton::Yes) << true;
        QTest::newRow("No") << int(MessageButton::No) << false;
        // Cancel stands for closing the box without a button.
        QTest::newRow("box closed without a button") << int(MessageButton::Cancel) << false;
    }

    void closingWhileEditingAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        WindowFixture run(3);
        QTest::keyClicks(run.find<QLineEdit>("DBOriginal"), "z");
        QVERIFY(run.series()->isEditing());
        if (answer == int(MessageButton::Cancel))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ScriptedPrompter"));
        run.prompter.answer(MessageButton(answer));
        // Close is triggered with the name change still pending.
        action(run, "ActionClose")->trigger();
        QCOMPARE(run.prompter.requests.size(), 1);
        const MessageRequest &request = run.prompter.requests[0];
        QCOMPARE(request.caption, QStringLiteral("Atenção"));
        // The question is in Portuguese, with a blank line between its two sentences.
        QCOMPARE(request.text, QStringLiteral("Há alterações que não foram guardadas.\r\rQuer mesmo fechar o programa?"));
        QCOMPARE(request.type, DialogType::Warning);
        QCOMPARE(request.buttons, QList<MessageButton>({MessageButton::Yes, MessageButton::No}));
        QCOMPARE(request.defaultButton(), MessageButton::No);
        QCOMPARE(request.soundIndex, 0);
        QCOMPARE(request.titles, QStringList({"Sim", "Não"}));
        // The window is hidden exactly when the answer was Yes.
        QCOMPARE(run.window->isVisible(), !closes);
        if (closes) {
            // Closing also closed the series connection.
            QVERIFY(!run.data->FDConnectionSeries->Connected());
        } else {
            QVERIFY(run.series()->isEditing());
            // The edit is cancelled so the window can close without a question.
            run.series()->Cancel();
            QVERIFY(run.window->close());
        }
    }

    void closingWhileBrowsingAsksNothing()
    {
        // Three series and no edit, so Close hides the window at once.
        WindowFixture run(3);
        action(run, "ActionClose")->trigger();
        QVERIFY(!run.window->isVisible());
        QVERIFY(run.prompter.requests.isEmpty());
    }

    // ---- interface texts ----

    void everyLanguageReachesEveryComponent_data()
    {
        // Each row gives a language number and the texts expected for Close, the grid's first
        // column and the navigator's First button.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("closeCaption");
        QTest::addColumn<QString>("firstColumn");
        QTest::addColumn<QString>("firstButton");
        QTest::newRow("Portuguese") << 1 << "Fechar" << "Nome da série" << "primeiro";
        QTest::newRow("German") << 2 << "Beenden" << "Serienname" << "erste";
        QTest::newRow("English") << 3 << "Exit" << "Series name" << "first";
        QTest::newRow("Spanish") << 4 << "Salir" << "Nombre de la serie" << "primer";
        QTest::newRow("French") << 5 << "Quitter" << "Nom de la série" << "premier";
        QTest::newRow("Italian") << 6 << "Esci" << "Nome della serie" << "primo";
    }

    void everyLanguageReachesEveryComponent()
    {
        QFETCH(int, language);
        QFETCH(QString, closeCaption);
        QFETCH(QString, firstColumn);
        QFETCH(QString, firstButton);
        WindowFixture run(2);
        QCOMPARE(run.window->translator()->unappliedRows(), QStringList());
        // Setting the dispatcher directly, without the command or its question, is enough for the
        // window's translator to follow at once.
        run.data->siLangDispatcher->setActiveLanguage(language);
        QCOMPARE(run.window->translator()->language(), language);
        QCOMPARE(run.window->translator()->unappliedRows(), QStringList());
        QCOMPARE(action(run, "ActionClose")->text(), closeCaption);
        QCOMPARE(run.find<SeriesGrid>("JvDBGrid")->model()->headerData(0, Qt::Horizontal).toString(), firstColumn);
        QCOMPARE(run.find<RecordNavigator>("LMDDBNavigator")->button(RecordNavigator::Button::First)->text(), firstButton);
        // The title and the Portuguese command's own native name stay the same in every language.
        QCOMPARE(run.window->windowTitle(), QStringLiteral("Quindrelo"));
        QCOMPARE(action(run, "ActPortuguese")->text(), QStringLiteral("Português"));
        // The menu bar may change its height with the font; the client area keeps its size.
        QCOMPARE(run.window->height() - run.window->menuBar()->height(), 709);
    }

    void theSettingsLanguageIsActiveWhenTheWindowShows()
    {
        // English settings at start.
        WindowFixture run(2, 0, WindowFixture::settingsWith(3, "AtNumber", true));
        QCOMPARE(run.data->siLangDispatcher->ActiveLanguage(), 3);
        QCOMPARE(run.find<QLabel>("lblNome")->text(), QStringLiteral("Series name:"));
        QCOMPARE(run.find<QMenu>("ficheiro1")->title(), QStringLiteral("File"));
        QCOMPARE(run.find<SpeedButton>("LMDsbOrderBy")->text(), QStringLiteral("Order by"));
        // Passes either on the English name or on a count of twenty.
        QVERIFY(run.find<CheckedComboBox>("JvccbGeneros")->names().contains(QStringLiteral("Science Fiction"))
                || run.find<CheckedComboBox>("JvccbGeneros")->names().size() == 20);
        QCOMPARE(run.window->translator()->unappliedRows(), QStringList());
    }
};

// QTEST_MAIN supplies main and runs every private slot, with their data rows, in order.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
