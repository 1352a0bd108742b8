/*
 * Holds a copy of one list row of a translation table and republishes its entries when the
 * dispatcher's language changes or a Translator applies the row, emitting stringsChanged() only
 * when the list really differs.
 */
#include "lang/StringHolder.h"

#include "lang/LanguageDispatcher.h"

StringHolder::StringHolder(const TranslationTable &table, const QString &row, LanguageDispatcher *dispatcher,
                           QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(dispatcher);
    // Splits at the first dot, so "JvStrHolder.Strings" gives component "JvStrHolder" and list
    // "Strings"; a name with no dot or a leading dot is refused like a missing row.
    const qsizetype dot = row.indexOf(QLatin1Char('.'));
    const TranslationRow *found = dot > 0 ? table.find(row.left(dot), row.mid(dot + 1)) : nullptr;
    if (!found || found->kind != TranslationRow::Kind::List)
        throw TranslationTableError(QStringLiteral("no string list %1 in the table").arg(row));
    m_row = *found;
    setObjectName(m_row.component);
    connect(dispatcher, &LanguageDispatcher::languageChanged, this, [this](int language) { follow(language); });
    follow(dispatcher->ActiveLanguage());
}

bool StringHolder::applyTranslation(const QString &property, const QVariant &value)
{
    if (property != m_row.property || value.typeId() != QMetaType::QStringList)
        return false;
    setStrings(value.toStringList());
    return true;
}

void StringHolder::follow(int language)
{
    // The language is recorded even when its cell is empty, so language() moves on while the
    // previous list stays shown.
    m_language = language;
    if (!m_row.isEmpty(language))
        setStrings(m_row.list(language));
}

void StringHolder::setStrings(const QStringList &strings)
{
    if (strings == m_strings)
        return;
    m_strings = strings;
    emit stringsChanged();
}
