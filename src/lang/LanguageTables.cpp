#include "lang/LanguageTables.h"

namespace {

TranslationTable load(std::initializer_list<const char *> files)
{
    TranslationTable table;
    for (const char *file : files)
        table.merge(TranslationTable::fromFile(LanguageTables::resourcePath(QLatin1String(file))));
    return table;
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

const TranslationTable &LanguageTables::dataModule()
{
    static const TranslationTable table = load({"data_module.tsv"});
    return table;
}

const TranslationTable &LanguageTables::catalogueTools()
{
    static const TranslationTable table = load({"catalogue_tools.tsv"});
    return table;
}
