/*
 * Carries out a language switch. It checks the target, asks for confirmation, sets the
 * dispatcher's language, then runs the genre rewrite, drops the edit, saves the settings and
 * pauses. A LanguageSwitchAborted from the rewrite restores the old language before anything is
 * reported, so the report is worded in the language the window returns to. The pause runs its own
 * event loop, and endPause can cut it short.
 */
#include "ui/LanguageCommands.h"

#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/widgets/MessageBox.h"

#include <QEventLoop>
#include <QTimer>

LanguageCommands::LanguageCommands(LanguageDispatcher &dispatcher, StringHolder &messages, MessageBox &messageBox,
                                   Steps steps, QObject *parent)
    : QObject(parent)
    , m_dispatcher(dispatcher)
    , m_messages(messages)
    , m_messageBox(messageBox)
    , m_steps(std::move(steps))
{
    setObjectName(QStringLiteral("LanguageCommands"));
}

QString LanguageCommands::question(int language)
{
    const TranslationRow *row = LanguageTables::languages().find(QStringLiteral("LanguageQuestion"), QStringLiteral("Caption"));
    return row ? row->text(language) : QString();
}

bool LanguageCommands::canSwitchTo(int language) const
{
    return language != m_dispatcher.ActiveLanguage();
}

bool LanguageCommands::switchTo(int language)
{
    const int oldLanguage = m_dispatcher.ActiveLanguage();
    // The active language, and any number outside Portuguese..LanguageCount, returns false without
    // asking.
    if (language == oldLanguage || language < LanguageDispatcher::Portuguese || language > LanguageDispatcher::LanguageCount)
        return false;
    const MessageButton answer = m_messageBox.Execute(m_messages.at(MessageIndex::Attention), question(language),
                                                      DialogType::Confirmation, MessageButton::Yes | MessageButton::No, 1, 0);
    if (answer != MessageButton::Yes)
        return false;

    // The language is set before the rewrite step, which reads the new active language as its
    // target.
    m_dispatcher.setActiveLanguage(language);
    try {
        m_steps.rewriteGenres(oldLanguage);
    } catch (const LanguageSwitchAborted &error) {
        // Restored before the text is read, so a named text is worded in the old language again.
        m_dispatcher.setActiveLanguage(oldLanguage);
        QString text = error.text().shown();
        if (error.cause() == LanguageSwitchAborted::Cause::Database)
            text = m_messages.at(MessageIndex::DatabaseError) + QStringLiteral("\r\r") + text;
        if (m_steps.reportAbort)
            m_steps.reportAbort(m_messages.at(MessageIndex::Attention), text);
        return false;
    }
    m_steps.cancelEdit();
    m_steps.saveSettings();
    pause();
    return true;
}

void LanguageCommands::pause()
{
    // A program that is closing, or a pause of zero or fewer milliseconds, skips the wait
    // entirely.
    if (m_closing || m_pause <= 0)
        return;
    // The window goes on repainting and answering input meanwhile; closing the program (which
    // also ends every running event loop) ends the pause early.
    QEventLoop loop;
    QTimer::singleShot(m_pause, &loop, &QEventLoop::quit);
    connect(this, &LanguageCommands::pauseEnded, &loop, &QEventLoop::quit);
    loop.exec();
}

void LanguageCommands::endPause()
{
    // Set before the signal, so a switch whose pause has not started yet skips it as well.
    m_closing = true;
    emit pauseEnded();
}
