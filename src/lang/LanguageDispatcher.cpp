/*
 * Holds the active language and emits languageChanged with the new and previous values when a
 * valid, different language is set.
 */
#include "lang/LanguageDispatcher.h"

LanguageDispatcher::LanguageDispatcher(QObject *parent)
    : QObject(parent)
{
}

void LanguageDispatcher::setActiveLanguage(int language)
{
    if (language < Portuguese || language > LanguageCount || language == m_active)
        return;
    const int previous = m_active;
    m_active = language;
    emit languageChanged(language, previous);
}
