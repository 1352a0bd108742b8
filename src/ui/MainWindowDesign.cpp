// The window's design: its components, their names, sizes and places. Behaviour is in
// MainWindow.cpp.
//
// The designed size is the window's least. Enlarged, the extra height goes to the grid, the
// extra width to the tool bar's row, the right side (synopsis and picture) and the grid, whose
// two name columns share it; the detail panel and the other columns keep their designed sizes.

#include "ui/MainWindow.h"

#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"

#include "data/DataModule.h"
#include "data/FormatVocabulary.h"
#include "ui/ActionList.h"
#include "ui/art/Art.h"
#include "ui/ComponentTexts.h"
#include "ui/editors/CheckedComboBox.h"
#include "ui/editors/DatasetMemo.h"
#include "ui/editors/DatasetSpinBox.h"
#include "ui/editors/DesktopAlert.h"
#include "ui/editors/GenreSelection.h"
#include "ui/editors/HelpButton.h"
#include "ui/editors/SatisfactionLevel.h"
#include "ui/FieldBindings.h"
#include "ui/PictureBox.h"
#include "ui/SeriesGrid.h"
#include "ui/SeriesTableModel.h"
#include "ui/SpeedButton.h"
#include "ui/texts/FontFaces.h"
#include "ui/widgets/EdgeAnchors.h"
#include "ui/widgets/FilterBox.h"
#include "ui/widgets/MessageBox.h"
#include "ui/widgets/RecordNavigator.h"
#include "ui/widgets/StatusBar.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The client area below the menu bar, and its regions from top to bottom.
constexpr int ClientWidth = 1008;
// The tool bar, middle and grid heights below add to 687 of these 709 pixels; fixClientArea adds
// the menu bar's height to this to get the window's least height.
constexpr int ClientHeight = 709;
// The spacer strip above the buttons plus one button row: 7 + 56 = 63.
constexpr int ToolBarHeight = 63;
constexpr int ToolBarSpacer = 7;
// At the designed width the right side gets what the detail panel leaves: 1008 - 505 = 503 pixels.
constexpr int DetailWidth = 505;
constexpr int MiddleHeight = 527;
// The picture panel takes the rest of the middle height: 527 - 209 = 318.
constexpr int SynopsisHeight = 209;
// The grid's least height; any height the window gains beyond the designed size goes to the grid.
constexpr int GridHeight = 97;

// Tool-bar buttons: 60 x 56, drop-down buttons 67 x 56, 3 pixels apart.
constexpr QSize ButtonSize(60, 56);
constexpr QSize DropDownSize(67, 56);
// Used both as the spacing between buttons and as the row's left and right margins.
constexpr int ButtonGap = 3;
// The quick filter's search box, at the right end of the menu bar.
constexpr int FilterWidth = 150;

// Detail panel: labels end at 212, controls start at 215, rows 41 pixels apart.
constexpr int LabelRight = 212;
// Controls start 3 pixels to the right of where the labels end.
constexpr int ControlLeft = 215;
constexpr int FirstRowTop = 12;
// Row tops step by this pitch from FirstRowTop; see rowTop.
constexpr int RowPitch = 41;
// Labels and single-line controls share this height, so each row's label and control are
// vertically aligned.
constexpr int RowHeight = 21;

// Used for the grid's row height, its minimum row height and its header height, so every grid line
// has the same height.
constexpr int GridRowHeight = 17;
// The format box and the grid's format column hold the longest built-in format name of the six
// languages ("Download digitale"); the name columns gave the column its width.
constexpr int FormatBoxWidth = 150;
constexpr int FormatColumnWidth = 120;
// QRgb values are 0xAARRGGBB; the leading FF makes each colour opaque as QColor::fromRgba reads
// it.
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb NameColour = 0xFF800000;
constexpr QRgb GridBackground = 0xFFE6F4E0;

// Top of a detail-panel row. For example, row 3 (Genre) gives 12 + 3 * 41 = 135, and row 11
// (Level) gives 463, still inside the 527-pixel panel.
int rowTop(int row)
{
    return FirstRowTop + row * RowPitch;
}

// Returns the same pointer with its own type, so a widget can be created, named and stored in one
// expression; the language tables find components by this objectName.
template <typename Widget> Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Sets both WindowText, which labels use, and Text, which edit boxes use, so one call serves
// either kind of widget.
void setTextColour(QWidget *widget, QRgb colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    palette.setColor(QPalette::Text, QColor::fromRgba(colour));
    widget->setPalette(palette);
}

// A field label, right-aligned to end at LabelRight on its row.
QLabel *fieldLabel(QWidget *panel, const char *name, int row)
{
    // The label spans x 0 to 212 and is right-aligned, so its text ends next to the control on the
    // same row.
    auto *label = named(new QLabel(panel), name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(0, rowTop(row), LabelRight, RowHeight);
    return label;
}

// The edit starts at ControlLeft on the same row top and height as its label; only the width
// varies by field.
QLineEdit *fieldEdit(QWidget *panel, const char *name, int row, int width)
{
    auto *edit = named(new QLineEdit(panel), name);
    edit->setGeometry(ControlLeft, rowTop(row), width, RowHeight);
    return edit;
}

} // namespace

// Every later design step uses these action pointers, so this must run before createMenus and
// createToolBar.
void MainWindow::createActions()
{
    // Dereferenced without a check: m_actions must already exist when this runs.
    ActionList &list = *m_actions;
    // Each action is registered in the list under its object name; the shortcuts are given only to
    // the actions that take them.
    ActionNew = list.add(QStringLiteral("ActionNew"), QKeySequence(Qt::CTRL | Qt::Key_N));
    ActionSave = list.add(QStringLiteral("ActionSave"), QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionCancel = list.add(QStringLiteral("ActionCancel"), QKeySequence(Qt::CTRL | Qt::Key_C));
    ActionDelete = list.add(QStringLiteral("ActionDelete"), QKeySequence(Qt::CTRL | Qt::Key_D));
    ActionClose = list.add(QStringLiteral("ActionClose"), QKeySequence(Qt::ALT | Qt::Key_F4));
    ActionAddText = list.add(QStringLiteral("ActionAddText"));
    ActionChangeText = list.add(QStringLiteral("ActionChangeText"));
    ActionDelText = list.add(QStringLiteral("ActionDelText"));
    ActionAddPicture = list.add(QStringLiteral("ActionAddPicture"));
    ActionChangePicture = list.add(QStringLiteral("ActionChangePicture"));
    ActionDelPicture = list.add(QStringLiteral("ActionDelPicture"));
    ActionLookup = list.add(QStringLiteral("ActionLookup"), QKeySequence(Qt::CTRL | Qt::Key_L));
    ActionShowDatabaseKey = list.add(QStringLiteral("ActionShowDatabaseKey"));

    AtNumber = list.add(QStringLiteral("AtNumber"));
    AtNomeSerie = list.add(QStringLiteral("AtNomeSerie"));
    AtNomeOriginal = list.add(QStringLiteral("AtNomeOriginal"));
    AtGenero = list.add(QStringLiteral("AtGenero"));
    AtFormato = list.add(QStringLiteral("AtFormato"));
    AtYear = list.add(QStringLiteral("AtYear"));
    AtProducer = list.add(QStringLiteral("AtProducer"));
    AtSeasons = list.add(QStringLiteral("AtSeasons"));
    AtSatisfaction = list.add(QStringLiteral("AtSatisfaction"));
    AtAscendent = list.add(QStringLiteral("AtAscendent"));
    AtDescendant = list.add(QStringLiteral("AtDescendant"));

    ActPortuguese = list.add(QStringLiteral("ActPortuguese"));
    ActDeutsch = list.add(QStringLiteral("ActDeutsch"));
    ActEnglish = list.add(QStringLiteral("ActEnglish"));
    ActEspanol = list.add(QStringLiteral("ActEspanol"));
    ActFrancais = list.add(QStringLiteral("ActFrancais"));
    ActItaliano = list.add(QStringLiteral("ActItaliano"));
    ActionUpdates = list.add(QStringLiteral("ActionUpdates"));
    ActionAbout = list.add(QStringLiteral("ActionAbout"));
    ActionExport = list.add(QStringLiteral("ActionExport"));
    ActionPassword = list.add(QStringLiteral("ActionPassword"));
    ActionImport = list.add(QStringLiteral("ActionImport"));
    ActionPrint = list.add(QStringLiteral("ActionPrint"), QKeySequence(Qt::CTRL | Qt::Key_P));
    ActionExportPdf = list.add(QStringLiteral("ActionExportPdf"));
    ActionExportHtml = list.add(QStringLiteral("ActionExportHtml"));
    ActionStatistics = list.add(QStringLiteral("ActionStatistics"));
    ActionWhatsNew = list.add(QStringLiteral("ActionWhatsNew"));

    // The tool-bar glyphs; in the menus only the flags and the exit arrow show.
    const std::pair<QAction *, Art::Glyph> glyphs[] = {
        {ActionNew, Art::Glyph::New},
        {ActionSave, Art::Glyph::Save},
        {ActionCancel, Art::Glyph::Cancel},
        {ActionDelete, Art::Glyph::Delete},
        {ActionAddText, Art::Glyph::AddText},
        {ActionChangeText, Art::Glyph::ChangeText},
        {ActionDelText, Art::Glyph::DeleteText},
        {ActionAddPicture, Art::Glyph::AddPicture},
        {ActionChangePicture, Art::Glyph::ChangePicture},
        {ActionDelPicture, Art::Glyph::DeletePicture},
    };
    // These icons show on the tool bar's buttons through setDefaultAction but are hidden in the
    // menus.
    for (const auto &[action, glyph] : glyphs) {
        action->setIcon(Art::glyphIcon(glyph));
        action->setIconVisibleInMenu(false);
    }
    // Art::flag takes a language number; here Portuguese is 1 and the others follow in order up to
    // Italian as 6.
    const std::pair<QAction *, int> flags[] = {
        {ActPortuguese, 1}, {ActDeutsch, 2}, {ActEnglish, 3}, {ActEspanol, 4}, {ActFrancais, 5}, {ActItaliano, 6},
    };
    for (const auto &[action, language] : flags)
        action->setIcon(Art::flag(language));
    ActionClose->setIcon(Art::icon(QStringLiteral("EXIT")));
    ActionLookup->setIcon(Art::icon(QStringLiteral("LOOKUP")));
    ActionLookup->setIconVisibleInMenu(false);
    // Ctrl+C stays the boxes' copy unless Cancel is enabled; Alt+F4 works inside the window too.
    for (QAction *action : list.actions())
        action->setShortcutContext(Qt::WindowShortcut);

    // As designed: ordered by number, ascending.
    AtNumber->setCheckable(true);
    // Only these two actions are made checkable here, so only they carry the designed starting
    // marks.
    AtAscendent->setCheckable(true);
    AtNumber->setChecked(true);
    AtAscendent->setChecked(true);
    // Adding every action to the window itself lets their window-context shortcuts fire even for
    // actions that appear on no visible button.
    addActions(list.actions());
}

// Menu titles are left empty here; their texts come later, through the objectName each menu is
// given.
void MainWindow::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("JvMainMenu"));

    // Each menu is named as soon as it is created, so the language tables can reach it.
    ficheiro1 = named(bar->addMenu(QString()), "ficheiro1");
    ficheiro1->addAction(ActionNew);
    ficheiro1->addSeparator();
    ficheiro1->addAction(ActionSave);
    ficheiro1->addSeparator();
    ficheiro1->addAction(ActionCancel);
    ficheiro1->addSeparator();
    ficheiro1->addAction(ActionDelete);
    ficheiro1->addSeparator();
    ficheiro1->addAction(ActionExport);
    ficheiro1->addAction(ActionImport);
    ficheiro1->addSeparator();
    ficheiro1->addActions({ActionPrint, ActionExportPdf, ActionExportHtml});
    ficheiro1->addSeparator();
    ficheiro1->addAction(ActionPassword);
    ficheiro1->addSeparator();
    ficheiro1->addAction(ActionClose);

    edit1 = named(bar->addMenu(QString()), "edit1");
    edit1->addActions({ActionAddText, ActionChangeText, ActionDelText});
    edit1->addSeparator();
    edit1->addActions({ActionAddPicture, ActionChangePicture, ActionDelPicture});
    edit1->addSeparator();
    edit1->addActions({ActionLookup, ActionShowDatabaseKey});

    // A QAction may sit in several menus, so the View submenus and the tool-bar popups share these
    // actions, along with their triggers and check marks.
    const QList<QAction *> attributes = {AtNumber, AtNomeSerie, AtNomeOriginal, AtGenero, AtFormato,
                                         AtYear, AtProducer, AtSeasons, AtSatisfaction};
    const QList<QAction *> directions = {AtAscendent, AtDescendant};
    ver1 = named(bar->addMenu(QString()), "ver1");
    orderby1 = named(ver1->addMenu(QString()), "orderby1");
    orderby1->addActions(attributes);
    ver1->addSeparator();
    ordem1 = named(ver1->addMenu(QString()), "ordem1");
    ordem1->addActions(directions);
    ver1->addSeparator();
    ver1->addAction(ActionStatistics);
    ver1->addAction(ActionWhatsNew);

    idioma1 = named(bar->addMenu(QString()), "idioma1");
    // A separator goes between language entries but not before the first one; the entries are
    // listed alphabetically by the names used here.
    bool first = true;
    for (QAction *language : {ActDeutsch, ActEnglish, ActEspanol, ActFrancais, ActItaliano, ActPortuguese}) {
        if (!first)
            idioma1->addSeparator();
        idioma1->addAction(language);
        first = false;
    }

    ajuda1 = named(bar->addMenu(QString()), "ajuda1");
    ajuda1->addAction(ActionUpdates);
    ajuda1->addSeparator();
    ajuda1->addAction(ActionAbout);

    // The popups are owned by the window but not placed on the menu bar. createToolBar hands them
    // to its drop-down buttons, so createMenus must run first.
    PopupMenuItem = named(new QMenu(this), "PopupMenuItem");
    PopupMenuItem->addActions(attributes);
    PopupMenuOrder = named(new QMenu(this), "PopupMenuOrder");
    PopupMenuOrder->addActions(directions);
}

// The tool bar is a fixed-height column: a 7-pixel spacer above a row of buttons, giving 63 pixels
// in all.
QWidget *MainWindow::createToolBar(QWidget *client)
{
    auto *pnlTop = named(new QWidget(client), "pnlTop");
    pnlTop->setFixedHeight(ToolBarHeight);
    // The tool bar is never narrower than the designed client width; any extra width goes to the
    // stretch at the end of the row.
    pnlTop->setMinimumWidth(ClientWidth);
    auto *column = new QVBoxLayout(pnlTop);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *pnlTop2 = named(new QWidget(pnlTop), "pnlTop2");
    pnlTop2->setFixedHeight(ToolBarSpacer);
    column->addWidget(pnlTop2);
    auto *row = new QHBoxLayout;
    // The margins match the spacing, so the first and last buttons sit 3 pixels from the edges.
    row->setContentsMargins(ButtonGap, 0, ButtonGap, 0);
    row->setSpacing(ButtonGap);
    column->addLayout(row);

    const std::pair<const char *, QAction *> buttons[] = {
        {"LMDsbNew", ActionNew},
        {"LMDsbSave", ActionSave},
        {"LMDsbCancel", ActionCancel},
        {"LMDsbDelete", ActionDelete},
        {"LMDsbAddText", ActionAddText},
        {"LMDsbChangeText", ActionChangeText},
        {"LMDsbDeleteText", ActionDelText},
        {"LMDsbAddImage", ActionAddPicture},
        {"LMDsbChangeImage", ActionChangePicture},
        {"LMDsbDeleteImage", ActionDelPicture},
    };
    // setDefaultAction gives each button its action's icon, enabled state and trigger, so the
    // button follows its command without further wiring.
    for (const auto &[name, action] : buttons) {
        auto *button = named(new SpeedButton(pnlTop), name);
        button->setDefaultAction(action);
        button->setFixedSize(ButtonSize);
        row->addWidget(button);
    }

    // The navigator sits between the editing buttons and the drop-downs; only its height is fixed
    // to the buttons' height, and its width is its own.
    LMDDBNavigator = new RecordNavigator(pnlTop);
    LMDDBNavigator->setFixedHeight(ButtonSize.height());
    row->addWidget(LMDDBNavigator);

    const std::tuple<SpeedButton **, const char *, Art::Glyph, QMenu *> dropDowns[] = {
        {&LMDsbOrderBy, "LMDsbOrderBy", Art::Glyph::Reload, PopupMenuItem},
        {&LMDsbOrder, "LMDsbOrder", Art::Glyph::Sort, PopupMenuOrder},
    };
    // The button is written back through the member pointer, so LMDsbOrderBy and LMDsbOrder are
    // set once this loop ends.
    for (const auto &[member, name, glyph, menu] : dropDowns) {
        auto *button = named(new SpeedButton(pnlTop), name);
        button->setIcon(Art::glyphIcon(glyph));
        button->setMenu(menu);
        // A click opens the menu at once; the button has no command of its own, and choosing a
        // menu entry triggers the shared sort action.
        button->setPopupMode(QToolButton::InstantPopup);
        button->setFixedSize(DropDownSize);
        row->addWidget(button);
        *member = button;
    }
    // The stretch takes any width beyond the buttons, so the buttons keep their places at the left
    // when the window widens.
    row->addStretch();
    // The tool bar's buttons fill its width: the search box sits at the right end of the menu bar
    // above it, so the tool bar keeps its designed layout.
    edtFilter = named(new FilterBox(menuBar()), "edtFilter");
    edtFilter->setFixedWidth(FilterWidth);
    // As the menu bar's corner widget, the search box stays at the right end of the menu bar at
    // any window width.
    menuBar()->setCornerWidget(edtFilter, Qt::TopRightCorner);
    return pnlTop;
}

// The panel has a fixed size and no layout; every child is placed at absolute coordinates, so the
// panel never grows with the window.
QWidget *MainWindow::createDetailPanel(QWidget *client)
{
    auto *pnlLeft = named(new QWidget(client), "pnlLeft");
    pnlLeft->setFixedSize(DetailWidth, MiddleHeight);

    imgLCD = named(new QLabel(pnlLeft), "imgLCD");
    imgLCD->setGeometry(8, 8, 96, 96);

    // The row indices feed rowTop; their order is the top-to-bottom order of the rows.
    enum Row { Number, Name, Original, Genre, Select, Format, Year, Producer, Seasons, Episodes, Duration, Level };
    fieldLabel(pnlLeft, "lblNumber", Number);
    DBTextPK = named(new QLabel(pnlLeft), "DBTextPK");
    // The Number row holds three fields side by side: DBTextPK at x 215 to 285, lblTotal at 295 to
    // 345 and lblCount at 349 to 499, all inside the 505-pixel panel.
    DBTextPK->setGeometry(ControlLeft, rowTop(Number), 70, RowHeight);
    auto *lblTotal = named(new QLabel(pnlLeft), "lblTotal");
    lblTotal->setGeometry(ControlLeft + 80, rowTop(Number), 50, RowHeight);
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCount = named(new QLabel(pnlLeft), "lblCount");
    lblCount->setGeometry(ControlLeft + 134, rowTop(Number), 150, RowHeight); // room for "12 of 10000"
    // The number and the count share the same blue, bold look.
    for (QLabel *label : {DBTextPK, lblCount}) {
        setTextColour(label, Blue);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }

    fieldLabel(pnlLeft, "lblNome", Name);
    // The edit ends at x 439 (215 + 224); the lookup button starts 4 pixels later, at 443, and is
    // 23 pixels wide.
    DBNome = fieldEdit(pnlLeft, "DBNome", Name, 224);
    // The tool bar is full at the designed width: the lookup sits beside the name it searches for,
    // where the genres' and the level's small buttons sit beside theirs.
    auto *lookUp = named(new SpeedButton(pnlLeft), "LMDsbLookup");
    lookUp->setDefaultAction(ActionLookup);
    lookUp->setToolButtonStyle(Qt::ToolButtonIconOnly);
    lookUp->setGeometry(ControlLeft + 228, rowTop(Name), 23, 22);
    fieldLabel(pnlLeft, "lblOriginal", Original);
    DBOriginal = fieldEdit(pnlLeft, "DBOriginal", Original, 224);
    for (QLineEdit *edit : {DBNome, DBOriginal})
        setTextColour(edit, NameColour);

    fieldLabel(pnlLeft, "lblGenero", Genre);
    fieldLabel(pnlLeft, "lblTGenero", Select);
    // The selection receives JvStrHolder and JvDesktopAlert as they stand at this moment, so those
    // must already be made if it is to use them.
    m_genres = new GenreSelection(pnlLeft, JvStrHolder, JvDesktopAlert);
    // The stored genres sit 3 pixels below the Genre row's top, at y 138, and the pick list sits
    // on the next row, at y 176.
    m_genres->storedGenres()->move(ControlLeft, rowTop(Genre) + 3);
    m_genres->list()->setGeometry(ControlLeft, rowTop(Select), 224, RowHeight);
    m_genres->helpButton()->move(ControlLeft + 228, rowTop(Select));

    fieldLabel(pnlLeft, "lblFormato", Format);
    JvDBLFormatos = named(new QComboBox(pnlLeft), "JvDBLFormatos");
    JvDBLFormatos->setGeometry(ControlLeft, rowTop(Format), FormatBoxWidth, RowHeight);

    fieldLabel(pnlLeft, "lblYear", Year);
    DBYear = fieldEdit(pnlLeft, "DBYear", Year, 30);
    // The limit of four characters is the same one DBYearChange uses when it moves the focus on
    // after four digits.
    DBYear->setMaxLength(4);
    fieldLabel(pnlLeft, "lblProduced", Producer);
    DBEditor = fieldEdit(pnlLeft, "DBEditor", Producer, 97);
    fieldLabel(pnlLeft, "lblTemp", Seasons);
    DBTemporadas = fieldEdit(pnlLeft, "DBTemporadas", Seasons, 26);
    fieldLabel(pnlLeft, "lblEpsd", Episodes);
    DBEpisodios = fieldEdit(pnlLeft, "DBEpisodios", Episodes, 26);
    fieldLabel(pnlLeft, "lblDuracao", Duration);
    DBDuracao = fieldEdit(pnlLeft, "DBDuracao", Duration, 26);

    fieldLabel(pnlLeft, "lblLevel", Level);
    m_satisfaction = new SatisfactionLevel(pnlLeft, JvStrHolder, JvDesktopAlert);
    QSpinBox *level = m_satisfaction->box();
    // The level box spans x 215 to 267, its help button starts at 271, and the picture starts at
    // 299, one pixel higher than the row; the level name spans x 395 to 495.
    level->setGeometry(ControlLeft, rowTop(Level), 52, RowHeight);
    m_satisfaction->helpButton()->move(ControlLeft + 56, rowTop(Level));
    m_satisfaction->picture()->move(ControlLeft + 84, rowTop(Level) - 1);
    m_satisfaction->levelName()->setGeometry(ControlLeft + 180, rowTop(Level), 100, RowHeight);

    // Tab order of the detail panel.
    const QList<QWidget *> order = {DBNome,       DBOriginal,  m_genres->list(), JvDBLFormatos,
                                    DBYear,       DBEditor,    DBTemporadas,     DBEpisodios,
                                    DBDuracao,    level,       m_genres->storedGenres()};
    // Chains the widgets pairwise in list order. The stored genres come last, even though they sit
    // above the pick list.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    return pnlLeft;
}

// At the designed width the right side is 503 pixels wide, and the same width is used for each of
// its children.
QWidget *MainWindow::createRightSide(QWidget *client)
{
    auto *pnlAllRight = named(new QWidget(client), "pnlAllRight");
    const int width = ClientWidth - DetailWidth;
    pnlAllRight->setFixedHeight(MiddleHeight);
    pnlAllRight->setMinimumWidth(width);
    // It may widen but never changes height, matching the rule that extra height goes only to the
    // grid.
    pnlAllRight->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The panel is resized to its designed size before the anchors below take pnlAllRight->size()
    // as their base; without this step that base would be the widget's default size.
    pnlAllRight->resize(width, MiddleHeight);

    auto *pnlText = named(new QWidget(pnlAllRight), "pnlText");
    pnlText->setGeometry(0, 0, width, SynopsisHeight);
    auto *lblSinopse = named(new QLabel(pnlText), "lblSinopse");
    // The label is 491 pixels wide; the synopsis box below it is 493 by 183.
    lblSinopse->setGeometry(6, 4, width - 12, 16);
    JvDBRichEdit = named(new QTextEdit(pnlText), "JvDBRichEdit");
    JvDBRichEdit->setGeometry(4, 22, width - 10, SynopsisHeight - 26);
    JvDBRichEdit->setAcceptRichText(true);

    auto *pnlImage = named(new QWidget(pnlAllRight), "pnlImage");
    // The picture panel starts where the synopsis ends (y 209) and is 318 pixels high; the picture
    // inside it is 493 by 310.
    pnlImage->setGeometry(0, SynopsisHeight, width, MiddleHeight - SynopsisHeight);
    JvDBImage = named(new PictureBox(pnlImage), "JvDBImage");
    JvDBImage->setGeometry(4, 4, width - 10, MiddleHeight - SynopsisHeight - 8);

    // Wider, the synopsis and the picture widen with the right side; their heights stay.
    auto *right = new EdgeAnchors(pnlAllRight, pnlAllRight->size());
    right->follow(pnlText, Qt::Horizontal);
    right->follow(pnlImage, Qt::Horizontal);
    auto *synopsis = new EdgeAnchors(pnlText, pnlText->size());
    synopsis->follow(lblSinopse, Qt::Horizontal);
    synopsis->follow(JvDBRichEdit, Qt::Horizontal);
    (new EdgeAnchors(pnlImage, pnlImage->size()))->follow(JvDBImage, Qt::Horizontal);
    return pnlAllRight;
}

void MainWindow::createGrid(QWidget *client)
{
    // activeLanguage() is read on each call, not captured once, so the shown format names change
    // with the current language.
    const auto shownFormat = [this](const QString &stored) { return FormatVocabulary::shown(stored, activeLanguage()); };
    // Eight columns, each a field name, an alignment and, for the format, a shown-name function;
    // the widths given in setColumnWidths follow this same order.
    const QList<SeriesTableModel::Column> columns = {
        {QStringLiteral("nome_serie"), Qt::AlignLeft},  {QStringLiteral("nome_original"), Qt::AlignLeft},
        {QStringLiteral("temporadas"), Qt::AlignRight}, {QStringLiteral("episodios"), Qt::AlignRight},
        {QStringLiteral("formato"), Qt::AlignLeft, shownFormat}, {QStringLiteral("ano"), Qt::AlignRight},
        {QStringLiteral("editor"), Qt::AlignLeft},      {QStringLiteral("duracao"), Qt::AlignRight},
    };
    // The model reads qrySeries directly, so the grid shows the same rows that the detail controls
    // follow.
    auto *model = new SeriesTableModel(m_data.qrySeries, columns, this);
    JvDBGrid = named(new SeriesGrid(model, *m_errors, client), "JvDBGrid");
    // The grid takes whatever the window gains; the two name columns share its extra width.
    JvDBGrid->setMinimumSize(ClientWidth, GridHeight);
    JvDBGrid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The designed widths add up to 964. The indices {0, 1} are the two name columns, which share
    // the extra width.
    JvDBGrid->setColumnWidths({236, 227, 66, 66, FormatColumnWidth, 60, 125, 64}, ClientWidth, {0, 1});
    JvDBGrid->verticalHeader()->setMinimumSectionSize(GridRowHeight);
    JvDBGrid->verticalHeader()->setDefaultSectionSize(GridRowHeight);
    // With the 12-pixel vertical header, the designed columns take 976 of the 1008 pixels.
    JvDBGrid->verticalHeader()->setFixedWidth(12);
    JvDBGrid->horizontalHeader()->setFixedHeight(GridRowHeight);
    QPalette palette = JvDBGrid->palette();
    palette.setColor(QPalette::Base, QColor::fromRgba(GridBackground));
    JvDBGrid->setPalette(palette);
}

// The binding targets must already exist, so this runs after createToolBar, createDetailPanel and
// createGrid have built the controls.
void MainWindow::bindControls()
{
    Dataset *series = m_data.qrySeries;
    GeneralErrorReport &errors = *m_errors;
    const QString table = QStringLiteral("serie");
    bindText(series, QStringLiteral("PK"), DBTextPK, errors);
    const std::pair<QLineEdit *, const char *> edits[] = {
        {DBNome, "nome_serie"},   {DBOriginal, "nome_original"}, {DBYear, "ano"},    {DBEditor, "editor"},
        {DBTemporadas, "temporadas"}, {DBEpisodios, "episodios"}, {DBDuracao, "duracao"},
    };
    for (const auto &[edit, field] : edits)
        new LineEditBinding(series, QLatin1String(field), edit, table, m_data.siLangDispatcher, errors);
    auto *formats = new LookupComboBinding(series, QStringLiteral("iFormato"), JvDBLFormatos, m_data.tblFormatos,
                                           QStringLiteral("ID"), QStringLiteral("nome_formato"), errors);
    // The built-in format names follow the language, in the list and in the grid alike.
    formats->setShownName([this](const QString &stored) { return FormatVocabulary::shown(stored, activeLanguage()); });
    // The binding serves as the connection's context, so the lambda is disconnected once the
    // binding is destroyed.
    connect(m_data.siLangDispatcher, &LanguageDispatcher::languageChanged, formats, [this, formats] {
        // Refills the format list with names in the new language; the grid model is then told to
        // show its data again, so its format column changes too.
        formats->fillItems();
        if (auto *model = qobject_cast<SeriesTableModel *>(JvDBGrid->model()))
            model->showAgain();
    });
    auto *synopsis = new RichTextBinding(series, QStringLiteral("texto"), JvDBRichEdit, errors);
    // The notice text is looked up when it is needed, so it comes in whichever language is active
    // at that moment.
    synopsis->setCutNotice([this] {
        return LanguageTables::safetyText(QStringLiteral("SynopsisCut"), m_data.siLangDispatcher->ActiveLanguage());
    });
    bindPicture(series, QStringLiteral("imagem"), JvDBImage, errors);
    m_genres->bind(series);
    m_satisfaction->bind(series);
    // The navigator moves through the same dataset that every bound control follows.
    LMDDBNavigator->setDataset(series);
}

void MainWindow::fixClientArea()
{
    // Below the menu bar the client area is at least as designed; the frame is the window
    // manager's. A window at its designed size stays there as the menu bar's height changes.
    const QSize designed(ClientWidth, ClientHeight + (menuBar() ? menuBar()->sizeHint().height() : 0));
    // This is read before m_designedSize is overwritten: a window that was never resized, or that
    // still has the old designed size, counts as being at its designed size.
    const bool atDesigned = !testAttribute(Qt::WA_Resized) || size() == m_designedSize;
    m_designedSize = designed;
    setMinimumSize(designed);
    // A maximised or full-screen window keeps its size; only the new minimum applies to it.
    if (atDesigned && !isMaximized() && !isFullScreen())
        resize(designed);
}
