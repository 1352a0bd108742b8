#pragma once

#include "ui/widgets/MessagePrompter.h"
#include "update/UpdateSession.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class MessageBox;
class StringHolder;
class WebUpdateWizard;

// The program's side of the update: the run at start (DoUpdate) and the Help menu's command
// (ActionUpdatesExecute), with the wizard. Nothing here waits for the server: each step goes on
// from the session's signals, and the window stays usable meanwhile.
class UpdateCommands : public QObject
{
    Q_OBJECT

public:
    // wizardTexts(setName, textName) gives a text of a wizard language set
    // ("WebUpdateWizardSpanish", "Welcome"); activeLanguage() the interface language 1..6;
    // endRun() closes the program's window and says whether it closed.
    UpdateCommands(const QString &programFolder, StringHolder &messages, MessageBox &box,
                   std::function<QString(const QString &, const QString &)> wizardTexts,
                   std::function<int()> activeLanguage, std::function<bool()> endRun, QWidget *window);
    ~UpdateCommands() override;

    update::UpdateSession &session() { return *m_session; }

    // The run at start: quick (a short time-out), silent unless a newer version is there or the
    // description was refused; skipped in a build without an update server and in an installed
    // program. Like the command it returns at once: the window goes on while the server answers.
    void DoUpdate();
    void ActionUpdatesExecute();

    // An update runs: a check, the question that follows it, or the wizard. Another command
    // meanwhile is refused, saying so.
    bool isRunning() const { return m_running; }

    // Shows the wizard as the command set it up (language set, caption); by default it is opened
    // window-modal, or answered from the environment in a test build. Tests drive it through
    // this. The wizard deletes itself when it closes.
    std::function<void(WebUpdateWizard &)> runWizard;

    // The language sets by language number 1..6.
    static QString languageSetName(int language);
    // A text of update.tsv in the active language.
    QString updateText(const QString &name) const;

signals:
    // The update that ran has ended (nothing found, refused, the wizard closed).
    void updateEnded();

private:
    enum class Asker { Start, Command };
    // Starts the check for the run at start or the command; false when an update already runs.
    bool startCheck(Asker asker);
    void checkFinished(const update::CheckOutcome &outcome);
    void commandCheckFinished(const update::CheckOutcome &outcome);
    void showWizard(bool fromWelcome, const QString &languageId, int language, const QString &caption);
    void wizardClosed(bool restart);
    void end();
    void notify(const QString &text, DialogType type);
    // A check that found no update to offer: what happened and why, in the user's language.
    void notifyFailure(const update::CheckOutcome &outcome, DialogType type);

    std::unique_ptr<update::UpdateSession> m_session;
    StringHolder &m_messages;
    MessageBox &m_box;
    std::function<QString(const QString &, const QString &)> m_wizardTexts;
    std::function<int()> m_activeLanguage;
    std::function<bool()> m_endRun;
    QWidget *m_window;
    QPointer<WebUpdateWizard> m_wizard;
    std::optional<Asker> m_asker; // whose check runs
    bool m_running = false;
};
