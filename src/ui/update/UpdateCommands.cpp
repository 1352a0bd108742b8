#include "ui/update/UpdateCommands.h"

#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/update/WebUpdateWizard.h"
#include "ui/widgets/MessageBox.h"
#include "update/TrustedSettings.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>

using update::CheckOutcome;

namespace {

constexpr int StartTimeoutMs = 3000;
constexpr int CommandTimeoutMs = 15000;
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
            wizard.exec();
    };
}

UpdateCommands::~UpdateCommands() = default;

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
    const int timeout = settings.TimeoutMs;
    settings.TimeoutMs = StartTimeoutMs;
    const auto restoreTimeout = qScopeGuard([&settings, timeout] { settings.TimeoutMs = timeout; });
    const CheckOutcome outcome = checkWithBusyCursor();
    // A server that cannot be reached is in the log only: the start stays quick and quiet on a
    // computer without a connection; the command reports it.
    if (outcome.kind == CheckOutcome::Kind::Refused)
        notify(updateText(QStringLiteral("UpdateRefused")) + QStringLiteral("\r\r") + outcome.detail, true);
    if (outcome.kind == CheckOutcome::Kind::NewVersion) {
        // Before the settings are read the component speaks English.
        constexpr int English = 3;
        showWizard(false, settings.LanguageID, English, m_messages.at(MessageIndex::ProgramUpdate, English));
    }
}

bool UpdateCommands::NewVersionAvailable()
{
    update::WebUpdate &settings = m_session->settings();
    settings.TimeoutMs = CommandTimeoutMs;
    return checkWithBusyCursor().kind == CheckOutcome::Kind::NewVersion;
}

void UpdateCommands::ActionUpdatesExecute()
{
    if (!m_session->settings().hasServer()) {
        notify(updateText(QStringLiteral("NoUpdateServer")), false);
        return;
    }
    if (NewVersionAvailable()) {
        const CheckOutcome &outcome = m_session->lastCheck();
        if (m_session->runsInstalled()) {
            notify(updateText(QStringLiteral("InstalledByPackageManager")).arg(outcome.description->version.toString()),
                   false);
            return;
        }
        const QString question = m_messages.at(MessageIndex::NewVersionAvailable) + QStringLiteral("\r\r")
                                 + m_messages.at(MessageIndex::UpdateNow);
        const MessageButton answer = m_box.Execute(m_messages.at(MessageIndex::Information), question,
                                                   DialogType::Confirmation,
                                                   MessageButton::Yes | MessageButton::No | MessageButton::Cancel, 0,
                                                   QuestionSound);
        if (answer != MessageButton::Yes)
            return;
        const int language = m_activeLanguage();
        m_session->settings().LanguageID = update::languageIdFor(language);
        QDir::setCurrent(m_session->programFolder());
        showWizard(true, m_session->settings().LanguageID, language, m_messages.at(MessageIndex::ProgramUpdate));
        return;
    }
    const CheckOutcome &outcome = m_session->lastCheck();
    switch (outcome.kind) {
    case CheckOutcome::Kind::UpToDate:
        m_box.Execute(m_messages.at(MessageIndex::Information),
                      m_messages.at(MessageIndex::NoNewVersion) + QStringLiteral("\r\r")
                          + m_messages.at(MessageIndex::UpToDate),
                      DialogType::Information, MessageButton::Ok, 0, NoticeSound);
        break;
    case CheckOutcome::Kind::Refused:
        notify(updateText(QStringLiteral("UpdateRefused")) + QStringLiteral("\r\r") + outcome.detail, true);
        break;
    default:
        notify(updateText(QStringLiteral("ServerUnreachable")) + QStringLiteral("\r\r") + outcome.detail, true);
        break;
    }
}

const CheckOutcome &UpdateCommands::checkWithBusyCursor()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    return m_session->check();
}

void UpdateCommands::notify(const QString &text, bool error)
{
    m_box.Execute(m_messages.at(MessageIndex::Information), text, error ? DialogType::Error : DialogType::Information,
                  MessageButton::Ok, 0, NoticeSound);
}

void UpdateCommands::showWizard(bool fromWelcome, const QString &languageId, int language, const QString &caption)
{
    QHash<QString, QString> texts;
    const QString set = languageSetName(language);
    for (const QString &name : WebUpdateWizard::textNames())
        texts.insert(name, m_wizardTexts(set, name));
    WebUpdateWizard wizard(*m_session, texts, languageId, m_window);
    wizard.setWindowTitle(caption);
    const QString face = m_wizardTexts(QStringLiteral("WebUpdateWizard"), QStringLiteral("Font.Name"));
    if (!face.isEmpty()) {
        QFont font = wizard.font();
        font.setFamily(face);
        font.setBold(true);
        font.setPixelSize(12);
        wizard.setFont(font);
    }
    bool restart = false;
    connect(&wizard, &WebUpdateWizard::restartRequested, this, [&restart] { restart = true; });
    connect(&wizard, &WebUpdateWizard::errorOccurred, this, [this](const QString &text) { notify(text, true); });
    if (fromWelcome)
        wizard.startFromWelcome();
    else
        wizard.startFromLastCheck();
    runWizard(wizard);
    if (!restart)
        return;
    // The window closes first (its end seals the catalogue); the updater waits for this process.
    if (!m_endRun())
        return;
    if (!m_session->startUpdater(QCoreApplication::applicationPid()))
        notify(updateText(QStringLiteral("UpdaterNotStarted")), true);
}
