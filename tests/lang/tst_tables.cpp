// The program's own tables: they parse, every section fills the languages it should, the lists
// have their lengths in every language, and the texts with special rules keep them.
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

using Kind = TranslationRow::Kind;
// Languages are numbered 1 to 6 in the order Portuguese, German, English, Spanish, French,
// Italian, as the keyword and per-language checks below rely on.
const QList<int> AllLanguages = {1, 2, 3, 4, 5, 6};

// Maps the table names used in the data rows to the three built-in tables. Any name other than
// "main window" and "about", a misspelt one included, yields the data module table.
const TranslationTable &tableNamed(const QString &name)
{
    if (name == QLatin1String("main window"))
        return LanguageTables::mainWindow();
    if (name == QLatin1String("about"))
        return LanguageTables::about();
    return LanguageTables::dataModule();
}

// The languages whose cells a row must fill; the others must be empty.
QList<int> filledLanguages(const QString &table, const TranslationRow &row)
{
    // Which cells a row fills depends on its kind. Properties are design settings stored in
    // language 1 only, and every other kind except fonts is a text in all six languages.
    switch (row.kind) {
    case Kind::Property:
        return {1};
    case Kind::Font:
        if (table == QLatin1String("main window") || row.component == QLatin1String("reInfo"))
            return {1, 3};
        return {1};
    default:
        return AllLanguages;
    }
}

QStringList componentsOf(const TranslationTable &table, Kind kind)
{
    QStringList names;
    for (const TranslationRow &row : table.rows()) {
        if (row.kind == kind)
            names << row.component + (kind == Kind::Item || kind == Kind::List ? QLatin1Char('.') + row.property : QString());
    }
    return names;
}

// Looks a row up and aborts the whole run with qFatal if it is absent, so callers use the
// reference without a null check. Tests that want an ordinary failure use find() and QVERIFY
// instead.
const TranslationRow &row(const TranslationTable &table, const char *component, const char *property)
{
    const TranslationRow *found = table.find(QLatin1String(component), QLatin1String(property));
    if (!found)
        qFatal("no row %s.%s", component, property);
    return *found;
}

// Reads one entry of the main window's message list in one language. QList::value gives an empty
// string for an index past the end, so a bad index shows up as a failed comparison, not a crash.
QString message(int index, int language)
{
    return row(LanguageTables::mainWindow(), "JvStrHolder", "Strings").list(language).value(index);
}

// The program's sources, one text per file, without their comment lines.
QStringList sourceFiles()
{
    QStringList sources;
    // Walks every .cpp and .h file under the source root's src directory, subdirectories included.
    // A file that cannot be opened aborts the run.
    QDirIterator files(QStringLiteral(QUINDRELO_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        QStringList code;
        // Only lines whose first non-blank characters are "//" are dropped, so a name mentioned
        // only in such a comment does not count as read. Trailing comments and block comments stay
        // in the text.
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (!line.trimmed().startsWith(QLatin1String("//")))
                code << line;
        }
        sources << code.join(QLatin1Char('\n'));
    }
    return sources;
}

} // namespace

// QtTest runs the private slots in declaration order, initTestCase first. Each slot ending in
// _data feeds rows to the slot of the same name without that suffix.
class TestTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsFillTheirLanguages_data();
    void rowsFillTheirLanguages();
    void mainWindowHasEveryRow();
    void listsHaveTheirLengthInEveryLanguage_data();
    void listsHaveTheirLengthInEveryLanguage();
    void noStrayBlanks();
    void givenTexts_data();
    void givenTexts();
    void genreNames();
    void updateMessagesEndInTabInPortugueseOnly();
    void deleteQuestionQuotesTheName();
    void unsavedChangesStressesItsKeyWord();
    void fixedTextsAreTheSameEverywhere();
    void everyMessageHasSixTexts();
    void everyProgramMessageTheSourcesNameHasSixTexts();
    void programMessagesKeepTheirValuesInEveryLanguage();
    void everyProgramMessageIsNamedInTheSources();
    void everyNamedTextIsReadByTheSources_data();
    void everyNamedTextIsReadByTheSources();
};

// Loading every table up front reports a table that fails to parse here, with the parser's own
// message.
void TestTables::initTestCase()
{
    try {
        LanguageTables::mainWindow();
        LanguageTables::about();
        LanguageTables::dataModule();
    } catch (const TranslationTableError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestTables::rowsFillTheirLanguages_data()
{
    QTest::addColumn<QString>("table");
    for (const char *name : {"main window", "about", "data module"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Checks every row of the chosen table, cell by cell, against filledLanguages.
void TestTables::rowsFillTheirLanguages()
{
    QFETCH(QString, table);
    QStringList wrong;
    for (const TranslationRow &r : tableNamed(table).rows()) {
        const QList<int> filled = filledLanguages(table, r);
        // A cell is wrong when its emptiness matches membership: a language that should be filled
        // is empty, or one that should be empty holds text. Each fault is listed with the row's
        // name and its line in the table file, so one run reports them all.
        for (int language : AllLanguages) {
            if (r.isEmpty(language) == filled.contains(language))
                wrong << QStringLiteral("%1 language %2 (line %3)").arg(r.name()).arg(language).arg(r.line);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestTables::mainWindowHasEveryRow()
{
    const TranslationTable &table = LanguageTables::mainWindow();

    // Captions are counted rather than listed in full; the named ones are additionally required to
    // be among the 55.
    const QStringList captions = componentsOf(table, Kind::Caption);
    QCOMPARE(captions.size(), 55);
    for (const char *name : {"TdlgMainMenu", "ActPortuguese", "ActDeutsch", "ActEnglish", "ActEspanol", "ActFrancais",
                             "ActItaliano", "ficheiro1", "edit1", "ver1", "idioma1", "ajuda1", "orderby1", "ordem1",
                             "LMDsbOrderBy", "LMDsbOrder", "lblDuracao", "lblYear", "ActionAbout", "ActionUpdates",
                             "AtAscendent", "AtYear"})
        QVERIFY2(captions.contains(QLatin1String(name)), name);

    // Hints, fonts and lists are compared as exact ordered lists. Adding, removing or moving such
    // a row in the table must be mirrored here.
    QCOMPARE(componentsOf(table, Kind::Hint),
             QStringList({"ActionAddPicture", "ActionAddText", "ActionCancel", "ActionChangePicture", "ActionChangeText",
                          "ActionClose", "ActionDelete", "ActionDelPicture", "ActionLookup", "ActionDelText", "ActionNew", "ActionSave",
                          "DBEpisodios", "DBYear", "JvDBClassificacao", "JvDBImage", "JvDBRichEdit"}));
    QCOMPARE(componentsOf(table, Kind::Font),
             QStringList({"TdlgMainMenu", "JvStatusBar", "JvDesktopAlert", "lblSatisfy", "lblNumber", "DBTextPK", "lblCount",
                          "DBNome", "DBOriginal", "lblSinopse", "JvDBRichEdit", "DBMemo1", "WebUpdateWizard"}));
    QCOMPARE(componentsOf(table, Kind::List),
             QStringList({"LMDmsg.ButtonTitles", "LMDDBNavigator.ButtonCaptions", "LMDDBNavigator.ButtonHints",
                          "JvStrHolder.Strings"}));
    // Items are the eight grid column titles, Columns[0] to Columns[7], followed by status bar
    // panel 3, in that order.
    QStringList items;
    for (int column = 0; column < 8; ++column)
        items << QStringLiteral("JvDBGrid.Columns[%1].Title.Caption").arg(column);
    items << QStringLiteral("JvStatusBar.Panels[3].Text");
    QCOMPARE(componentsOf(table, Kind::Item), items);

    // Other properties: the check list's pop-up commands, the update component's six settings and
    // the 28 texts of each of the wizard's six language sets.
    QStringList properties;
    // The prefix test drops every wizard language set but keeps the WebUpdate rows, because
    // "WebUpdate" does not start with "WebUpdateWizard".
    for (const TranslationRow &r : table.rows()) {
        if (r.kind == Kind::Property && !r.component.startsWith(QLatin1String("WebUpdateWizard")))
            properties << r.name();
    }
    QCOMPARE(properties, QStringList({"JvccbGeneros.CapSelectAll", "JvccbGeneros.CapDeSelectAll", "JvccbGeneros.CapInvertAll",
                                      "WebUpdate.Agent", "WebUpdate.DateFormat", "WebUpdate.LogFileName",
                                      "WebUpdate.Signature", "WebUpdate.TimeFormat", "WebUpdate.URL"}));
    // A wizard language set is one component whose properties all live in language 1, so a set is
    // measured by its number of rows, not by language cells.
    for (const char *set : {"WebUpdateWizardPortugese", "WebUpdateWizardGerman", "WebUpdateWizardEnglish",
                            "WebUpdateWizardSpanish", "WebUpdateWizardFrench", "WebUpdateWizardItalian"}) {
        const auto texts = std::count_if(table.rows().cbegin(), table.rows().cend(), [set](const TranslationRow &r) {
            return r.kind == Kind::Property && r.component == QLatin1String(set);
        });
        QVERIFY2(texts == 28, set);
    }
    // Only language 1 is read because the setting is a property.
    QVERIFY(row(table, "WebUpdate", "URL").text(1).endsWith(QLatin1String("/wuQuindrelo/Quindrelo.INF")));
}

void TestTables::listsHaveTheirLengthInEveryLanguage_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("length");

    // MessageIndex::Count ties the message list's length to the index constants. Every other list
    // has a fixed length.
    QTest::newRow("message table") << "main window" << "JvStrHolder" << "Strings" << MessageIndex::Count;
    QTest::newRow("message box buttons") << "main window" << "LMDmsg" << "ButtonTitles" << 4;
    QTest::newRow("navigator captions") << "main window" << "LMDDBNavigator" << "ButtonCaptions" << 4;
    QTest::newRow("navigator hints") << "main window" << "LMDDBNavigator" << "ButtonHints" << 4;
    QTest::newRow("about message table") << "about" << "JvStrHolder" << "Strings" << 2;
    QTest::newRow("about message box buttons") << "about" << "LMDmsg" << "ButtonTitles" << 4;
    QTest::newRow("data module strings") << "data module" << "LMDStrList" << "Items" << 2;
}

// For each list, every language must have exactly the expected number of entries and none of them
// empty. QVERIFY(r) returns before r is dereferenced, and the kind check rejects a row of another
// kind under the same name.
void TestTables::listsHaveTheirLengthInEveryLanguage()
{
    QFETCH(QString, table);
    QFETCH(QString, component);
    QFETCH(QString, list);
    QFETCH(int, length);

    const TranslationRow *r = tableNamed(table).find(component, list);
    QVERIFY(r);
    QCOMPARE(r->kind, Kind::List);
    for (int language : AllLanguages) {
        const QStringList entries = r->list(language);
        QCOMPARE(entries.size(), length);
        QVERIFY2(!entries.contains(QString()), qPrintable(QStringLiteral("empty entry in language %1").arg(language)));
    }
}

void TestTables::noStrayBlanks()
{
    // Cells start and end with what they show; the few that end in a blank or a TAB do so on purpose.
    const QSet<QString> trailing = {"WebUpdateWizardSpanish.CannotConnect", "WebUpdateWizardItalian.CannotConnect"};
    QStringList wrong;
    for (const char *name : {"main window", "about", "data module"}) {
        for (const TranslationRow &r : tableNamed(QLatin1String(name)).rows()) {
            for (int language : AllLanguages) {
                const QStringList entries = r.list(language);
                for (int i = 0; i < entries.size(); ++i) {
                    // The check works on a copy that may lose its last character; the report
                    // quotes the entry as stored.
                    QString text = entries.at(i);
                    // In language 1, every message from NewVersionAvailable onward loses its last
                    // character before the check, as do both listed CannotConnect rows in every
                    // language. For example, "Está disponível uma nova versão.\t" is checked as
                    // "Está disponível uma nova versão.".
                    if (r.name() == QLatin1String("JvStrHolder.Strings") && i >= MessageIndex::NewVersionAvailable && language == 1)
                        text.chop(1); // the Portuguese update texts' TAB, checked below
                    if (trailing.contains(r.name()))
                        text.chop(1);
                    // Anything left with leading or trailing whitespace, or a TAB anywhere inside,
                    // is a fault.
                    if (text != text.trimmed() || text.contains(QLatin1Char('\t')))
                        wrong << QStringLiteral("%1 [%2] language %3: \"%4\"").arg(r.name()).arg(i).arg(language).arg(entries.at(i));
                }
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestTables::givenTexts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");

    // Each data row pins one cell to an exact text. Hints hold two parts split by "|", and either
    // part may be empty, as the year and level hints show.
    QTest::newRow("save hint, German short part is the long text")
        << "main window" << "ActionSave" << "Hint" << 2 << "Änderungen speichern|speichern";
    QTest::newRow("year hint, German") << "main window" << "DBYear" << "Hint" << 2 << "Startjahr des 1 .. Jahreszeit|";
    QTest::newRow("year hint, Italian") << "main window" << "DBYear" << "Hint" << 6 << "anno di lancio del 1 °. Stagione|";
    QTest::newRow("level hint, Spanish") << "main window" << "JvDBClassificacao" << "Hint" << 4 << "|más o menos satisfecho";
    QTest::newRow("order sub-menu, English") << "main window" << "ordem1" << "Caption" << 3 << "Order:";
    QTest::newRow("sort by name, English") << "main window" << "AtNomeSerie" << "Caption" << 3 << "Serie name";
    QTest::newRow("close, English") << "main window" << "ActionClose" << "Caption" << 3 << "Exit";
    QTest::newRow("level label, English") << "main window" << "lblLevel" << "Caption" << 3 << "Personal satisfaction level:";
    QTest::newRow("grid seasons, Spanish") << "main window" << "JvDBGrid" << "Columns[2].Title.Caption" << 4 << "Estaciones";
    QTest::newRow("grid producer, German") << "main window" << "JvDBGrid" << "Columns[6].Title.Caption" << 2 << "Produzentin";
    QTest::newRow("status bar font, Portuguese") << "main window" << "JvStatusBar" << "Font.Name" << 1 << "Segoe UI";
    QTest::newRow("status bar font, English") << "main window" << "JvStatusBar" << "Font.Name" << 3 << "Tahoma";
    QTest::newRow("wizard font, Portuguese") << "main window" << "WebUpdateWizard" << "Font.Name" << 1 << "Verdana";
    QTest::newRow("select all") << "main window" << "JvccbGeneros" << "CapSelectAll" << 1 << "&Select all";
    // Wizard language sets and other properties are read from language 1 even when they hold
    // another language's text, because properties fill only that cell. The "\r\n" is part of the
    // stored text.
    QTest::newRow("wizard restart info, German") << "main window" << "WebUpdateWizardGerman" << "RestartInfo" << 1
                                                 << "Bestätigen Sie den Neustart,\r\num das Updateprogramm zu starten.";
    QTest::newRow("wizard language set name") << "main window" << "WebUpdateWizardPortugese" << "NextButton" << 1 << "Próximo";
    QTest::newRow("update agent") << "main window" << "WebUpdate" << "Agent" << 1 << "TWebUpdate";
    QTest::newRow("about title, German") << "about" << "TAbout" << "Caption" << 2 << "Über …";
    QTest::newRow("about title, Spanish") << "about" << "TAbout" << "Caption" << 4 << "Acerca de…";
    QTest::newRow("about title, French") << "about" << "TAbout" << "Caption" << 5 << "À propos de ...";
    QTest::newRow("about description font, English") << "about" << "reInfo" << "Font.Name" << 3 << "Tahoma";
    QTest::newRow("about copyright font") << "about" << "Copyright" << "Font.Name" << 1 << "MS Sans Serif";
}

// find() is used so a missing row fails this data row alone instead of aborting the run through
// qFatal.
void TestTables::givenTexts()
{
    QFETCH(QString, table);
    QFETCH(QString, component);
    QFETCH(QString, property);
    QFETCH(int, language);
    QFETCH(QString, text);

    const TranslationRow *r = tableNamed(table).find(component, property);
    QVERIFY(r);
    QCOMPARE(r->text(language), text);
}

void TestTables::genreNames()
{
    const QStringList portuguese = {"Acção", "Animação", "Aventura", "Biografia", "Comédia", "Crime", "Desporto",
                                    "Documentário", "Drama", "Fantasia", "Far West", "Ficção Científica", "Guerra",
                                    "História", "Mistério", "Musical", "Policial", "Romance", "Suspense", "Terror"};
    // The Portuguese slice has 20 names with "Far West" at position 10. The check at message 37
    // therefore implies FirstGenre is 27, which puts message 43 at position 16 (Policial) and
    // message 45 at position 18 (Suspense).
    QCOMPARE(row(LanguageTables::mainWindow(), "JvStrHolder", "Strings").list(1).mid(MessageIndex::FirstGenre, MessageIndex::GenreCount),
             portuguese);
    for (int language : AllLanguages) {
        const QStringList genres =
            row(LanguageTables::mainWindow(), "JvStrHolder", "Strings").list(language).mid(MessageIndex::FirstGenre, MessageIndex::GenreCount);
        // Message 37 is the same untranslated "Far West" in every language. Subtracting FirstGenre
        // turns the message index into a position in the slice.
        QCOMPARE(genres.at(37 - MessageIndex::FirstGenre), QStringLiteral("Far West"));
        // Stored names are rewritten by index: each language needs twenty different names.
        QCOMPARE(QSet<QString>(genres.cbegin(), genres.cend()).size(), MessageIndex::GenreCount);
    }
    QCOMPARE(message(43, 2), QStringLiteral("Polizist"));
    QCOMPARE(message(45, 6), QStringLiteral("Suspense"));
}

void TestTables::updateMessagesEndInTabInPortugueseOnly()
{
    // Every index from NewVersionAvailable to UpToDate inclusive is treated as an update message.
    // Only Portuguese keeps the TAB that noStrayBlanks strips.
    for (int index = MessageIndex::NewVersionAvailable; index <= MessageIndex::UpToDate; ++index) {
        for (int language : AllLanguages)
            QCOMPARE(message(index, language).endsWith(QLatin1Char('\t')), language == LanguageDispatcher::Portuguese);
    }
    QCOMPARE(message(MessageIndex::NewVersionAvailable, 1), QStringLiteral("Está disponível uma nova versão.\t"));
    QCOMPARE(message(MessageIndex::UpToDate, 3), QStringLiteral("The program is up to date."));
}

void TestTables::deleteQuestionQuotesTheName()
{
    const QString name = QStringLiteral("Lost");
    // Replacing %s with a sample name shows the quoting: language 1 wraps the name in two single
    // quotes on each side, and language 3 uses double quotes.
    QCOMPARE(message(MessageIndex::DeleteSeries, 1).replace(QLatin1String("%s"), name), QStringLiteral("Eliminar a série ''Lost''?"));
    QCOMPARE(message(MessageIndex::DeleteSeries, 3).replace(QLatin1String("%s"), name), QStringLiteral("Delete the serie \"Lost\"?"));
    // The remaining four languages must hold %s exactly once, wrapped as ''%s''.
    for (int language : {2, 4, 5, 6}) {
        const QString text = message(MessageIndex::DeleteSeries, language);
        QCOMPARE(text.count(QLatin1String("%s")), 1);
        QVERIFY2(text.contains(QLatin1String("''%s''")), qPrintable(text));
    }
}

void TestTables::unsavedChangesStressesItsKeyWord()
{
    const QStringList keyWords = {"NÃO", "ES gibt", "UNSAVED", "HAY", "IL Y A", "CI sono"};
    // keyWords is indexed by language minus one, so its order must follow the language numbering.
    // contains() is case-sensitive, so each stressed word must keep its capitals.
    for (int language : AllLanguages)
        QVERIFY(message(MessageIndex::UnsavedChanges, language).contains(keyWords.at(language - 1)));
    QCOMPARE(message(MessageIndex::UnsavedChanges, 1), QStringLiteral("Há alterações NÃO guardadas"));
    QCOMPARE(message(MessageIndex::NoUnsavedChanges, 3), QStringLiteral("There are no unsaved changes"));
}

void TestTables::fixedTextsAreTheSameEverywhere()
{
    const TranslationTable &main = LanguageTables::mainWindow();
    const TranslationTable &about = LanguageTables::about();
    // The language-1 notice is the reference. It must not be empty, or equality with empty cells
    // would pass.
    const QString notice = row(main, "JvStatusBar", "Panels[3].Text").text(1);
    QVERIFY(!notice.isEmpty());
    const QStringList ownNames = {"Português", "Deutsch", "English", "Español", "Français", "Italiano"};
    const char *const commands[] = {"ActPortuguese", "ActDeutsch", "ActEnglish", "ActEspanol", "ActFrancais", "ActItaliano"};
    for (int language : AllLanguages) {
        QCOMPARE(row(main, "TdlgMainMenu", "Caption").text(language), QStringLiteral("Quindrelo"));
        QCOMPARE(row(about, "ProductName", "Caption").text(language), QStringLiteral("Quindrelo"));
        QCOMPARE(row(main, "JvStatusBar", "Panels[3].Text").text(language), notice);
        QCOMPARE(row(about, "Copyright", "Caption").text(language), notice);
        // The web site caption may hold any text, provided every language repeats language 1's.
        QCOMPARE(row(about, "LMDslWebSite", "Caption").text(language), row(about, "LMDslWebSite", "Caption").text(1));
        for (int command = 0; command < 6; ++command)
            QCOMPARE(row(main, commands[command], "Caption").text(language), ownNames.at(command));
    }
}

// The report's and the statistics window's texts are read by name ("Title", "NoGenre"): a row
// whose name no source writes is a text no user is ever shown, and one of the six languages
// missing would show an empty caption.
void TestTables::everyNamedTextIsReadByTheSources_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("component");
    QTest::newRow("report") << "report.tsv" << "Report";
    QTest::newRow("statistics") << "statistics.tsv" << "Statistics";
}

void TestTables::everyNamedTextIsReadByTheSources()
{
    QFETCH(QString, file);
    QFETCH(QString, component);
    // The comment-stripped sources are joined into one text, so a name only has to appear quoted
    // in some file.
    const QString code = sourceFiles().join(QLatin1Char('\n'));
    const TranslationTable table = TranslationTable::fromFile(LanguageTables::resourcePath(file));
    QStringList wrong;
    for (const TranslationRow &r : table.rows()) {
        // Rows of another component are reported, not skipped. A property counts as read only when
        // it appears between double quotes on its own, e.g. "Title", so a longer literal
        // containing the name does not count.
        if (r.component != component)
            wrong << QStringLiteral("%1:%2 %3 is not a %4 row").arg(file).arg(r.line).arg(r.name(), component);
        else if (!code.contains(QLatin1Char('"') + r.property + QLatin1Char('"')))
            wrong << QStringLiteral("%1:%2 %3 is read by no source").arg(file).arg(r.line).arg(r.property);
    }
    // Checked after the loop, because an empty table would give no faults and pass the check
    // below.
    QVERIFY(!table.rows().isEmpty());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"

// Every table file of the program, whoever added it: every text a user can be shown has a text
// in each of the six languages. Only the windows' design settings (fonts, other properties of
// main_window.tsv and about.tsv, set once for the design language) are not texts to translate.
void TestTables::everyMessageHasSixTexts()
{
    // tableFiles() lists every table file, including files no other test here names.
    // program_messages.tsv must be among them.
    const QStringList files = LanguageTables::tableFiles();
    QVERIFY(files.contains("program_messages.tsv"));
    QStringList missing;
    for (const QString &file : files) {
        const TranslationTable table = TranslationTable::fromFile(LanguageTables::resourcePath(file));
        // Properties count as design settings only in the two window tables; in any other file
        // they are checked as texts. Fonts are skipped in every file.
        const bool windowTable = file == QLatin1String("main_window.tsv") || file == QLatin1String("about.tsv");
        for (const TranslationRow &r : table.rows()) {
            if (r.kind == Kind::Font || (windowTable && r.kind == Kind::Property))
                continue;
            // Language 1's list gives each row its shape: every language must have the same number
            // of entries.
            const QStringList design = r.list(1);
            for (int language : AllLanguages) {
                const QStringList texts = r.list(language);
                bool complete = !texts.isEmpty() && texts.size() == design.size();
                // An entry may be empty only where language 1's is empty too. For example, a
                // design of ["A", ""] accepts ["B", ""] but not ["", "B"]. For language 1 itself
                // this only demands a non-empty list.
                for (qsizetype i = 0; complete && i < texts.size(); ++i)
                    complete = design[i].isEmpty() || !texts[i].isEmpty();
                if (!complete)
                    missing << QStringLiteral("%1:%2 %3, language %4").arg(file).arg(r.line).arg(r.name()).arg(language);
            }
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

// The program's own messages are named in the code (ProgramText("AlreadyRunning", ...),
// programMessage(QStringLiteral("NotABitmap"), ...)) and written in the tables: every name the
// sources use must be a row with a text in each language, or the user would read the bare name.
void TestTables::everyProgramMessageTheSourcesNameHasSixTexts()
{
    // Captures everything from "ProgramText(" up to the next ';', so one match covers a whole
    // statement, nested calls included. globalMatch resumes at that ';', so a nested ProgramText
    // is seen only inside the outer capture.
    const QRegularExpression textCall(QStringLiteral(R"re(ProgramText\(([^;]*))re"));
    // Only the exact shape programMessage(QStringLiteral("Name")) is recognised here.
    const QRegularExpression tableCall(QStringLiteral(R"re(programMessage\(QStringLiteral\("(\w+)"\))re"));
    // Only literals made of word characters can be names; a literal holding a space or punctuation
    // never matches.
    const QRegularExpression literal(QStringLiteral(R"re("(\w+)")re"));
    QSet<QString> names;
    for (const QString &code : sourceFiles()) {
        for (const QRegularExpressionMatch &call : textCall.globalMatch(code)) {
            const QString arguments = call.captured(1);
            // Only the names: a literal after an opening bracket, a ternary's choices, or the
            // first literal of a text nested among the values (ProgramText("A", {ProgramText("B")})).
            for (const QRegularExpressionMatch &name : literal.globalMatch(arguments)) {
                // The text before a literal decides whether it is a name. In ProgramText("A",
                // {ProgramText("B")}), A has nothing before it and B follows "ProgramText(", so
                // both count. A literal after a comma is a value. In ok ? "A" : "B", the two
                // literals follow '?' and ':'.
                const QString before = arguments.left(name.capturedStart()).trimmed();
                if (before.isEmpty() || before.endsWith(QLatin1Char('?')) || before.endsWith(QLatin1Char(':'))
                    || before.endsWith(QLatin1String("ProgramText(")))
                    names << name.captured(1);
            }
        }
        for (const QRegularExpressionMatch &call : tableCall.globalMatch(code))
            names << call.captured(1);
    }
    // The walk finds the messages of a start, of an end and of the windows, the texts nested in
    // others' values and the choices of a ternary.
    for (const char *known : {"AlreadyRunning", "LeftoverSealed", "ShutdownFailed", "SettingsReplaced", "FileNotWritten",
                              "UnsealNotSettings", "UnsealNotCatalogue", "NumberOutOfRange", "DatabaseNotConnected",
                              "AccessColumnMissing", "GenresNotRewritten", "GenresNotRead"})
        QVERIFY2(names.contains(QLatin1String(known)), known);

    QStringList missing;
    // A name without a row is reported once for each of the six languages.
    for (const QString &name : std::as_const(names)) {
        const TranslationRow *r = LanguageTables::programMessages().find(QStringLiteral("ProgramMessages"), name);
        for (int language : AllLanguages) {
            if (!r || r->text(language).isEmpty())
                missing << QStringLiteral("%1, language %2").arg(name).arg(language);
        }
    }
    // QSet order is unspecified, so the report is sorted to read the same on every run.
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

// A translation that loses a %2 would drop a file name or a reason from the message.
void TestTables::programMessagesKeepTheirValuesInEveryLanguage()
{
    // Matches %1 to %9. valuesOf reduces a text to its sorted set of markers, so a translation may
    // reorder or repeat them but not lose or add one; "%2 of %1, %1" gives ["%1", "%2"].
    const QRegularExpression value(QStringLiteral("%[1-9]"));
    const auto valuesOf = [&value](const QString &text) {
        QStringList found;
        for (const QRegularExpressionMatch &match : value.globalMatch(text))
            found << match.captured();
        found.sort();
        found.removeDuplicates();
        return found;
    };
    QStringList wrong;
    for (const TranslationRow &r : LanguageTables::programMessages().rows()) {
        // English is the reference here, not language 1, so English always matches itself.
        const QStringList design = valuesOf(r.text(LanguageDispatcher::English));
        for (int language : AllLanguages) {
            if (valuesOf(r.text(language)) != design)
                wrong << QStringLiteral("%1, language %2: %3").arg(r.name()).arg(language).arg(r.text(language));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

// The other way round: a row of the program's messages whose name no source file writes is a
// text no user is ever shown. Names are read in many ways (ProgramText("Name"), a message
// function's QStringLiteral("Name")), always as a literal of their own.
void TestTables::everyProgramMessageIsNamedInTheSources()
{
    const QString code = sourceFiles().join(QLatin1Char('\n'));
    QStringList unread;
    for (const TranslationRow &r : LanguageTables::programMessages().rows()) {
        // Only rows of the ProgramMessages component are checked, each against the
        // comment-stripped sources. The report gives r.source, the file the row came from, and its
        // line there.
        if (r.component == QLatin1String("ProgramMessages") && !code.contains(QLatin1Char('"') + r.property + QLatin1Char('"')))
            unread << QStringLiteral("%1:%2 %3").arg(r.source).arg(r.line).arg(r.property);
    }
    // An empty message table would leave nothing unread, so emptiness is rejected separately.
    QVERIFY(!LanguageTables::programMessages().rows().isEmpty());
    QVERIFY2(unread.isEmpty(), qPrintable(unread.join(QLatin1Char('\n'))));
}
