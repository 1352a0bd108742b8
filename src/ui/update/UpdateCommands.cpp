#include "ui/update/UpdateCommands.h"

#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/update/WebUpdateWizard.h"
#include "ui/widgets/MessageBox.h"
#include "update/TrustedSettings.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

using update::CheckOutcome;

namespace {

constexpr int StartTimeoutMs = 3000;
constexpr int CommandTimeoutMs = 15000;
// However slowly the server sends the description, the check at start ends by then; the
// command's has the settings' deadline.
constexpr int StartDeadlineMs = 10000;
constexpr int QuestionSound = 2;
constexpr int NoticeSound = 0;

} // namespace

UpdateCommands::UpdateCommands(const QString &programFolder, StringHolder &messages, MessageBox &box,
                               std::function<QString(const QString &, const QString &)> wizardTexts,
                               std::function<int()> activeLanguage, std::function<bool()> endRun, QWidget *window)
    : QObject(window)
    , m_session(std::make_unique<update::UpdateSession>(programFolder, update::WebUpdate::forThisBuild()))
    , m_messages(messages)
    , m_box(box)
    , m_wizardTexts(std::move(wizardTexts))
    , m_activeLanguage(std::move(activeLanguage))
    , m_endRun(std::move(endRun))
    , m_window(window)
{
    runWizard = [](WebUpdateWizard &wizard) {
        // A test build can answer the wizard from the environment, for the tests of the whole
        // program: an update without a person at the screen.
        const QStringList answers = update::scriptedWizardAnswers();
        if (!answers.isEmpty())
            wizard.answer(answers);
        else
            wizard.open();
    };
    connect(m_session.get(), &update::UpdateSession::checkFinished, this, &UpdateCommands::checkFinished);
}

UpdateCommands::~UpdateCommands()
{
    // The wizard uses the session: it goes first, ending what it runs.
    delete m_wizard;
    if (m_asker)
        QApplication::restoreOverrideCursor();
}

QString UpdateCommands::languageSetName(int language)
{
    static const char *const sets[] = {"WebUpdateWizardPortugese", "WebUpdateWizardGerman", "WebUpdateWizardEnglish",
                                       "WebUpdateWizardSpanish",   "WebUpdateWizardFrench", "WebUpdateWizardItalian"};
    return QLatin1String(sets[std::clamp(language, 1, 6) - 1]);
}

QString UpdateCommands::updateText(const QString &name) const
{
    const TranslationRow *row = LanguageTables::update().find(QStringLiteral("UpdateMessages"), name);
    return row ? row->text(m_activeLanguage()) : QString();
}

void UpdateCommands::DoUpdate()
{
    update::WebUpdate &settings = m_session->settings();
    if (!settings.hasServer() || m_session->runsInstalled())
        return;
    QDir::setCurrent(m_session->programFolder());
    startCheck(Asker::Start);
}

void UpdateCommands::ActionUpdatesExecute()
{
    if (!m_session->settings().hasServer()) {
        notify(updateText(QStringLiteral("NoUpdateServer")), DialogType::Information);
        return;
    }
    startCheck(Asker::Command);
}

bool UpdateCommands::startCheck(Asker asker)
{
    if (m_running || m_session->isBusy()) {
        notify(updateText(QStringLiteral("UpdateAlreadyRunning")), DialogType::Information);
        return false;
    }
    // The run at start keeps the window's appearance quick when the server is slow or down.
    m_session->settings().TimeoutMs = asker == Asker::Start ? StartTimeoutMs : CommandTimeoutMs;
    m_running = true;
    m_asker = asker;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (asker == Asker::Start)
        m_session->startCheck(std::min(StartDeadlineMs, m_session->settings().DescriptionDeadlineMs));
    else
        m_session->startCheck();
    return true;
}

void UpdateCommands::checkFinished(const CheckOutcome &outcome)
{
    if (!m_asker)
        return; // the wizard's own check
    const Asker asker = *m_asker;
    m_asker.reset();
    QApplication::restoreOverrideCursor();
    // What follows (the wizard's download) is no longer about a quick start.
    m_session->settings().TimeoutMs = CommandTimeoutMs;
    if (asker == Asker::Command) {
        commandCheckFinished(outcome);
        return;
    }
    // A server that cannot be reached, is too slow or cuts the description off is in the log
    // only: the start stays quiet on a computer with a poor connection (or none); the command
    // reports it. A description the server answered with but that cannot be used is a fault at
    // the server's end the user should know of: a warning, not an error of the program.
    if (outcome.kind == CheckOutcome::Kind::Refused || outcome.kind == CheckOutcome::Kind::NotServed)
        notifyFailure(outcome, DialogType::Warning);
    if (outcome.kind == CheckOutcome::Kind::NewVersion) {
        // The answer comes once the settings are read: the wizard speaks the saved language.
        const int language = m_activeLanguage();
        m_session->settings().LanguageID = update::languageIdFor(language);
        showWizard(false, m_session->settings().LanguageID, language, m_messages.at(MessageIndex::ProgramUpdate));
        return;
    }
    end();
}

void UpdateCommands::commandCheckFinished(const CheckOutcome &outcome)
{
    switch (outcome.kind) {
    case CheckOutcome::Kind::NewVersion: {
        if (m_session->runsInstalled()) {
            notify(updateText(QStringLiteral("InstalledByPackageManager")).arg(outcome.description->version.toString()),
                   DialogType::Information);
            break;
        }
        const QString question = m_messages.at(MessageIndex::NewVersionAvailable) + QStringLiteral("\r\r")
                                 + m_messages.at(MessageIndex::UpdateNow);
        const MessageButton answer = m_box.Execute(m_messages.at(MessageIndex::Information), question,
                                                   DialogType::Confirmation,
                                                   MessageButton::Yes | MessageButton::No | MessageButton::Cancel, 0,
                                                   QuestionSound);
        if (answer != MessageButton::Yes)
            break;
        const int language = m_activeLanguage();
        m_session->settings().LanguageID = update::languageIdFor(language);
        QDir::setCurrent(m_session->programFolder());
        showWizard(true, m_session->settings().LanguageID, language, m_messages.at(MessageIndex::ProgramUpdate));
        return;
    }
    case CheckOutcome::Kind::UpToDate:
        m_box.Execute(m_messages.at(MessageIndex::Information),
                      m_messages.at(MessageIndex::NoNewVersion) + QStringLiteral("\r\r")
                          + m_messages.at(MessageIndex::UpToDate),
                      DialogType::Information, MessageButton::Ok, 0, NoticeSound);
        break;
    default:
        notifyFailure(outcome, DialogType::Error);
        break;
    }
    end();
}

void UpdateCommands::end()
{
    m_running = false;
    emit updateEnded();
}

void UpdateCommands::notify(const QString &text, DialogType type)
{
    const int caption = type == DialogType::Warning ? MessageIndex::Attention : MessageIndex::Information;
    m_box.Execute(m_messages.at(caption), text, type, MessageButton::Ok, 0, NoticeSound);
}

void UpdateCommands::notifyFailure(const CheckOutcome &outcome, DialogType type)
{
    // What happened first, then the reason the check gave.
    const auto headline = [&outcome] {
        switch (outcome.kind) {
        case CheckOutcome::Kind::Refused:
            return QStringLiteral("UpdateRefused");
        case CheckOutcome::Kind::TooSlow:
            return QStringLiteral("ServerTooSlow");
        case CheckOutcome::Kind::CutOff:
            return QStringLiteral("DescriptionCutOff");
        case CheckOutcome::Kind::NotServed:
            return QStringLiteral("DescriptionNotServed");
        default:
            return QStringLiteral("ServerUnreachable");
        }
    };
    notify(updateText(headline()) + QStringLiteral("\r\r") + outcome.detail.in(m_activeLanguage()), type);
}

void UpdateCommands::showWizard(bool fromWelcome, const QString &languageId, int language, const QString &caption)
{
    QHash<QString, QString> texts;
    const QString set = languageSetName(language);
    for (const QString &name : WebUpdateWizard::textNames())
        texts.insert(name, m_wizardTexts(set, name));
    auto *wizard = new WebUpdateWizard(*m_session, texts, languageId, m_window);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    m_wizard = wizard;
    wizard->setWindowTitle(caption);
    const QString face = m_wizardTexts(QStringLiteral("WebUpdateWizard"), QStringLiteral("Font.Name"));
    if (!face.isEmpty()) {
        QFont font = wizard->font();
        font.setFamily(face);
        font.setBold(true);
        font.setPixelSize(12);
        wizard->setFont(font);
    }
    auto restart = std::make_shared<bool>(false);
    connect(wizard, &WebUpdateWizard::restartRequested, this, [restart] { *restart = true; });
    connect(wizard, &WebUpdateWizard::errorOccurred, this, [this](const QString &text) { notify(text, DialogType::Error); });
    // Once closed, from the event loop: the wizard is out of the way before the window closes.
    connect(wizard, &QDialog::finished, this, [this, restart] { QTimer::singleShot(0, this, [this, restart] { wizardClosed(*restart); }); });
    // Over the window, wherever it is: at start the window may not be placed yet when the
    // wizard is made, and a dialog shown then lands in the screen's corner.
    if (m_window)
        wizard->move(m_window->frameGeometry().center() - wizard->rect().center());
    if (fromWelcome)
        wizard->startFromWelcome();
    else
        wizard->startFromLastCheck();
    runWizard(*wizard);
}

void UpdateCommands::wizardClosed(bool restart)
{
    end();
    if (!restart)
        return;
    // The window closes first (its end seals the catalogue); the updater waits for this process.
    if (!m_endRun())
        return;
    if (!m_session->startUpdater(QCoreApplication::applicationPid()))
        notify(updateText(QStringLiteral("UpdaterNotStarted")), DialogType::Error);
}
