#pragma once

#include "app/CatalogueKeys.h"
#include "app/PasswordSeal.h"

#include <QDialog>

#include <functional>
#include <optional>

class CatalogueService;
class MessageBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The question for the catalogue's password: at start, before anything is unsealed, and before a
// protected backup is opened. In the language the user chose last; OK gives the password,
// Cancel none.
class PasswordDialog : public QDialog
{
    Q_OBJECT

public:
    PasswordDialog(int language, const cataloguekeys::PasswordRequest &request, QWidget *parent = nullptr);

    // The password typed, taken out of the box (the box is cleared).
    passwordseal::Password takePassword();

    // The prompt the program asks its passwords with: this dialog, shown modally.
    static cataloguekeys::Prompt prompt(std::function<int()> language);

private:
    QLineEdit *m_password;
};

// What File > Password... is asked to do.
struct PasswordChangeAnswers
{
    enum class Choice { Set, Change, Remove };
    Choice choice = Choice::Set;
    std::optional<passwordseal::Password> current;
    std::optional<passwordseal::Password> next;
    bool repeatedAlike = true; // the new password typed twice alike
};

// Asks what to do with the password: the dialog in the program, a script in tests.
class PasswordChangeAsker
{
public:
    virtual ~PasswordChangeAsker() = default;
    // isProtected: whether the catalogue has a password now (Change and Remove then, Set
    // otherwise). exportFirst runs the export on the user's request. Nothing when cancelled.
    virtual std::optional<PasswordChangeAnswers> ask(bool isProtected, int language, const std::function<void()> &exportFirst) = 0;
};

// The dialog of File > Password...: the present password (when there is one), the new one twice,
// and before a first password the plain warning that a forgotten one cannot be recovered, with
// the export offered first.
class PasswordChangeDialog : public QDialog, public PasswordChangeAsker
{
    Q_OBJECT

public:
    explicit PasswordChangeDialog(QWidget *parent = nullptr);

    // Fills the dialog for the catalogue as it is (see PasswordChangeAsker).
    void prepare(bool isProtected, int language, std::function<void()> exportFirst);
    // The answers as the dialog holds them, its boxes cleared.
    PasswordChangeAnswers takeAnswers();

    std::optional<PasswordChangeAnswers> ask(bool isProtected, int language, const std::function<void()> &exportFirst) override;

private:
    void showChoice();

    QRadioButton *m_set, *m_change, *m_remove;
    QLabel *m_currentLabel, *m_newLabel, *m_repeatLabel, *m_warning, *m_removeNote;
    QLineEdit *m_current, *m_new, *m_repeat;
    QPushButton *m_exportFirst;
    std::function<void()> m_exportFirstAction;
};

// File > Password...: asks, then sets, changes or removes the password through the catalogue
// service (both sealed files sealed again at once, the pair as it was kept among the backups)
// and says what was done. A refusal (a wrong present password, new passwords that differ) is
// thrown as UserError for the window's general error report, nothing changed.
class PasswordCommand : public QObject
{
    Q_OBJECT

public:
    PasswordCommand(CatalogueService &catalogue, MessageBox &messageBox, std::function<int()> language,
                    std::function<void()> exportFirst, QObject *parent = nullptr);

    // Not owned; nullptr brings back the dialog.
    void setAsker(PasswordChangeAsker *asker) { m_asker = asker; }
    void ActionPasswordExecute();

private:
    CatalogueService &m_catalogue;
    MessageBox &m_messageBox;
    std::function<int()> m_language;
    std::function<void()> m_exportFirst;
    PasswordChangeAsker *m_asker = nullptr;
};
