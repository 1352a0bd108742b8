#include "app/Startup.h"

#include "app/CatalogueConversion.h"
#include "app/CatalogueKeys.h"
#include "app/DurableFile.h"
#include "app/KeptAside.h"
#include "app/CatalogueReplacement.h"
#include "app/LeftoverRecovery.h"
#include "app/PidSwitch.h"
#include "app/SettingsFile.h"
#include "app/UserNotifier.h"
#include "app/WorkFolder.h"
#include "platform/FolderLock.h"
#include "platform/HardLink.h"
#include "platform/ProcessWait.h"
#include "platform/TerminationRequests.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace uSettings;

namespace {

// The caption of the three start-up messages that are always in English.
const QString ErrorCaption = QStringLiteral("Error");
const QString WillClose = QStringLiteral("This program will close.");

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

// Shown before any language is chosen, so always in English; lines end with a carriage return.
const QString Startup::SettingsMissingText = QStringLiteral(
    "File 'DaZoveri.ini' was not founded on computer.\r"
    "The default settings will be used.\r"
    "The file will be created when you close the program.\r"
    "Please, do not change nor delete the file!");
const QString Startup::ForgenMissingText = QStringLiteral("The file 'forgen.dll' was not founded.\r") + WillClose;
const QString Startup::SeriesMissingText = QStringLiteral("The file 'series.dll' was not founded.\r") + WillClose;

ProgramText Startup::closing(const ProgramText &reason)
{
    return ProgramText::joined({reason, ProgramText("WillClose")}, QStringLiteral("\r"));
}

Startup::Startup(const QString &programFolder, UserNotifier &notifier)
    : m_paths(ProgramPaths::forFolder(programFolder))
    , m_notifier(notifier)
{
}

Startup::~Startup() = default;

int Startup::fail(const QString &text)
{
    m_notifier.notify(UserNotifier::Icon::Error, ErrorCaption, text);
    return Failed;
}

int Startup::fail(const ProgramText &reason)
{
    m_notifier.tell(UserNotifier::Icon::Error, ProgramText("ErrorCaption"), closing(reason));
    return Failed;
}

bool Startup::holdProgramFolder()
{
    m_lock = std::make_unique<platform::FolderLock>(m_paths.ProgramPath);
    // A filesystem without locks cannot tell of another run; refusing to start there would
    // keep the user from the catalogue for nothing.
    return m_lock->state() != platform::FolderLock::State::Taken;
}

std::optional<int> Startup::prepare(const QStringList &arguments)
{
    const std::optional<int> exitCode = runSteps(arguments);
    if (exitCode)
        abandon();
    return exitCode;
}

void Startup::abandon()
{
    // Only a start that holds the folder and made the work folder may clear it: another run's
    // files must stay as they are.
    if (!m_workFolderPrepared)
        return;
    for (const PairId id : {PairId::Settings, PairId::Forgen, PairId::Series}) {
        const SealedPair files = pair(m_paths, id);
        if (!QFileInfo(files.plain).isFile())
            continue;
        if (m_unsealed.contains(id) || sealsSameAs(files.sealed, files.plain, files.passPhrase))
            QFile::remove(files.plain);
    }
    m_unsealed.clear();
    QDir().rmdir(m_paths.WorkFolder); // only when empty: a leftover that is not sealed in stays
}

std::optional<int> Startup::runSteps(const QStringList &arguments)
{
    // Every message from here on is in the language the user chose last.
    ProgramText::setLanguage(savedLanguage(m_paths));
    const PidSwitch pid = PidSwitch::parse(arguments);
    if (pid.present) {
        const std::optional<qint64> processId = pid.processId();
        if (!processId) {
            m_notifier.tell(UserNotifier::Icon::Error, ProgramText("ErrorCaption"),
                            ProgramText("BadPidSwitch", {ProgramText::verbatim(pid.value)}));
            return BadPidSwitch;
        }
        if (!platform::waitForProcessExit(*processId, TerminationRequests::wakeDescriptor()))
            return EndedOnRequest; // asked to end while it waited: nothing was done yet
    }

    // After the wait: an updater's new start must wait for the old run to let go of the folder.
    if (!holdProgramFolder()) {
        m_notifier.tell(UserNotifier::Icon::Information, ProgramText::verbatim(QStringLiteral("Quindrelo")),
                        ProgramText("AlreadyRunning"));
        return AlreadyRunning;
    }
    if (m_folderRecovery)
        m_folderRecovery();
    try {
        // A replacement of the sealed catalogue that a kill interrupted is completed before
        // anything reads the pair.
        cataloguereplacement::recoverUnfinished(m_paths);
    } catch (const UserError &error) {
        return fail(error.text());
    }
    try {
        // A protected catalogue is opened with its password before anything of it is read,
        // unsealed or sealed; Cancel ends the start with nothing changed.
        cataloguekeys::unlock(m_paths);
    } catch (const cataloguekeys::PasswordNotGiven &) {
        return EndedOnRequest;
    } catch (const UserError &error) {
        return fail(error.text());
    }

    if (!workfolder::prepare(m_paths.WorkFolder))
        return fail(ProgramText("WorkFolderNotCreated", {ProgramText::path(m_paths.WorkFolder)}));
    m_workFolderPrepared = true;

    const LeftoverRecovery::Result recovery = LeftoverRecovery(m_paths, m_notifier).run();
    if (recovery.mustEnd)
        return Failed;
    m_keptWorkFiles = recovery.kept;

    if (!m_keptWorkFiles.contains(PairId::Settings)) {
        try {
            unsealSettings();
        } catch (const UserError &error) {
            return fail(error.text());
        }
    }

    if (!fileExists(m_paths.ForgenDllPath))
        return fail(ForgenMissingText);
    if (!fileExists(m_paths.SeriesDllPath))
        return fail(SeriesMissingText);

    for (const PairId id : {PairId::Forgen, PairId::Series}) {
        if (m_keptWorkFiles.contains(id))
            continue;
        if (const std::optional<int> exitCode = unsealDatabase(id))
            return exitCode;
    }
    if (!m_accessPairs.isEmpty())
        return convertAccessCatalogue();
    return std::nullopt;
}

void Startup::unsealSettings()
{
    // A link or a device under the settings' name is not the program's file: it is neither read
    // nor written through (the end would write the sealed settings wherever the link leads), but
    // moved aside as it is, so that the end writes a file of its own.
    const QFileInfo settings(m_paths.SettingsIniPath);
    const bool notRegular = settings.isSymLink() || (settings.exists() && !settings.isFile() && !settings.isDir());
    if (!notRegular && !fileExists(m_paths.SettingsIniPath)) {
        m_notifier.notify(UserNotifier::Icon::Warning, ErrorCaption, SettingsMissingText);
        return;
    }
    try {
        if (notRegular)
            throw SealError(ProgramText("SettingsNotRegular", {ProgramText::path(m_paths.SettingsIniPath)}));
        // The same limit as everywhere settings are taken in: a start must not accept a file that
        // the program's own keys would make too large when it is written back.
        if (settings.size() > LargestTakenSettingsFile)
            throw SealError(ProgramText("SettingsTooLarge", {ProgramText::path(m_paths.SettingsIniPath)}));
        unsealRecognised(m_paths.SettingsIniPath, m_paths.SettingsDatPath, SettingsPassPhrase, false);
        m_unsealed << PairId::Settings;
    } catch (const SealError &error) {
        // Settings can be rebuilt from defaults; the damaged file (sealed as it is) is kept aside
        // because the end of the run writes a new one over it. Only a regular file is copied:
        // anything else would block the copy, or copy what a link leads to.
        const QString keptAside = keptaside::freeName(m_paths.ProgramPath, QStringLiteral("DaZoveri.ini.damaged"));
        if (notRegular)
            std::rename(QFile::encodeName(m_paths.SettingsIniPath).constData(), QFile::encodeName(keptAside).constData());
        else if (settings.isFile())
            QFile::copy(m_paths.SettingsIniPath, keptAside);
        QFile::remove(m_paths.SettingsDatPath);
        m_notifier.tell(UserNotifier::Icon::Warning, ProgramText("ErrorCaption"),
                        ProgramText("SettingsDefaultsUsed",
                                    {error.text(), ProgramText::verbatim(QFileInfo(keptAside).fileName())}));
    }
}

std::optional<int> Startup::unsealDatabase(PairId id)
{
    const SealedPair files = pair(m_paths, id);
    try {
        const UnsealOutcome outcome = unsealRecognised(files.sealed, files.plain, files.passPhrase, true);
        m_unsealed << id;
        if (outcome.kind == PlainKind::AccessJet && m_conversion) {
            m_accessPairs << id;
            return std::nullopt;
        }
        if (outcome.kind == PlainKind::AccessJet) {
            QFile::remove(files.plain);
            return fail(ProgramText("AccessNotYet", {ProgramText::verbatim(QFileInfo(files.sealed).fileName())}));
        }
    } catch (const UserError &error) {
        return fail(error.text());
    }
    return std::nullopt;
}

namespace {

QString convertedName(const SealedPair &files)
{
    return files.plain + QStringLiteral(".converted");
}

} // namespace

std::optional<int> Startup::convertAccessCatalogue()
{
    if (!m_conversion->confirm(ProgramText::language())) {
        discardAccessWork();
        return Failed;
    }
    QStringList keptOriginals;
    try {
        convertAccessDatabases(keptOriginals);
    } catch (const UserError &error) {
        discardAccessWork();
        m_conversion->failed(error.text().shown());
        return Failed;
    }
    m_conversion->converted(keptOriginals);
    return std::nullopt;
}

// Every database is converted before anything in the program folder changes, and the original
// sealed files are kept before the converted ones take their place.
void Startup::convertAccessDatabases(QStringList &keptOriginals)
{
    for (const PairId id : std::as_const(m_accessPairs)) {
        const SealedPair files = pair(m_paths, id);
        m_conversion->convert(id, files.plain, convertedName(files));
    }
    for (const PairId id : std::as_const(m_accessPairs)) {
        const SealedPair files = pair(m_paths, id);
        const QString kept = keptaside::freeName(m_paths.ProgramPath, QFileInfo(files.sealed).fileName() + QStringLiteral(".access"));
        if (!platform::linkReplacing(files.sealed, kept))
            durable::copyFile(files.sealed, kept);
        keptOriginals << QFileInfo(kept).fileName();
    }
    QList<cataloguereplacement::NewFile> converted;
    for (const PairId id : std::as_const(m_accessPairs)) {
        const SealedPair files = pair(m_paths, id);
        if (std::rename(QFile::encodeName(convertedName(files)).constData(), QFile::encodeName(files.plain).constData()) != 0)
            throw UserError(ProgramText("ConvertedNotPlaced", {ProgramText::path(m_paths.WorkFolder)}));
        converted << cataloguereplacement::NewFile{id, files.plain, false};
    }
    m_accessPairs.clear();
    // Sealed at once, so that the program folder holds the converted catalogue from now on;
    // should that fail, the end of the run seals it.
    try {
        cataloguereplacement::replace(m_paths, converted, QDateTime::currentDateTime(),
                                      cataloguereplacement::Backup::BestEffort);
    } catch (const UserError &error) {
        qWarning("The converted catalogue is sealed at the end of the run: %s", qPrintable(error.message()));
    }
}

void Startup::discardAccessWork()
{
    for (const PairId id : std::as_const(m_accessPairs)) {
        const SealedPair files = pair(m_paths, id);
        QFile::remove(convertedName(files));
        QFile::remove(files.plain);
    }
}
