/*
 * Builds the password entry dialog, the File > Password... dialog and the command that drives it.
 * Every caption is looked up per language through text() and titleButtons(), so a missing table
 * row leaves a label blank rather than failing. The command reads the language, then has either a
 * scripted asker or a fresh PasswordChangeDialog ask. ask() first runs prepare(), which sets the
 * texts and which choices show, then exec(), then takeAnswers(), which pulls the passwords out and
 * clears every box. The command then checks the answers and calls changePassword under a wait
 * cursor. Last, it reports the result together with the backup name it returned.
 */
#include "ui/PasswordDialogs.h"

#include "data/CatalogueService.h"
#include "lang/LanguageTables.h"
#include "ui/widgets/MessageBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Wide enough for the warning to wrap into a few lines in every language.
constexpr int DialogWidth = 460;

// Looks up one string in the password table for the given language; an absent row gives an empty
// string.
QString text(const char *component, const char *property, int language)
{
    const TranslationRow *row = LanguageTables::password().find(QLatin1String(component), QLatin1String(property));
    return row ? row->text(language) : QString();
}

// The message box's titles of OK and Cancel in a language.
void titleButtons(QDialogButtonBox *buttons, int language)
{
    const TranslationRow *row = LanguageTables::mainWindow().find(QStringLiteral("LMDmsg"), QStringLiteral("ButtonTitles"));
    const QStringList titles = row ? row->list(language) : QStringList();
    // Entries 2 and 3 of the list are used as the OK and Cancel titles; with no row or fewer than
    // four entries, the buttons keep Qt's own titles.
    if (titles.size() >= 4) {
        buttons->button(QDialogButtonBox::Ok)->setText(titles[2]);
        buttons->button(QDialogButtonBox::Cancel)->setText(titles[3]);
    }
}

// Password echo hides what is typed; the object name identifies the box among the dialog's
// children.
QLineEdit *passwordBox(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setEchoMode(QLineEdit::Password);
    return box;
}

// The text is copied out and the box cleared before the copy goes to Password::take, so the widget
// no longer holds the password once taken.
passwordseal::Password takeFrom(QLineEdit *box)
{
    QString typed = box->text();
    box->clear();
    return passwordseal::Password::take(typed);
}

} // namespace

// A request marked again adds a bold red try-again line between the question and the password box.
PasswordDialog::PasswordDialog(int language, const cataloguekeys::PasswordRequest &request, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(text("PasswordDialog", "Caption", language));
    auto *layout = new QVBoxLayout(this);
    auto *question = new QLabel(request.question.in(language), this);
    question->setObjectName(QStringLiteral("lblQuestion"));
    question->setWordWrap(true);
    layout->addWidget(question);
    if (request.again) {
        auto *again = new QLabel(text("PasswordDialog", "TryAgain", language), this);
        again->setObjectName(QStringLiteral("lblTryAgain"));
        again->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
        again->setWordWrap(true);
        layout->addWidget(again);
    }
    auto *form = new QFormLayout;
    m_password = passwordBox("edtPassword", this);
    form->addRow(text("PasswordDialog", "PasswordLabel", language), m_password);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    titleButtons(buttons, language);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // One line for the question and the warning in every language; a dialog of fixed size, which
    // window managers do not offer to maximise.
    question->setMinimumWidth(DialogWidth - 2 * layout->contentsMargins().left());
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Focus starts in the password box so typing can begin at once.
    m_password->setFocus();
}

passwordseal::Password PasswordDialog::takePassword()
{
    return takeFrom(m_password);
}

// Returns a callable rather than showing anything. Each call reads the language anew and builds a
// fresh dialog on the active window. It gives nullopt whenever the dialog closes other than
// through OK.
cataloguekeys::Prompt PasswordDialog::prompt(std::function<int()> language)
{
    return [language](const cataloguekeys::PasswordRequest &request) -> std::optional<passwordseal::Password> {
        PasswordDialog dialog(language(), request, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.takePassword();
    };
}

// Builds the widgets without text; prepare() must run before exec(), since it fills every label
// and decides which choices show.
PasswordChangeDialog::PasswordChangeDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordChangeDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    m_set = new QRadioButton(this);
    m_change = new QRadioButton(this);
    m_remove = new QRadioButton(this);
    m_set->setObjectName(QStringLiteral("rbSet"));
    m_change->setObjectName(QStringLiteral("rbChange"));
    m_remove->setObjectName(QStringLiteral("rbRemove"));
    auto *group = new QButtonGroup(this);
    for (QRadioButton *choice : {m_set, m_change, m_remove}) {
        group->addButton(choice);
        layout->addWidget(choice);
        // Each toggle, including the one that unchecks the previous choice, reruns showChoice; it
        // reads only checked states, so the double run does no harm.
        connect(choice, &QRadioButton::toggled, this, [this] { showChoice(); });
    }
    auto *form = new QFormLayout;
    m_current = passwordBox("edtCurrent", this);
    m_new = passwordBox("edtNew", this);
    m_repeat = passwordBox("edtRepeat", this);
    m_currentLabel = new QLabel(this);
    m_newLabel = new QLabel(this);
    m_repeatLabel = new QLabel(this);
    form->addRow(m_currentLabel, m_current);
    form->addRow(m_newLabel, m_new);
    form->addRow(m_repeatLabel, m_repeat);
    layout->addLayout(form);
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("lblWarning"));
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("color: #b00000;"));
    layout->addWidget(m_warning);
    m_exportFirst = new QPushButton(this);
    m_exportFirst->setObjectName(QStringLiteral("btnExportFirst"));
    // The callback is read at click time, so a later prepare() that installs another one takes
    // effect on the same button; with none set the click does nothing.
    connect(m_exportFirst, &QPushButton::clicked, this, [this] {
        if (m_exportFirstAction)
            m_exportFirstAction();
    });
    auto *exportRow = new QHBoxLayout;
    exportRow->addStretch();
    exportRow->addWidget(m_exportFirst);
    layout->addLayout(exportRow);
    m_removeNote = new QLabel(this);
    m_removeNote->setObjectName(QStringLiteral("lblRemoveNote"));
    m_removeNote->setWordWrap(true);
    layout->addWidget(m_removeNote);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_warning->setFixedWidth(DialogWidth);
    m_removeNote->setFixedWidth(DialogWidth);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void PasswordChangeDialog::prepare(bool isProtected, int language, std::function<void()> exportFirst)
{
    m_exportFirstAction = std::move(exportFirst);
    setWindowTitle(text("PasswordChange", "Caption", language));
    m_set->setText(text("PasswordChange", "SetChoice", language));
    m_change->setText(text("PasswordChange", "ChangeChoice", language));
    m_remove->setText(text("PasswordChange", "RemoveChoice", language));
    m_currentLabel->setText(text("PasswordChange", "CurrentLabel", language));
    m_newLabel->setText(text("PasswordChange", "NewLabel", language));
    m_repeatLabel->setText(text("PasswordChange", "RepeatLabel", language));
    m_warning->setText(text("PasswordChange", "Warning", language));
    m_removeNote->setText(text("PasswordChange", "RemoveNote", language));
    m_exportFirst->setText(text("PasswordChange", "ExportFirst", language));
    // The button box has no member and is found by the object name given in the constructor.
    titleButtons(findChild<QDialogButtonBox *>(QStringLiteral("buttons")), language);
    // An unprotected catalogue offers only Set, a protected one Change and Remove; checking one
    // visible button first keeps the choice valid before showChoice shapes the fields.
    m_set->setVisible(!isProtected);
    m_change->setVisible(isProtected);
    m_remove->setVisible(isProtected);
    (isProtected ? m_change : m_set)->setChecked(true);
    showChoice();
}

// Set hides the current-password row and shows the export button; Remove hides the new and repeat
// rows and the warning and shows the removal note; Change shows both password groups.
void PasswordChangeDialog::showChoice()
{
    const bool set = m_set->isChecked();
    const bool remove = m_remove->isChecked();
    m_currentLabel->setVisible(!set);
    m_current->setVisible(!set);
    for (QWidget *widget : std::initializer_list<QWidget *>{m_newLabel, m_new, m_repeatLabel, m_repeat})
        widget->setVisible(!remove);
    // A first password is the one that can lock the owner out: said plainly, the export offered.
    m_warning->setVisible(!remove);
    m_exportFirst->setVisible(set);
    m_removeNote->setVisible(remove);
    (set ? m_new : m_current)->setFocus();
}

PasswordChangeAnswers PasswordChangeDialog::takeAnswers()
{
    PasswordChangeAnswers answers;
    // With neither Set nor Change checked, the choice falls to Remove.
    answers.choice = m_set->isChecked()      ? PasswordChangeAnswers::Choice::Set
                     : m_change->isChecked() ? PasswordChangeAnswers::Choice::Change
                                             : PasswordChangeAnswers::Choice::Remove;
    // Compared before takeFrom empties m_new; afterwards the emptied box would be compared with
    // the repeat.
    answers.repeatedAlike = m_new->text() == m_repeat->text();
    // Only the passwords the choice needs are taken, so current stays empty for Set and next stays
    // empty for Remove.
    if (answers.choice != PasswordChangeAnswers::Choice::Set)
        answers.current = takeFrom(m_current);
    if (answers.choice != PasswordChangeAnswers::Choice::Remove)
        answers.next = takeFrom(m_new);
    // All three boxes are cleared whatever the choice, including the repeat box and any box the
    // choice did not take from.
    for (QLineEdit *box : {m_current, m_new, m_repeat})
        box->clear();
    return answers;
}

std::optional<PasswordChangeAnswers> PasswordChangeDialog::ask(bool isProtected, int language, const std::function<void()> &exportFirst)
{
    prepare(isProtected, language, exportFirst);
    // A cancel clears the boxes too, so nothing typed remains for a later ask on the same dialog.
    if (exec() != QDialog::Accepted) {
        for (QLineEdit *box : {m_current, m_new, m_repeat})
            box->clear();
        return std::nullopt;
    }
    return takeAnswers();
}

PasswordCommand::PasswordCommand(CatalogueService &catalogue, MessageBox &messageBox, std::function<int()> language,
                                 std::function<void()> exportFirst, QObject *parent)
    : QObject(parent)
    , m_catalogue(catalogue)
    , m_messageBox(messageBox)
    , m_language(std::move(language))
    , m_exportFirst(std::move(exportFirst))
{
}

// A set asker replaces the dialog; otherwise a dialog lives only for this call.
void PasswordCommand::ActionPasswordExecute()
{
    const int language = m_language();
    const bool isProtected = m_catalogue.isProtected();
    std::optional<PasswordChangeAnswers> answers;
    if (m_asker) {
        answers = m_asker->ask(isProtected, language, m_exportFirst);
    } else {
        PasswordChangeDialog dialog(QApplication::activeWindow());
        answers = dialog.ask(isProtected, language, m_exportFirst);
    }
    if (!answers)
        return;
    using Choice = PasswordChangeAnswers::Choice;
    // The empty check runs before the mismatch check: an empty new box with abc in the repeat box
    // fails as PasswordEmpty, not PasswordsDiffer.
    if (answers->choice != Choice::Remove) {
        if (!answers->next || answers->next->isEmpty())
            throw UserError(ProgramText("PasswordEmpty"));
        if (!answers->repeatedAlike)
            throw UserError(ProgramText("PasswordsDiffer"));
    }
    // The key derivation takes its half second, twice.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString backup;
    // The cursor is restored on the throwing path as well, otherwise a refused password would
    // leave the wait cursor set; the exception itself is rethrown unchanged.
    try {
        // A null current means Set and a null next means Remove; the result is the backup name
        // used in the report.
        backup = m_catalogue.changePassword(answers->current ? &*answers->current : nullptr,
                                            answers->choice == Choice::Remove ? nullptr : &*answers->next);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The done message takes the backup name verbatim as its argument and is shown in the language
    // read at the start.
    const char *done = answers->choice == Choice::Set      ? "PasswordSetDone"
                       : answers->choice == Choice::Change ? "PasswordChangedDone"
                                                           : "PasswordRemovedDone";
    m_messageBox.Execute(text("PasswordChange", "Caption", language),
                         ProgramText(done, {ProgramText::verbatim(backup)}).in(language), DialogType::Information,
                         MessageButton::Ok, 0, 0);
}
