#pragma once

#include "app/UserError.h"

#include <QObject>

#include <functional>

class LanguageDispatcher;
class MessageBox;
class StringHolder;

// Thrown by the genre rewrite step when it stored nothing: the switch then goes back to the
// language it left. A database failure is reported as one; a refusal of what the user typed in
// the form is reported as it is.
class LanguageSwitchAborted : public UserError
{
public:
    enum class Cause { Database, Refusal };

    explicit LanguageSwitchAborted(const ProgramText &text, Cause cause = Cause::Database)
        : UserError(text)
        , m_cause(cause)
    {
    }

    explicit LanguageSwitchAborted(const QString &message, Cause cause = Cause::Database)
        : UserError(message)
        , m_cause(cause)
    {
    }

    Cause cause() const { return m_cause; }

private:
    Cause m_cause;
};

// The six language commands (ActPortuguese .. ActItaliano): ask, switch every window at once,
// rewrite the stored genre names, drop what is left of an edit, save the settings, pause.
class LanguageCommands : public QObject
{
    Q_OBJECT

public:
    struct Steps
    {
        // Rewrites the stored genre names from the language given into the active one. Throws
        // LanguageSwitchAborted when nothing was stored; another error leaves the new language.
        std::function<void(int oldLanguage)> rewriteGenres;
        std::function<void()> cancelEdit;
        std::function<void()> saveSettings;
        // Shows why a switch went back: a warning with the caption given.
        std::function<void(const QString &caption, const QString &text)> reportAbort;
    };

    static constexpr int PauseMilliseconds = 2000;

    LanguageCommands(LanguageDispatcher &dispatcher, StringHolder &messages, MessageBox &messageBox, Steps steps,
                     QObject *parent = nullptr);

    // The question of the command for language 1..6, in that language.
    static QString question(int language);

    // The enabling rule: every language but the active one.
    bool canSwitchTo(int language) const;

    // Asks, and on Yes switches to `language`. Returns true when the language changed. A switch
    // that went back (LanguageSwitchAborted) is reported through reportAbort, in the old language,
    // under the caption Attention; other errors are thrown for the window's general error report.
    bool switchTo(int language);

    // The program is closing: a pause in progress ends now and no later one starts.
    void endPause();

    // For tests that switch many times.
    void setPauseMilliseconds(int milliseconds) { m_pause = milliseconds; }

signals:
    void pauseEnded();

private:
    void pause();

    LanguageDispatcher &m_dispatcher;
    StringHolder &m_messages;
    MessageBox &m_messageBox;
    Steps m_steps;
    int m_pause = PauseMilliseconds;
    bool m_closing = false;
};
