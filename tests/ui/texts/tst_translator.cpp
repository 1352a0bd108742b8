// Translator and StringHolder on small stand-ins of the program's windows, built with the real
// component names; and the font faces the tables name.
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/texts/FontFaces.h"
#include "ui/texts/Translator.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The column order every translation table shares: component name, property path, then one cell
// per language in the order Portuguese, German, English, Spanish, French, Italian, which the tests
// address as languages 1 to 6.
const QByteArray Header = "component\tproperty\tPortuguese\tGerman\tEnglish\tSpanish\tFrench\tItalian\n";

TranslationTable table(const QByteArray &body)
{
    return TranslationTable::fromUtf8(Header + body, QStringLiteral("t.tsv"));
}

// Sets the object name and hands back the same pointer with its own type, so a widget can be
// created, named and used in one expression; Translator finds its components by these names.
template<class T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// The composite widgets of the main window, implemented the way the window's own are meant to be.
class PanelStatusBar : public QStatusBar, public TranslationTarget
{
public:
    // One text per status bar panel, seven in all; the size also bounds which panel indexes
    // applyTranslation accepts.
    QStringList panels = QStringList(7);

    // Takes only rows of the form Panels[n].Text with n inside the list. For example
    // "Panels[3].Text" captures "3" and fills panels[3], while "Panels[7].Text" gives 7 >= 7 and
    // returns false. A false return means the row was not taken here.
    bool applyTranslation(const QString &property, const QVariant &value) override
    {
        // Anchored at both ends, so a longer path such as "Panels[1].Text.Font" does not match;
        // static so it is compiled once across all calls.
        static const QRegularExpression panel(QStringLiteral("^Panels\\[([0-9]+)\\]\\.Text$"));
        const QRegularExpressionMatch match = panel.match(property);
        if (!match.hasMatch() || match.captured(1).toInt() >= panels.size())
            return false;
        panels[match.captured(1).toInt()] = value.toString();
        return true;
    }
};

class Navigator : public QWidget, public TranslationTarget
{
public:
    QList<QToolButton *> buttons;

    // Always creates exactly four buttons, so button hints and captions in the table must have
    // four entries each.
    explicit Navigator(QWidget *parent) : QWidget(parent)
    {
        for (int i = 0; i < 4; ++i)
            buttons << new QToolButton(this);
    }

    // The value arrives as a string list with one entry per button. Captions set the button text;
    // hints are split by splitHint into a tool tip and a status tip. Any other property returns
    // false on the first pass, before any button is touched.
    bool applyTranslation(const QString &property, const QVariant &value) override
    {
        const QStringList texts = value.toStringList();
        // A list of the wrong length is refused as a whole rather than applied in part, so no
        // button is left out of step with the others.
        if (texts.size() != buttons.size())
            return false;
        for (int i = 0; i < buttons.size(); ++i) {
            if (property == QLatin1String("ButtonCaptions")) {
                buttons[i]->setText(texts[i]);
            } else if (property == QLatin1String("ButtonHints")) {
                const HintParts hint = splitHint(texts[i]);
                buttons[i]->setToolTip(hint.toolTip);
                buttons[i]->setStatusTip(hint.statusTip);
            } else {
                return false;
            }
        }
        return true;
    }
};

// A named set of texts (the update component's settings, a wizard language set).
class TextSet : public QObject, public TranslationTarget
{
public:
    // Keyed by the table's property name, for example "LogFileName" or "StartButton".
    QHash<QString, QString> texts;

    // Accepts only a single string; indexed rows that reach a target as a merged string list are
    // refused.
    bool applyTranslation(const QString &property, const QVariant &value) override
    {
        if (value.typeId() != QMetaType::QString)
            return false;
        texts.insert(property, value.toString());
        return true;
    }
};

} // namespace

// Text properties by the QObject property convention (the table's name with a lower-case first letter).
class MessageBoxTitles : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList buttonTitles MEMBER buttonTitles)
public:
    using QObject::QObject;
    // The test reads index 3 of this list as the Cancel button's title in each language.
    QStringList buttonTitles;
};

class GenreCheckList : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString capSelectAll MEMBER capSelectAll)
    Q_PROPERTY(QString capDeSelectAll MEMBER capDeSelectAll)
    Q_PROPERTY(QString capInvertAll MEMBER capInvertAll)
public:
    using QComboBox::QComboBox;
    // Filled through the meta-object; their rows carry only a Portuguese cell, so the same
    // English-looking texts remain whichever language is active later.
    QString capSelectAll, capDeSelectAll, capInvertAll;
};

class LinkLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString jump MEMBER jump)
public:
    using QLabel::QLabel;
    // Its row has only a Portuguese cell, so it stays empty until Portuguese is applied.
    QString jump;
};

namespace {

// Builds a main window carrying the component names the main-window table refers to, so that
// applying that table leaves no unapplied rows. The StringHolder and Translator are children of
// the window and are freed with it.
struct MainWindowStandIn
{
    QMainWindow window;
    StringHolder *messages = nullptr;
    Translator *translator = nullptr;

    // Every component has to exist before the StringHolder and Translator are created, because the
    // Translator applies the active language as soon as it is constructed. The tests read that
    // result without switching first.
    explicit MainWindowStandIn(LanguageDispatcher *dispatcher)
    {
        // The table addresses the window itself by this object name.
        window.setObjectName(QStringLiteral("TdlgMainMenu"));
        // Only the names matter here: each action gets its text, tool tip and status tip from the
        // table.
        for (const char *name : {"ActionAbout", "ActionAddPicture", "ActionAddText", "ActionCancel", "ActionChangePicture",
                                 "ActionChangeText", "ActionClose", "ActionDelete", "ActionDelPicture", "ActionDelText", "ActionLookup",
                                 "ActionNew", "ActionSave", "ActionUpdates", "AtAscendent", "AtDescendant", "AtFormato",
                                 "AtGenero", "AtNomeOriginal", "AtNomeSerie", "AtNumber", "AtProducer", "AtSatisfaction",
                                 "AtSeasons", "AtYear", "ActPortuguese", "ActDeutsch", "ActEnglish", "ActEspanol",
                                 "ActFrancais", "ActItaliano"})
            named(new QAction(&window), name);
        for (const char *name : {"ficheiro1", "edit1", "ver1", "idioma1", "ajuda1"})
            named(window.menuBar()->addMenu(QString()), name);
        // The two order submenus hang under the "ver1" menu, so that menu must be looked up after
        // the menu bar has been filled.
        QMenu *see = window.findChild<QMenu *>(QStringLiteral("ver1"));
        named(see->addMenu(QString()), "orderby1");
        named(see->addMenu(QString()), "ordem1");

        auto *central = new QWidget;
        window.setCentralWidget(central);
        for (const char *name : {"lblDuracao", "lblEpsd", "lblFormato", "lblGenero", "lblLevel", "lblNome", "lblNumber",
                                 "lblOriginal", "lblProduced", "lblSinopse", "lblTemp", "lblTGenero", "lblTotal", "lblYear",
                                 "lblSatisfy", "lblCount", "DBTextPK", "JvDBImage"})
            named(new QLabel(central), name);
        for (const char *name : {"LMDsbOrderBy", "LMDsbOrder"})
            named(new QToolButton(central), name);
        for (const char *name : {"DBNome", "DBOriginal", "DBYear", "DBEpisodios"})
            named(new QLineEdit(central), name);
        named(new QPlainTextEdit(central), "DBMemo1");
        named(new QTextEdit(central), "JvDBRichEdit");
        named(new QSpinBox(central), "JvDBClassificacao");
        named(new GenreCheckList(central), "JvccbGeneros");
        named(new Navigator(central), "LMDDBNavigator");
        // The model supplies eight columns so that column-title rows have headers to write into; a
        // view with no model cannot take them (see the grid in
        // rowsThatCannotBeAppliedAreReported).
        auto *grid = named(new QTableView(central), "JvDBGrid");
        grid->setModel(new QStandardItemModel(0, 8, grid));
        // Panel texts reach this bar through its own applyTranslation, and fonts through the
        // standard handling.
        window.setStatusBar(named(new PanelStatusBar, "JvStatusBar"));
        named(new QWidget(&window), "JvDesktopAlert");
        named(new QWidget(&window), "WebUpdateWizard");
        named(new MessageBoxTitles(&window), "LMDmsg");
        // TextSet has only a default constructor, so each set is parented afterwards to keep it
        // findable under the window.
        for (const char *name : {"WebUpdate", "WebUpdateWizardPortugese", "WebUpdateWizardGerman", "WebUpdateWizardEnglish",
                                 "WebUpdateWizardSpanish", "WebUpdateWizardFrench", "WebUpdateWizardItalian"})
            named(new TextSet, name)->setParent(&window);

        // The name "JvStrHolder.Strings" chooses the indexed string rows of the table; the holder
        // takes "JvStrHolder", the part before the dot, as its object name.
        messages = new StringHolder(LanguageTables::mainWindow(), QStringLiteral("JvStrHolder.Strings"), dispatcher, &window);
        translator = new Translator(&window, LanguageTables::mainWindow(), dispatcher);
    }

    // Aborts the whole run on a missing name, so a renamed component shows up as a clear message
    // rather than a null dereference later.
    template<class T = QObject>
    T *get(const char *name) const
    {
        T *found = window.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    QString text(const char *name) const { return get<QAction>(name)->text(); }
    // QFont::family() gives back the face that was requested, even if it is not installed;
    // missingFacesFallBackToAnInstalledSansSerif relies on this too.
    QString fontOf(const char *name) const { return get<QWidget>(name)->font().family(); }
};

// Ensures the dispatcher really changes language, so every listener runs, even when the target is
// already active. A fresh dispatcher starts on Portuguese, so switchTo(1) passes through 3
// (English) and then back to 1, which fires stringsChanged twice.
void switchTo(LanguageDispatcher &dispatcher, int language)
{
    if (dispatcher.ActiveLanguage() == language) // make it a real switch
        dispatcher.setActiveLanguage(language == 3 ? 1 : 3);
    dispatcher.setActiveLanguage(language);
}

// Looks for tahoma.ttf in the extra font folders first, then in the system font database.
bool wineTahomaPresent()
{
    for (const QString &folder : FontFaces::extraFontFolders()) {
        if (QFileInfo::exists(folder + QStringLiteral("/tahoma.ttf")))
            return true;
    }
    return QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
}

} // namespace

class TestTranslator : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowTakesEveryLanguage_data();
    void mainWindowTakesEveryLanguage();
    void hintsSplitIntoToolTipAndStatusTip_data();
    void hintsSplitIntoToolTipAndStatusTip();
    void hintsOnTheMainWindow();
    void emptyCellsKeepWhatTheLastLanguageSet_data();
    void emptyCellsKeepWhatTheLastLanguageSet();
    void rowsThatCannotBeAppliedAreReported();
    void customTargetsAreAskedFirst();
    void itemListsAreReplaced();
    void windowOpenedLaterTakesTheActiveLanguage();
    void dataModuleStrings();
    void stringHolderFollowsTheDispatcher_data();
    void stringHolderFollowsTheDispatcher();
    void stringHolderKeepsItsListOnAnEmptyCell();
    void tahomaIsTheRealFace();
    void missingFacesFallBackToAnInstalledSansSerif();
};

// Each row pairs a language number with texts taken from different kinds of target: an action, a
// menu, a grid header, message box titles, a navigator button and a status tip.
void TestTranslator::mainWindowTakesEveryLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("fileMenu");
    QTest::addColumn<QString>("seasonsColumn");
    QTest::addColumn<QString>("cancelButton");
    QTest::addColumn<QString>("nextButton");
    QTest::addColumn<QString>("newStatusTip");

    QTest::newRow("Portuguese") << 1 << "Guardar" << "Ficheiro" << "Temporadas" << "Cancelar" << "seguinte" << "nova série";
    QTest::newRow("German") << 2 << "Speichern" << "Datei" << "Jahreszeiten" << "Stornieren" << "nächster" << "neue Serie";
    QTest::newRow("English") << 3 << "Save" << "File" << "Seasons" << "Cancel" << "next" << "new series";
    QTest::newRow("Spanish") << 4 << "Guardar" << "Archivo" << "Estaciones" << "Cancelar" << "siguiente" << "nueva serie";
    QTest::newRow("French") << 5 << "Enregistrer" << "Fichier" << "Saisons" << "Annuler" << "suivant" << "nouvelle série";
    QTest::newRow("Italian") << 6 << "Salva" << "File" << "Stagioni" << "Annullare" << "prossimo" << "nuova serie";
}

void TestTranslator::mainWindowTakesEveryLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, save);
    QFETCH(QString, fileMenu);
    QFETCH(QString, seasonsColumn);
    QFETCH(QString, cancelButton);
    QFETCH(QString, nextButton);
    QFETCH(QString, newStatusTip);

    LanguageDispatcher dispatcher;
    MainWindowStandIn w(&dispatcher);
    // On failure the unapplied rows are printed one per line, naming the table row that could not
    // be placed.
    QVERIFY2(w.translator->unappliedRows().isEmpty(), qPrintable(w.translator->unappliedRows().join(QLatin1Char('\n'))));
    switchTo(dispatcher, language);
    QCOMPARE(w.translator->language(), language);
    QVERIFY2(w.translator->unappliedRows().isEmpty(), qPrintable(w.translator->unappliedRows().join(QLatin1Char('\n'))));

    // The title is the same in every language.
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Quindrelo"));
    QCOMPARE(w.text("ActionSave"), save);
    QCOMPARE(w.get<QMenu>("ficheiro1")->title(), fileMenu);
    QCOMPARE(w.get<QTableView>("JvDBGrid")->model()->headerData(2, Qt::Horizontal).toString(), seasonsColumn);
    QCOMPARE(w.get<MessageBoxTitles>("LMDmsg")->buttonTitles.value(3), cancelButton);
    QCOMPARE(w.get<Navigator>("LMDDBNavigator")->buttons[2]->text(), nextButton);
    QCOMPARE(w.get<QAction>("ActionNew")->statusTip(), newStatusTip);

    // The same in every language.
    const QStringList ownNames = {"Português", "Deutsch", "English", "Español", "Français", "Italiano"};
    QCOMPARE(QStringList({w.text("ActPortuguese"), w.text("ActDeutsch"), w.text("ActEnglish"), w.text("ActEspanol"),
                          w.text("ActFrancais"), w.text("ActItaliano")}),
             ownNames);
    QCOMPARE(w.get<GenreCheckList>("JvccbGeneros")->capSelectAll, QStringLiteral("&Select all"));
    QCOMPARE(w.get<GenreCheckList>("JvccbGeneros")->capDeSelectAll, QStringLiteral("&Deselect all"));
    QCOMPARE(w.get<GenreCheckList>("JvccbGeneros")->capInvertAll, QStringLiteral("&Invert all"));
    // Compared with the table's own Portuguese cell, so the check holds whatever that panel text
    // is; the row has no cell in the other languages.
    QCOMPARE(w.get<PanelStatusBar>("JvStatusBar")->panels[3],
             LanguageTables::mainWindow().find(QStringLiteral("JvStatusBar"), QStringLiteral("Panels[3].Text"))->text(1));
    QCOMPARE(w.get<TextSet>("WebUpdate")->texts.value(QStringLiteral("LogFileName")), QStringLiteral("WUPDATE.LOG"));
    QCOMPARE(w.get<TextSet>("WebUpdateWizardFrench")->texts.value(QStringLiteral("StartButton")), QStringLiteral("Vérifier"));

    // The message table follows too.
    QCOMPARE(w.messages->count(), MessageIndex::Count);
    // An index whose text is the same in every language.
    QCOMPARE(w.messages->at(37), QStringLiteral("Far West"));
    // Indexed by language - 1 because the languages are numbered from 1.
    QCOMPARE(w.messages->at(MessageIndex::Attention),
             QStringList({"Atenção", "Achtung", "Attention", "Atencion", "Attention", "Attenzione"}).at(language - 1));
}

void TestTranslator::hintsSplitIntoToolTipAndStatusTip_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("statusTip");

    QTest::newRow("both parts") << "nova|nova série" << "nova" << "nova série";
    QTest::newRow("short part only") << "total de episódios|" << "total de episódios" << "";
    QTest::newRow("long part only") << "|ficheiro bmp" << "" << "ficheiro bmp";
    QTest::newRow("no bar: both") << "primeiro" << "primeiro" << "primeiro";
    QTest::newRow("second bar belongs to the long part") << "a|b|c" << "a" << "b|c";
    QTest::newRow("empty") << "" << "" << "";
}

void TestTranslator::hintsSplitIntoToolTipAndStatusTip()
{
    QFETCH(QString, hint);
    QFETCH(QString, toolTip);
    QFETCH(QString, statusTip);

    // The text is split at the first bar only: without a bar both parts get the whole text, and
    // any later bar stays in the status tip.
    const HintParts parts = splitHint(hint);
    QCOMPARE(parts.toolTip, toolTip);
    QCOMPARE(parts.statusTip, statusTip);
}

void TestTranslator::hintsOnTheMainWindow()
{
    LanguageDispatcher dispatcher;
    MainWindowStandIn w(&dispatcher);
    // No switch has happened: these are the Portuguese texts the Translator applied during
    // construction.
    QCOMPARE(w.get<QAction>("ActionNew")->toolTip(), QStringLiteral("nova"));
    QCOMPARE(w.get<QWidget>("DBYear")->toolTip(), QStringLiteral("ano de lançamento da 1ª. temporada"));
    // The cell has the "short|" form, so the status tip is empty rather than a copy of the tool
    // tip.
    QCOMPARE(w.get<QWidget>("DBYear")->statusTip(), QString());
    QCOMPARE(w.get<QWidget>("JvDBImage")->toolTip(), QString());
    QCOMPARE(w.get<QWidget>("JvDBImage")->statusTip(), QStringLiteral("ficheiro bmp"));
    QCOMPARE(w.get<Navigator>("LMDDBNavigator")->buttons[3]->statusTip(), QStringLiteral("último registo"));

    // Portuguese is active, so a direct call is already a real switch.
    dispatcher.setActiveLanguage(LanguageDispatcher::German);
    QCOMPARE(w.get<QAction>("ActionSave")->toolTip(), QStringLiteral("Änderungen speichern"));
    QCOMPARE(w.get<QAction>("ActionSave")->statusTip(), QStringLiteral("speichern"));
    QCOMPARE(w.get<QWidget>("JvDBClassificacao")->statusTip(), QStringLiteral("mehr oder weniger zufrieden"));
    QCOMPARE(w.get<Navigator>("LMDDBNavigator")->buttons[0]->toolTip(), QStringLiteral("erste"));
}

void TestTranslator::emptyCellsKeepWhatTheLastLanguageSet_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("statusBarFont");
    QTest::addColumn<QString>("wizardFont");

    // Font cells are empty in the German and Spanish columns, so the face left by the earlier
    // language stays: Portuguese leaves Segoe UI and Verdana, English leaves Tahoma.
    QTest::newRow("Portuguese to German") << 1 << 2 << "Segoe UI" << "Verdana";
    QTest::newRow("English to German") << 3 << 2 << "Tahoma" << "Tahoma";
    QTest::newRow("English to Italian") << 3 << 6 << "Tahoma" << "Tahoma";
    QTest::newRow("Portuguese to Spanish") << 1 << 4 << "Segoe UI" << "Verdana";
}

void TestTranslator::emptyCellsKeepWhatTheLastLanguageSet()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, statusBarFont);
    QFETCH(QString, wizardFont);

    LanguageDispatcher dispatcher;
    MainWindowStandIn w(&dispatcher);
    QCOMPARE(w.fontOf("JvStatusBar"), QStringLiteral("Segoe UI"));
    switchTo(dispatcher, from);
    // Stands for a value changed by other code between two switches.
    w.get<GenreCheckList>("JvccbGeneros")->capSelectAll = QStringLiteral("changed in between");
    // In every data row `to` differs from `from`, so this call is a real switch.
    dispatcher.setActiveLanguage(to);

    QCOMPARE(w.fontOf("JvStatusBar"), statusBarFont);
    QCOMPARE(w.fontOf("JvDesktopAlert"), statusBarFont);
    QCOMPARE(w.fontOf("WebUpdateWizard"), wizardFont);
    // These faces are the same whichever language comes last.
    QCOMPARE(w.fontOf("lblNumber"), QStringLiteral("Tahoma"));
    QCOMPARE(w.window.font().family(), QStringLiteral("Tahoma"));
    // A Portuguese-only property is not touched by any other language.
    QCOMPARE(w.get<GenreCheckList>("JvccbGeneros")->capSelectAll, QStringLiteral("changed in between"));
    QVERIFY(w.translator->unappliedRows().isEmpty());
}

void TestTranslator::rowsThatCannotBeAppliedAreReported()
{
    LanguageDispatcher dispatcher;
    QWidget root;
    // A plain QObject, which has no caption or hint to take.
    named(new QObject(&root), "plain");
    named(new QLabel(&root), "label");
    // With no model there are no columns to title, so the column row is reported.
    named(new QTableView(&root), "grid"); // no model
    // Items[0] is reported as "label.Items" because indexed rows are merged into one list property
    // before they are applied.
    const TranslationTable rows = table("ghost\tCaption\tx\tx\tx\tx\tx\tx\n"
                                        "plain\tCaption\tx\tx\tx\tx\tx\tx\n"
                                        "plain\tHint\ta|b\t\t\t\t\t\n"
                                        "label\tFont.Size\tbig\t\t\t\t\t\n"
                                        "label\tFont.Charset\t0\t\t\t\t\t\n"
                                        "label\tWordWrap\tyes\t\t\t\t\t\n"
                                        "label\tItems[0]\ta\t\t\t\t\t\n"
                                        "grid\tColumns[0].Title.Caption\tx\t\t\t\t\t\n"
                                        "label\tCaption\tfine\tgut\t\t\t\t\n");
    // Construction applies Portuguese at once and records each row that could not be applied,
    // together with its table line and the reason.
    Translator translator(&root, rows, &dispatcher);
    QCOMPARE(translator.unappliedRows(),
             QStringList({"ghost.Caption (t.tsv:2): no component ghost",
                          "plain.Caption (t.tsv:3): plain (QObject) cannot take Caption",
                          "plain.Hint (t.tsv:4): plain (QObject) cannot take Hint",
                          "label.Font.Size (t.tsv:5): label (QLabel) cannot take Font.Size",
                          "label.Font.Charset (t.tsv:6): label (QLabel) cannot take Font.Charset",
                          "label.WordWrap (t.tsv:7): label (QLabel) cannot take WordWrap",
                          "label.Items (t.tsv:8): label (QLabel) cannot take Items",
                          "grid.Columns[0].Title.Caption (t.tsv:9): grid (QTableView) cannot take Columns[0].Title.Caption"}));
    // A row that applies cleanly still takes effect alongside the rejected ones.
    QCOMPARE(root.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("fine"));

    // In German only two rows have a cell: the rest is left alone, not reported.
    dispatcher.setActiveLanguage(LanguageDispatcher::German);
    // Only rows with a German cell are tried again; the ghost row and plain.Caption carry "x" in
    // every column, so they are the two reported again.
    QCOMPARE(translator.unappliedRows(), QStringList({"ghost.Caption (t.tsv:2): no component ghost",
                                                      "plain.Caption (t.tsv:3): plain (QObject) cannot take Caption"}));
    // The label's caption row is one of the two with a German cell, so it is applied again.
    QCOMPARE(root.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("gut"));
}

namespace {

class RecordingLabel : public QLabel, public TranslationTarget
{
public:
    QList<QPair<QString, QVariant>> offered;
    // Records every offer and takes all except Hint; the false return sends the hint back to the
    // standard handling.
    bool applyTranslation(const QString &property, const QVariant &value) override
    {
        offered.append({property, value});
        return property != QLatin1String("Hint"); // leave hints to the standard handling
    }
};

} // namespace

void TestTranslator::customTargetsAreAskedFirst()
{
    LanguageDispatcher dispatcher;
    QWidget root;
    root.setObjectName(QStringLiteral("TWindow"));
    auto *label = named(new RecordingLabel, "custom");
    label->setParent(&root);
    // The TWindow row belongs to the root, so the label gets four offers: Caption, Hint, Entries
    // merged into one two-item list, and Panels[1].Text passed through as it stands.
    Translator translator(&root, table("custom\tCaption\tmine\t\t\t\t\t\n"
                                       "custom\tHint\tshort|long\t\t\t\t\t\n"
                                       "custom\tEntries[0]\te0\t\t\t\t\t\n"
                                       "custom\tEntries[1]\te1\t\t\t\t\t\n"
                                       "custom\tPanels[1].Text\tp\t\t\t\t\t\n"
                                       "TWindow\tCaption\ttitle\t\t\t\t\t\n"),
                          &dispatcher);
    QVERIFY(translator.unappliedRows().isEmpty());
    QCOMPARE(label->offered.size(), 4);
    QCOMPARE(label->offered[0], qMakePair(QStringLiteral("Caption"), QVariant(QStringLiteral("mine"))));
    QCOMPARE(label->offered[1], qMakePair(QStringLiteral("Hint"), QVariant(QStringLiteral("short|long"))));
    QCOMPARE(label->offered[2], qMakePair(QStringLiteral("Entries"), QVariant(QStringList({"e0", "e1"}))));
    QCOMPARE(label->offered[3], qMakePair(QStringLiteral("Panels[1].Text"), QVariant(QStringLiteral("p"))));
    // The standard handling never sets a caption the target has accepted.
    QCOMPARE(label->text(), QString()); // taken by the target, so not set by the standard handling
    // The hint was refused by the target, so the standard handling split it and set the tool tip.
    QCOMPARE(label->toolTip(), QStringLiteral("short"));
    QCOMPARE(root.windowTitle(), QStringLiteral("title")); // the root, found by its objectName
}

void TestTranslator::itemListsAreReplaced()
{
    LanguageDispatcher dispatcher;
    // It has no object name, so the QDialog row reaches it through its class name.
    QDialog root; // found by its class name
    auto *combo = named(new QComboBox(&root), "combo");
    auto *list = named(new QListWidget(&root), "list");
    // Three items each, while the table gives the combo only two: an Items list replaces the whole
    // list rather than editing single entries.
    combo->addItems({"x", "y", "z"});
    combo->setCurrentIndex(1);
    list->addItems({"x", "y", "z"});
    list->setCurrentRow(2);
    Translator translator(&root, table("combo\tItems[0]\tum\teins\t\t\t\t\n"
                                       "combo\tItems[1]\tdois\tzwei\t\t\t\t\n"
                                       "list\tItems[0]\tum\teins\t\t\t\t\n"
                                       "list\tItems[1]\tdois\tzwei\t\t\t\t\n"
                                       "list\tItems[2]\ttrês\tdrei\t\t\t\t\n"
                                       "QDialog\tCaption\tDiálogo\tDialog\t\t\t\t\n"),
                          &dispatcher);
    QVERIFY(translator.unappliedRows().isEmpty());
    // The third item is gone. Index 1 was current before and remains so, and it now reads "dois".
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentText(), QStringLiteral("dois"));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("três"));
    QCOMPARE(root.windowTitle(), QStringLiteral("Diálogo"));

    dispatcher.setActiveLanguage(LanguageDispatcher::German);
    // The combo's current index survives the German replacement.
    QCOMPARE(combo->itemText(0), QStringLiteral("eins"));
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(list->item(2)->text(), QStringLiteral("drei"));

    // English cells are empty, so the German texts stay; the title keeps its German "Dialog".
    dispatcher.setActiveLanguage(LanguageDispatcher::English); // empty cells: the German lists stay
    QCOMPARE(combo->itemText(1), QStringLiteral("zwei"));
    QCOMPARE(root.windowTitle(), QStringLiteral("Dialog"));
}

void TestTranslator::windowOpenedLaterTakesTheActiveLanguage()
{
    LanguageDispatcher dispatcher;
    // Set before the window exists, so construction must apply Spanish rather than the default.
    dispatcher.setActiveLanguage(LanguageDispatcher::Spanish);

    QDialog about;
    about.setObjectName(QStringLiteral("TAbout"));
    for (const char *name : {"ProductName", "Version", "Copyright"})
        named(new QLabel(&about), name);
    auto *link = named(new LinkLabel(&about), "LMDslWebSite");
    auto *info = named(new QTextEdit(&about), "reInfo");
    named(new QTextEdit(&about), "reNote");
    auto *box = named(new MessageBoxTitles(&about), "LMDmsg");
    // Taken before the Translator exists, so it is the face from before any table row is applied.
    const QString designFace = info->font().family();
    // Reads the About table's "JvStrHolder.Strings" rows; index 0 reads the same as the Version
    // label.
    auto *messages = new StringHolder(LanguageTables::about(), QStringLiteral("JvStrHolder.Strings"), &dispatcher, &about);
    Translator translator(&about, LanguageTables::about(), &dispatcher);

    QVERIFY2(translator.unappliedRows().isEmpty(), qPrintable(translator.unappliedRows().join(QLatin1Char('\n'))));
    QCOMPARE(about.windowTitle(), QStringLiteral("Acerca de…"));
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("Version"))->text(), QStringLiteral("Versión"));
    QCOMPARE(messages->at(0), QStringLiteral("Versión"));
    QCOMPARE(box->buttonTitles.value(3), QStringLiteral("Cancelar"));
    // The Spanish font cell is empty, so the face set at construction is left in place.
    QCOMPARE(info->font().family(), designFace); // no Spanish face: the design one stays
    QVERIFY(link->jump.isEmpty());                // Portuguese-only row

    dispatcher.setActiveLanguage(LanguageDispatcher::English);
    QCOMPARE(about.windowTitle(), QStringLiteral("About …"));
    // English supplies Tahoma; the later switch to Portuguese replaces it with that column's face.
    QCOMPARE(info->font().family(), QStringLiteral("Tahoma"));
    dispatcher.setActiveLanguage(LanguageDispatcher::Portuguese);
    QVERIFY(translator.unappliedRows().isEmpty());
    QCOMPARE(info->font().family(), QStringLiteral("Calibri"));
    // A Portuguese font cell, applied only on the switch back.
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("Copyright"))->font().family(), QStringLiteral("MS Sans Serif"));
    // Compared with the table's own cell, so the check holds whatever the link is.
    QCOMPARE(link->jump, LanguageTables::about().find(QStringLiteral("LMDslWebSite"), QStringLiteral("Jump"))->text(1));
    QVERIFY(!link->jump.isEmpty());
}

void TestTranslator::dataModuleStrings()
{
    LanguageDispatcher dispatcher;
    QObject dataModule;
    dataModule.setObjectName(QStringLiteral("DataMod"));
    // The holder names itself after the part before the dot, "LMDStrList", as the next check
    // shows.
    auto *strings = new StringHolder(LanguageTables::dataModule(), QStringLiteral("LMDStrList.Items"), &dispatcher, &dataModule);
    Translator translator(&dataModule, LanguageTables::dataModule(), &dispatcher);
    QVERIFY(translator.unappliedRows().isEmpty());
    QCOMPARE(strings->objectName(), QStringLiteral("LMDStrList"));
    // No switch has happened, so these are the Portuguese strings applied at construction.
    QCOMPARE(strings->strings(), QStringList({"Atenção", "Ocorreu um erro na ligação aos dados."}));
    dispatcher.setActiveLanguage(LanguageDispatcher::French);
    QCOMPARE(strings->at(1), QStringLiteral("Une erreur s'est produite lors de la connexion aux données."));
}

void TestTranslator::stringHolderFollowsTheDispatcher_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("firstGenre");
    QTest::addColumn<QString>("upToDate");

    QTest::newRow("Portuguese") << 1 << "Informação" << "Acção" << "O programa está actualizado.\t";
    QTest::newRow("German") << 2 << "Information" << "Aktion" << "Das Programm ist aktuell.";
    QTest::newRow("English") << 3 << "Information" << "Action" << "The program is up to date.";
    QTest::newRow("Spanish") << 4 << "Información" << "Acción" << "El programa está actualizado.";
    QTest::newRow("French") << 5 << "Information" << "Action" << "Le programme est à jour.";
    QTest::newRow("Italian") << 6 << "Informazione" << "Azione" << "Il programma è aggiornato.";
}

void TestTranslator::stringHolderFollowsTheDispatcher()
{
    QFETCH(int, language);
    QFETCH(QString, information);
    QFETCH(QString, firstGenre);
    QFETCH(QString, upToDate);

    LanguageDispatcher dispatcher;
    // Created without a parent; it still follows the dispatcher it was given.
    StringHolder messages(LanguageTables::mainWindow(), QStringLiteral("JvStrHolder.Strings"), &dispatcher);
    QCOMPARE(messages.objectName(), QStringLiteral("JvStrHolder"));
    QSignalSpy changed(&messages, &StringHolder::stringsChanged);
    switchTo(dispatcher, language);

    QCOMPARE(messages.count(), MessageIndex::Count);
    QCOMPARE(messages.at(MessageIndex::Information), information);
    QCOMPARE(messages.at(MessageIndex::FirstGenre), firstGenre);
    QCOMPARE(messages.at(MessageIndex::UpToDate), upToDate);
    // An index equal to Count, or below zero, gives an empty string rather than failing.
    QCOMPARE(messages.at(MessageIndex::Count), QString());
    QCOMPARE(messages.at(-1), QString());
    // For Portuguese, switchTo detours through English, so the signal fires once for each of the
    // two switches.
    QCOMPARE(changed.count(), language == 1 ? 2 : 1); // Portuguese is reached by way of English
    // Any language, whatever is active (the genre rewrite reads the language being left).
    QCOMPARE(messages.at(MessageIndex::FirstGenre, 1), QStringLiteral("Acção"));
    QCOMPARE(messages.at(MessageIndex::FirstGenre, 5), QStringLiteral("Action"));
}

void TestTranslator::stringHolderKeepsItsListOnAnEmptyCell()
{
    LanguageDispatcher dispatcher;
    // The German cells are empty for both strings, so a switch to German keeps the last list
    // applied.
    const TranslationTable rows = table("H\tStrings[0]\tum\t\tone\t\t\t\n"
                                        "H\tStrings[1]\tdois\t\ttwo\t\t\t\n"
                                        "H\tCaption\tx\tx\tx\tx\tx\tx\n");
    StringHolder holder(rows, QStringLiteral("H.Strings"), &dispatcher);
    // English first fills the list with "one" and "two", which German then has no cells to
    // replace.
    dispatcher.setActiveLanguage(LanguageDispatcher::English);
    dispatcher.setActiveLanguage(LanguageDispatcher::German);
    QCOMPARE(holder.strings(), QStringList({"one", "two"}));

    // None of these names selects indexed string rows: Caption is a single row, Missing does not
    // exist, and "HStrings" has no dot. The constructor throws for each one, and the message names
    // what was asked for.
    for (const char *row : {"H.Caption", "H.Missing", "HStrings"}) {
        try {
            StringHolder wrong(rows, QLatin1String(row), &dispatcher);
            // Reached only if the constructor returned normally.
            QFAIL(row);
        } catch (const TranslationTableError &e) {
            QCOMPARE(e.message(), QStringLiteral("no string list %1 in the table").arg(QLatin1String(row)));
        }
    }
}

void TestTranslator::tahomaIsTheRealFace()
{
    // The check needs the real face, so the test is skipped on a system without it.
    if (!wineTahomaPresent())
        QSKIP("no Tahoma on this system (Debian: fonts-wine)");
    // The requested face leads the list when it is available.
    const QStringList families = FontFaces::families(QStringLiteral("Tahoma"));
    QCOMPARE(families.value(0), QStringLiteral("Tahoma"));
    QFont font;
    font.setFamilies(families);
    // QFontInfo reports the face that was actually resolved, not the one requested.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("Tahoma"));

    // And the main window's labels render with it.
    LanguageDispatcher dispatcher;
    MainWindowStandIn w(&dispatcher);
    // The label takes Tahoma from the table at construction, and it must resolve to the installed
    // face.
    QCOMPARE(QFontInfo(w.get<QWidget>("lblNumber")->font()).family(), QStringLiteral("Tahoma"));
}

void TestTranslator::missingFacesFallBackToAnInstalledSansSerif()
{
    const QString missing = QStringLiteral("Segoe UI");
    // The fallback path can only be tested when the face is absent.
    if (QFontDatabase::hasFamily(missing))
        QSKIP("Segoe UI is installed here");
    // The list keeps the requested face first and follows it with installed sans-serif faces.
    const QStringList families = FontFaces::families(missing);
    QCOMPARE(families.value(0), missing);
    QVERIFY2(families.size() > 1, "no sans-serif face installed (Debian: fonts-dejavu-core)");
    for (const QString &family : families.mid(1))
        QVERIFY(QFontDatabase::hasFamily(family));
    QFont font;
    font.setFamilies(families);
    // The first fallback is the face that is actually used.
    QCOMPARE(QFontInfo(font).family(), families.at(1));
    QCOMPARE(font.family(), missing); // the widget still names the face the table asked for
}

QTEST_MAIN(TestTranslator)
#include "tst_translator.moc"
