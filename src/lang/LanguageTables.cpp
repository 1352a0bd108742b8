/*
 * Builds each of the program's embedded translation tables on first use, keeps it for the rest of
 * the run, and offers lookups of single texts by name. Each accessor holds a function-local static
 * filled by load(), which parses the named ":/lang/" files in order and merges them into one
 * table. A malformed file, or a row that two of its files share, throws TranslationTableError out
 * of the first call. Such a static counts as initialised only when its initialiser returns, so a
 * call after a throw parses the files again.
 */
#include "lang/LanguageTables.h"

#include <QDir>

namespace {

// Files are merged in list order, so the first file's rows come first in the result; merge()
// refuses a component/property pair that two of the files both hold.
TranslationTable load(std::initializer_list<const char *> files)
{
    TranslationTable table;
    for (const char *file : files)
        table.merge(TranslationTable::fromFile(LanguageTables::resourcePath(QLatin1String(file))));
    return table;
}

// Gives an empty string both when the row is missing and when its cell for that language is empty;
// a language outside 1..6 also reads as an empty cell.
QString namedText(const TranslationTable &table, const QString &component, const QString &name, int language)
{
    const TranslationRow *row = table.find(component, name);
    return row ? row->text(language) : QString();
}

} // namespace

QString LanguageTables::resourcePath(const QString &file)
{
    return QStringLiteral(":/lang/") + file;
}

const TranslationTable &LanguageTables::mainWindow()
{
    static const TranslationTable table = load({"main_window.tsv", "messages.tsv"});
    return table;
}

const TranslationTable &LanguageTables::about()
{
    static const TranslationTable table = load({"about.tsv"});
    return table;
}

const TranslationTable &LanguageTables::accessImport()
{
    static const TranslationTable table = load({"access_import.tsv"});
    return table;
}

const TranslationTable &LanguageTables::dataModule()
{
    static const TranslationTable table = load({"data_module.tsv"});
    return table;
}

const TranslationTable &LanguageTables::update()
{
    static const TranslationTable table = load({"update.tsv"});
    return table;
}

const TranslationTable &LanguageTables::programMessages()
{
    static const TranslationTable table = load({"program_messages.tsv", "catalogue_messages.tsv", "data_messages.tsv", "update_messages.tsv",
                                                "report_messages.tsv", "lookup_messages.tsv", "password_messages.tsv"});
    return table;
}

// Unlike namedText, a missing row falls back to the name itself, so programMessage("NoSuchText",
// 3) gives "NoSuchText"; a row that exists but has an empty cell in that language still gives an
// empty string.
QString LanguageTables::programMessage(const QString &name, int language)
{
    const TranslationRow *row = programMessages().find(QStringLiteral("ProgramMessages"), name);
    return row ? row->text(language) : name;
}

QStringList LanguageTables::tableFiles()
{
    // Lists the resource folder itself, sorted by name, so it also reports .tsv files that no
    // accessor here loads.
    return QDir(QStringLiteral(":/lang")).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
}

const TranslationTable &LanguageTables::password()
{
    static const TranslationTable table = load({"password.tsv"});
    return table;
}

const TranslationTable &LanguageTables::passwordMenu()
{
    static const TranslationTable table = load({"password_menu.tsv"});
    return table;
}

const TranslationTable &LanguageTables::safety()
{
    static const TranslationTable table = load({"safety.tsv"});
    return table;
}

QString LanguageTables::safetyText(const QString &name, int language)
{
    // Looks only under component "Safety"; a row of safety.tsv with another component is not
    // reachable by name here.
    return namedText(safety(), QStringLiteral("Safety"), name, language);
}

const TranslationTable &LanguageTables::languages()
{
    static const TranslationTable table = load({"languages.tsv"});
    return table;
}

const TranslationTable &LanguageTables::catalogueTools()
{
    static const TranslationTable table = load({"catalogue_tools.tsv"});
    return table;
}

const TranslationTable &LanguageTables::importProblems()
{
    static const TranslationTable table = load({"import_problems.tsv"});
    return table;
}

const TranslationTable &LanguageTables::report()
{
    static const TranslationTable table = load({"report.tsv"});
    return table;
}

QString LanguageTables::reportText(const QString &name, int language)
{
    return namedText(report(), QStringLiteral("Report"), name, language);
}

const TranslationTable &LanguageTables::statistics()
{
    static const TranslationTable table = load({"statistics.tsv"});
    return table;
}

QString LanguageTables::statisticsText(const QString &name, int language)
{
    return namedText(statistics(), QStringLiteral("Statistics"), name, language);
}

const TranslationTable &LanguageTables::printCommands()
{
    static const TranslationTable table = load({"print_commands.tsv"});
    return table;
}

const TranslationTable &LanguageTables::lookup()
{
    static const TranslationTable table = load({"lookup.tsv", "lookup_sources.tsv"});
    return table;
}

const TranslationTable &LanguageTables::showDatabaseKey()
{
    static const TranslationTable table = load({"show_database_key.tsv"});
    return table;
}

const TranslationTable &LanguageTables::showDatabaseKeyMenu()
{
    static const TranslationTable table = load({"show_database_key_menu.tsv"});
    return table;
}

const TranslationTable &LanguageTables::whatsNew()
{
    static const TranslationTable table = load({"whats_new.tsv"});
    return table;
}

const TranslationTable &LanguageTables::whatsNewMenu()
{
    static const TranslationTable table = load({"whats_new_menu.tsv"});
    return table;
}
