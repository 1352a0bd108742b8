/*
 * A modal dialog that walks through a program update on six stacked pages: welcome, the new
 * version with what's new and the licence, the components, download progress, completion and a
 * message page. Next dispatches on the current page through next(), and every step runs inside
 * runHandler so that a thrown error becomes an errorOccurred signal. m_checking and m_downloading
 * record only the work this wizard started on the shared session, and stopWork cancels that work
 * however the dialog closes. In the scripted mode, answer() clicks named buttons one at a time,
 * each time the wizard is idle.
 */
#include "ui/update/WebUpdateWizard.h"

#include "app/ErrorBoundary.h"
#include "ui/widgets/TextWindow.h"
#include "update/UpdateSession.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using update::CheckOutcome;

namespace {

// Title labels get 1.2 times the default point size, for example 10 pt becomes 12 pt.
QLabel *wrappedLabel(QWidget *parent, bool title = false)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    if (title) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 1.2);
        label->setFont(font);
    }
    return label;
}

// The new page's column is handed back through the reference for the caller to fill. Pages are
// appended, so each page's index is its order of creation.
QWidget *addPage(QStackedWidget *pages, QVBoxLayout *&column)
{
    auto *widget = new QWidget(pages);
    column = new QVBoxLayout(widget);
    pages->addWidget(widget);
    return widget;
}

// The text box and its "view in the text viewer" button under a title.
QWidget *textWithViewer(QWidget *parent, QLabel *&title, QPlainTextEdit *&text, QPushButton *&viewer)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    title = new QLabel(box);
    viewer = new QPushButton(box);
    row->addWidget(title, 1);
    row->addWidget(viewer);
    column->addLayout(row);
    text = new QPlainTextEdit(box);
    text->setReadOnly(true);
    column->addWidget(text);
    return box;
}

} // namespace

WebUpdateWizard::WebUpdateWizard(update::UpdateSession &session, QHash<QString, QString> texts,
                                 const QString &languageId, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_texts(std::move(texts))
    , m_languageId(languageId)
{
    setObjectName(QStringLiteral("WebUpdateWizard"));
    setModal(true);
    resize(520, 400);
    openInViewer = [this](const QString &caption, const QString &text) { viewInTextWindow(caption, text); };

    auto *column = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);
    QVBoxLayout *layout = nullptr;

    // Pages are created in Page order, because page() casts the stack index back to Page and
    // updateButtons indexes nextTitles by it.
    addPage(m_pages, layout);
    m_welcome = wrappedLabel(m_pages, true);
    layout->addWidget(m_welcome);
    layout->addStretch();

    addPage(m_pages, layout);
    m_versionTitle = wrappedLabel(m_pages, true);
    m_currentVersion = new QLabel(m_pages);
    m_newVersion = new QLabel(m_pages);
    layout->addWidget(m_versionTitle);
    layout->addWidget(m_currentVersion);
    layout->addWidget(m_newVersion);
    layout->addWidget(textWithViewer(m_pages, m_whatsNewTitle, m_whatsNew, m_whatsNewPopup), 1);
    layout->addWidget(textWithViewer(m_pages, m_licenseTitle, m_license, m_licensePopup), 1);
    m_whatsNewPopup->setObjectName(QStringLiteral("WhatsNewPopup"));
    m_licensePopup->setObjectName(QStringLiteral("LicensePopup"));
    auto *choice = new QHBoxLayout;
    m_accept = new QRadioButton(m_pages);
    m_notAccept = new QRadioButton(m_pages);
    // The licence starts unaccepted, and updateButtons keeps Next disabled until the user accepts
    // it.
    m_notAccept->setChecked(true);
    choice->addWidget(m_accept);
    choice->addWidget(m_notAccept);
    choice->addStretch();
    layout->addLayout(choice);

    addPage(m_pages, layout);
    m_componentsTitle = wrappedLabel(m_pages, true);
    m_components = new QListWidget(m_pages);
    layout->addWidget(m_componentsTitle);
    layout->addWidget(m_components, 1);

    addPage(m_pages, layout);
    m_downloadTitle = wrappedLabel(m_pages, true);
    m_currentFile = new QLabel(m_pages);
    m_currentLabel = new QLabel(m_pages);
    m_currentProgress = new QProgressBar(m_pages);
    m_totalLabel = new QLabel(m_pages);
    m_totalProgress = new QProgressBar(m_pages);
    for (QWidget *widget : std::initializer_list<QWidget *>{m_downloadTitle, m_currentFile, m_currentLabel,
                                                            m_currentProgress, m_totalLabel, m_totalProgress})
        layout->addWidget(widget);
    layout->addStretch();

    addPage(m_pages, layout);
    m_completed = wrappedLabel(m_pages, true);
    m_restartInfo = wrappedLabel(m_pages);
    layout->addWidget(m_completed);
    layout->addWidget(m_restartInfo);
    layout->addStretch();

    addPage(m_pages, layout);
    m_message = wrappedLabel(m_pages, true);
    layout->addWidget(m_message);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_next = new QPushButton(this);
    m_cancel = new QPushButton(this);
    // As the default button, Next is what Enter presses.
    m_next->setDefault(true);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);

    // Fixed texts are set once here. The captions of Next and Cancel depend on the page and are
    // set in updateButtons.
    m_welcome->setText(text(QStringLiteral("Welcome")));
    m_versionTitle->setText(text(QStringLiteral("NewVersionFound")));
    m_whatsNewTitle->setText(text(QStringLiteral("WhatsNew")));
    m_licenseTitle->setText(text(QStringLiteral("License")));
    m_whatsNewPopup->setText(text(QStringLiteral("WhatsNewPopup")));
    m_licensePopup->setText(text(QStringLiteral("LicensePopup")));
    m_accept->setText(text(QStringLiteral("AcceptLicense")));
    m_notAccept->setText(text(QStringLiteral("NotAcceptLicense")));
    m_componentsTitle->setText(text(QStringLiteral("ComponentsAvail")));
    m_downloadTitle->setText(text(QStringLiteral("DownloadingFiles")));
    m_currentLabel->setText(text(QStringLiteral("CurrentProgress")));
    m_totalLabel->setText(text(QStringLiteral("TotalProgress")));
    m_completed->setText(text(QStringLiteral("UpdateComplete")));
    m_restartInfo->setText(text(QStringLiteral("RestartInfo")));

    connect(m_next, &QPushButton::clicked, this, [this] { runHandler([this] { next(); }); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The session also emits checkFinished for checks that other code starts. m_checking makes the
    // wizard react only to the check begun in checkNow. Afterwards, scripted answers that were
    // waiting for the wizard to become idle resume.
    connect(&m_session, &update::UpdateSession::checkFinished, this, [this] {
        if (!m_checking)
            return;
        m_checking = false;
        QApplication::restoreOverrideCursor();
        runHandler([this] { showCheckResult(); });
        giveAnswers();
    });
    connect(&m_session, &update::UpdateSession::downloadProgress, this, &WebUpdateWizard::showProgress);
    connect(&m_session, &update::UpdateSession::downloadFinished, this, &WebUpdateWizard::downloadFinished);
    connect(m_accept, &QRadioButton::toggled, this, &WebUpdateWizard::updateButtons);
    connect(m_whatsNewPopup, &QPushButton::clicked, this,
            [this] { runHandler([this] { openInViewer(text(QStringLiteral("WhatsNew")), m_whatsNew->toPlainText()); }); });
    connect(m_licensePopup, &QPushButton::clicked, this,
            [this] { runHandler([this] { openInViewer(text(QStringLiteral("License")), m_license->toPlainText()); }); });
    showPage(WelcomePage);
}

void WebUpdateWizard::startFromWelcome()
{
    showPage(WelcomePage);
}

void WebUpdateWizard::startFromLastCheck()
{
    showCheckResult();
}

WebUpdateWizard::~WebUpdateWizard()
{
    stopWork();
}

// Also called from the scripted path in place of opening the dialog for a person.
void WebUpdateWizard::answer(const QStringList &answers)
{
    m_answers = answers;
    m_answering = true;
    giveAnswers();
}

void WebUpdateWizard::giveAnswers()
{
    // Each answer waits for the wizard to be idle, as a person waits for the page to change.
    while (m_answering && isIdle()) {
        // When the answers run out, the dialog is rejected, so a script never leaves the wizard
        // open.
        if (m_answers.isEmpty()) {
            m_answering = false;
            reject();
            return;
        }
        const QString answer = m_answers.takeFirst();
        QAbstractButton *button = nullptr;
        if (answer == QLatin1String("next"))
            button = m_next;
        else if (answer == QLatin1String("cancel"))
            button = m_cancel;
        else if (answer == QLatin1String("accept"))
            button = m_accept;
        // An unknown answer, or a button that is hidden or disabled, ends the script with reject.
        // For example, "next" on the message page ends it, because Next is hidden there.
        if (!button || !button->isVisibleTo(this) || !button->isEnabled()) {
            m_answering = false;
            reject();
            return;
        }
        // The click can start a check or a download, which ends the loop. checkFinished and
        // downloadFinished call giveAnswers again once the wizard is idle.
        button->click();
    }
}

// m_ended stays true after done(), so no answer is given once the dialog has closed.
bool WebUpdateWizard::isIdle() const
{
    return !m_checking && !m_downloading && !m_ended;
}

// accept() and reject() both end here. Work is stopped first, then the answer loop is switched
// off.
void WebUpdateWizard::done(int result)
{
    stopWork();
    m_ended = true;
    m_answering = false;
    QDialog::done(result);
}

void WebUpdateWizard::stopWork()
{
    // Esc, the window's close button and Cancel all end here: a check or download that runs is
    // aborted, and a download's staging folder removed.
    const bool working = m_checking || m_downloading;
    // checkNow is the only place in this dialog that sets the busy cursor, so it is restored only
    // while a check runs.
    if (m_checking)
        QApplication::restoreOverrideCursor();
    m_checking = false;
    m_downloading = false;
    if (working) // the session may have gone on to another's work
        m_session.cancel();
}

// Callers fill the wizard's texts with one entry per name here.
const QStringList &WebUpdateWizard::textNames()
{
    static const QStringList names{
        "Welcome", "StartButton", "NextButton", "ExitButton", "RestartButton", "CancelButton", "FailedDownload",
        "GetUpdateButton", "NewVersionFound", "NewVersion", "NoNewVersionAvail", "NewVersionAvail", "CurrentVersion",
        "NoFilesFound", "NoUpdateOnServer", "CannotConnect", "WhatsNew", "License", "AcceptLicense",
        "NotAcceptLicense", "ComponentsAvail", "DownloadingFiles", "CurrentProgress", "TotalProgress",
        "UpdateComplete", "RestartInfo", "WhatsNewPopup", "LicensePopup",
    };
    return names;
}

WebUpdateWizard::Page WebUpdateWizard::page() const
{
    return Page(m_pages->currentIndex());
}

QString WebUpdateWizard::messageText() const
{
    return m_message->text();
}

// The buttons are reset from the current page because the handler may have stopped partway, such
// as after Next was disabled. The error text then goes to whoever listens.
void WebUpdateWizard::runHandler(const std::function<void()> &handler)
{
    if (const std::optional<QString> error = ErrorBoundary::run(handler)) {
        updateButtons();
        emit errorOccurred(*error);
    }
}

void WebUpdateWizard::showPage(Page page)
{
    m_pages->setCurrentIndex(page);
    updateButtons();
}

void WebUpdateWizard::showMessage(const QString &message)
{
    m_message->setText(message);
    showPage(MessagePage);
}

void WebUpdateWizard::updateButtons()
{
    // There is one entry per page, in page order. For example, ComponentsPage has index 2 and
    // shows GetUpdateButton.
    static const char *const nextTitles[] = {"StartButton", "NextButton", "GetUpdateButton", "NextButton",
                                             "RestartButton", "NextButton"};
    const Page current = page();
    m_next->setText(text(QLatin1String(nextTitles[current])));
    // After completion or a message there is nothing to cancel, so Cancel reads Exit.
    const bool finished = current == CompletedPage || current == MessagePage;
    m_cancel->setText(text(finished ? QStringLiteral("ExitButton") : QStringLiteral("CancelButton")));
    m_next->setVisible(current != MessagePage);
    // Next is disabled while the download runs. On NewVersionPage it is also disabled when a
    // licence is shown and not accepted. An empty licence text lets Next stay enabled.
    m_next->setEnabled(current != DownloadPage
                       && (current != NewVersionPage || m_license->toPlainText().isEmpty() || m_accept->isChecked()));
}

void WebUpdateWizard::next()
{
    switch (page()) {
    case WelcomePage:
        checkNow();
        break;
    case NewVersionPage: {
        m_components->clear();
        const update::UpdateDescription &description = *m_session.lastCheck().description;
        // If the description has neither program files nor deletions, there is nothing to install,
        // so the wizard shows the message page instead.
        if (description.programFiles().isEmpty() && description.deletions.isEmpty()) {
            showMessage(text(QStringLiteral("NoFilesFound")));
            break;
        }
        const QLocale locale;
        // Each download is listed by name with its size in the locale's format.
        for (const update::AnnouncedFile &file : description.downloads()) {
            auto *item = new QListWidgetItem(QStringLiteral("%1  (%2)").arg(file.name, locale.formattedDataSize(file.size)),
                                             m_components);
            item->setFlags(Qt::ItemIsEnabled); // every component goes: shown ticked, not changeable
            item->setCheckState(Qt::Checked);
        }
        showPage(ComponentsPage);
        break;
    }
    case ComponentsPage:
        download();
        break;
    // The restart is left to whoever receives restartRequested. The wizard just closes with
    // accept.
    case CompletedPage:
        emit restartRequested();
        accept();
        break;
    case DownloadPage:
    case MessagePage:
        break;
    }
}

void WebUpdateWizard::checkNow()
{
    // If the session refuses to start a check, nothing changes and Next stays enabled. m_checking
    // is set only after the check starts, so stopWork and the checkFinished handler deal only with
    // this check.
    if (!m_session.startCheck())
        return;
    m_checking = true;
    m_next->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void WebUpdateWizard::showCheckResult()
{
    // This reads the session's last check. startFromLastCheck calls it directly when a check has
    // already run outside the wizard.
    const CheckOutcome &outcome = m_session.lastCheck();
    switch (outcome.kind) {
    case CheckOutcome::Kind::NoServer:
    case CheckOutcome::Kind::Unreachable:
    case CheckOutcome::Kind::NotServed:
    case CheckOutcome::Kind::TooSlow:
    case CheckOutcome::Kind::CutOff:
    case CheckOutcome::Kind::Refused:
        // Every kind of failure gets the same message, followed by the reason the check gave.
        showMessage(text(QStringLiteral("CannotConnect")).trimmed() + QLatin1Char(' ')
                    + text(QStringLiteral("NoUpdateOnServer")) + QStringLiteral("\n\n") + outcome.detail.shown());
        return;
    case CheckOutcome::Kind::UpToDate:
        showMessage(text(QStringLiteral("NoNewVersionAvail")));
        return;
    case CheckOutcome::Kind::NewVersion:
        break;
    }
    const update::UpdateDescription &description = *outcome.description;
    m_currentVersion->setText(text(QStringLiteral("CurrentVersion")) + QStringLiteral(": ")
                              + m_session.running.toString());
    m_newVersion->setText(text(QStringLiteral("NewVersion")) + QStringLiteral(": ") + description.version.toString());
    m_whatsNew->setPlainText(localisedText(description.whatsNew));
    m_license->setPlainText(localisedText(description.eula));
    // A missing text hides its whole section. Hiding the licence also hides the accept buttons,
    // and an empty licence leaves Next enabled.
    for (QWidget *widget : std::initializer_list<QWidget *>{m_whatsNewTitle, m_whatsNew, m_whatsNewPopup})
        widget->setVisible(!m_whatsNew->toPlainText().isEmpty());
    for (QWidget *widget : std::initializer_list<QWidget *>{m_licenseTitle, m_license, m_licensePopup, m_accept, m_notAccept})
        widget->setVisible(!m_license->toPlainText().isEmpty());
    showPage(NewVersionPage);
}

// For example, if m_languageId is "DE" and there is no German text, the English text is used. If
// there is neither, the result is an empty string.
QString WebUpdateWizard::localisedText(const QMap<QString, QString> &byCode) const
{
    // Without a language code (the run at start) the English text, as the component's own.
    return byCode.value(m_languageId.isEmpty() ? QStringLiteral("EN") : m_languageId,
                        byCode.value(QStringLiteral("EN")));
}

void WebUpdateWizard::download()
{
    // The page and the bars are reset before the download starts, so a fresh attempt starts at
    // zero.
    showPage(DownloadPage);
    m_currentProgress->setValue(0);
    m_totalProgress->setValue(0);
    m_downloading = true;
    // If the session will not start the download, m_downloading is cleared so that stopWork does
    // not cancel someone else's work, and the components page comes back.
    if (!m_session.startDownload()) {
        m_downloading = false;
        showPage(ComponentsPage);
    }
}

void WebUpdateWizard::showProgress(const QString &name, qint64 received, qint64 size, qint64 totalReceived, qint64 total)
{
    // A size of zero or below counts as 100 percent. Otherwise the division truncates, so 512 of
    // 2048 gives 25.
    const auto percent = [](qint64 part, qint64 whole) { return whole > 0 ? int(part * 100 / whole) : 100; };
    m_currentFile->setText(name);
    m_currentProgress->setValue(percent(received, size));
    m_totalProgress->setValue(percent(totalReceived, total));
}

void WebUpdateWizard::downloadFinished(const update::DownloadOutcome &outcome)
{
    if (!m_downloading)
        return; // cancelled: the wizard is closing
    m_downloading = false;
    // Staged files lead to the completed page. A failure leads to the message page with the
    // reason.
    if (outcome.staged()) {
        m_currentProgress->setValue(100);
        m_totalProgress->setValue(100);
        showPage(CompletedPage);
        // Restart was disabled while the files came, so the focus went to Cancel, now Exit:
        // Enter is to go on with the update, not to drop it.
        m_next->setFocus(Qt::OtherFocusReason);
    } else {
        showMessage(text(QStringLiteral("FailedDownload")) + QStringLiteral("\n\n") + outcome.reason.shown());
    }
    // Scripted answers that waited while the download ran resume here.
    giveAnswers();
}

// The window is not kept. Each press opens a new one with the wizard as parent.
void WebUpdateWizard::viewInTextWindow(const QString &caption, const QString &content)
{
    (new TextWindow(caption, content, this))->show();
}
