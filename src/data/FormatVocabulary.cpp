/*
 * Names the built-in video formats in each interface language, maps a stored format name to the
 * one shown in a language by its place in those lists, and reads a catalogue's stored names by ID.
 * shown builds its table of places from names once, on its first call.
 */
#include "data/FormatVocabulary.h"

#include "app/UserError.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace FormatVocabulary {

QStringList names(int language)
{
    // Both ends count, so LanguageCount itself still gets names.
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
        // A name found in two languages at different places keeps the place from the later
        // language, as insert overwrites.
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
    // An empty result, when the language's list is too short or the language has none, falls back
    // to the stored name.
    return name.isEmpty() ? stored : name;
}

QHash<qint64, QString> storedNames(const QSqlDatabase &forgen)
{
    QHash<qint64, QString> names;
    QSqlQuery query(forgen);
    query.setForwardOnly(true);
    // A failed read throws with the engine's message.
    if (!query.exec(QStringLiteral("select ID, nome_formato from formatos")))
        throw UserError(ProgramText("CatalogueNotRead", {ProgramText::verbatim(query.lastError().text())}));
    while (query.next())
        names.insert(query.value(0).toLongLong(), query.value(1).toString());
    return names;
}

} // namespace FormatVocabulary
