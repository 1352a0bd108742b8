#pragma once

#include "update/UpdateSession.h"

#include <QObject>

#include <functional>
#include <memory>

class MessageBox;
class StringHolder;
class WebUpdateWizard;

// The program's side of the update: the run at start (DoUpdate), the new-version check
// (NewVersionAvailable) and the Help menu's command (ActionUpdatesExecute), with the wizard.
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
    // program.
    void DoUpdate();
    bool NewVersionAvailable();
    void ActionUpdatesExecute();

    // The wizard as the command sets it up (language set, caption); tests drive it through this.
    std::function<void(WebUpdateWizard &)> runWizard;

    // The language sets by language number 1..6.
    static QString languageSetName(int language);
    // A text of update.tsv in the active language.
    QString updateText(const QString &name) const;

private:
    void showWizard(bool fromWelcome, const QString &languageId, int language, const QString &caption);
    // The check, with the busy cursor while it waits for the server.
    const update::CheckOutcome &checkWithBusyCursor();
    void notify(const QString &text, bool error);

    std::unique_ptr<update::UpdateSession> m_session;
    StringHolder &m_messages;
    MessageBox &m_box;
    std::function<QString(const QString &, const QString &)> m_wizardTexts;
    std::function<int()> m_activeLanguage;
    std::function<bool()> m_endRun;
    QWidget *m_window;
};
