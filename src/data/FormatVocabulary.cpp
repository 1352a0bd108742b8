#include "data/FormatVocabulary.h"

#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"

#include <QHash>

namespace FormatVocabulary {

QStringList names(int language)
{
    if (language < LanguageDispatcher::Portuguese || language > LanguageDispatcher::LanguageCount)
        return {};
    const TranslationRow *row = LanguageTables::languages().find(QStringLiteral("FormatNames"), QStringLiteral("Items"));
    return row ? row->list(language) : QStringList();
}

QString shown(const QString &stored, int language)
{
    // Every built-in name of the six languages, with its place in the list.
    static const QHash<QString, qsizetype> places = [] {
        QHash<QString, qsizetype> result;
        for (int each = LanguageDispatcher::Portuguese; each <= LanguageDispatcher::LanguageCount; ++each) {
            const QStringList list = names(each);
            for (qsizetype i = 0; i < list.size(); ++i)
                result.insert(list[i], i);
        }
        return result;
    }();
    const auto found = places.constFind(stored);
    if (found == places.constEnd())
        return stored;
    const QString name = names(language).value(*found);
    return name.isEmpty() ? stored : name;
}

} // namespace FormatVocabulary
