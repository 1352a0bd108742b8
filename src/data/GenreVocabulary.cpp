/*
 * Supplies each interface language's genre names and maps stored genre text between languages by
 * position. The names come from the main window's message table, in the "JvStrHolder" row
 * "Strings", as Count entries starting at MessageIndex::FirstGenre. recognise finds which language
 * a stored list of names is written in. shown maps one stored name to the name at the same place
 * in another language. Translation builds an old-to-new name map once and rewrites comma-joined
 * texts.
 */
#include "data/GenreVocabulary.h"

#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"

#include <QHash>

namespace GenreVocabulary {

QStringList names(int language)
{
    // A language outside the dispatcher's range gives an empty list, so shown and Translation then
    // find no names and leave the texts as they are.
    if (language < LanguageDispatcher::Portuguese || language > LanguageDispatcher::LanguageCount)
        return {};
    const TranslationRow *messages = LanguageTables::mainWindow().find(QStringLiteral("JvStrHolder"), QStringLiteral("Strings"));
    // A missing message row also gives an empty list.
    return messages ? messages->list(language).mid(MessageIndex::FirstGenre, Count) : QStringList();
}

std::optional<int> recognise(const QStringList &stored)
{
    // Each stored list is compared whole and in order with each language's list, and the first
    // equal one wins.
    for (int language = LanguageDispatcher::Portuguese; language <= LanguageDispatcher::LanguageCount; ++language) {
        if (stored == names(language))
            return language;
    }
    return std::nullopt;
}

QString shown(const QString &stored, int language)
{
    // Every name of the six languages with its place (the first language's, and its first place,
    // when names repeat): gathered once, not again for every genre of every series shown.
    static const QHash<QString, qsizetype> places = [] {
        QHash<QString, qsizetype> result;
        for (int each = LanguageDispatcher::Portuguese; each <= LanguageDispatcher::LanguageCount; ++each) {
            const QStringList list = names(each);
            for (qsizetype place = 0; place < list.size(); ++place) {
                if (!result.contains(list[place]))
                    result.insert(list[place], place);
            }
        }
        return result;
    }();
    const auto found = places.constFind(stored);
    // The name is first looked up by its place and then by the target's name at that place. An
    // unknown name, or a target language with no list, returns the stored text unchanged.
    return found == places.constEnd() ? stored : names(language).value(*found, stored);
}

Translation::Translation(int fromLanguage, int toLanguage)
    : Translation(names(fromLanguage), names(toLanguage))
{
}

Translation::Translation(const QStringList &fromNames, const QStringList &toNames)
    : m_newNames(toNames)
{
    // Positions pair up only up to the shorter list. If a name repeats in the old list, the later
    // pairing replaces the earlier one.
    for (qsizetype k = 0; k < fromNames.size() && k < toNames.size(); ++k)
        m_byOldName.insert(fromNames[k], toNames[k]);
}

QString Translation::apply(const QString &text) const
{
    if (text.isEmpty())
        return text;
    // Parts are matched exactly, blanks included, so "Acção, Drama" only matches "Acção" and
    // leaves " Drama" as it is.
    QStringList parts = text.split(QLatin1Char(','));
    for (QString &part : parts) {
        const auto found = m_byOldName.constFind(part);
        if (found != m_byOldName.constEnd())
            part = *found;
    }
    return parts.join(QLatin1Char(','));
}

} // namespace GenreVocabulary
