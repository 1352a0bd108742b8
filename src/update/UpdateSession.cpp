/*
 * Owns the settings, the log, the check and the download. The two children hold references to the
 * first two. The check's outcome is kept in m_last, which startDownload() and startUpdater() read
 * afterwards.
 */
#include "update/UpdateSession.h"

#include "app/ProgramLocation.h"
#include "update/TrustedSettings.h"
#include "update/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace update {

// The children get references to m_settings and m_log, which are declared before them and so are
// built first.
UpdateSession::UpdateSession(const QString &programFolder, WebUpdate settings, QObject *parent)
    : QObject(parent)
    , publicKey(trustedPublicKey())
    , m_programFolder(programFolder)
    , m_settings(std::move(settings))
    , m_log(QDir(programFolder).filePath(m_settings.LogFileName))
    , m_check(new UpdateCheck(m_settings, m_log, this))
    , m_download(new UpdateDownload(m_settings, m_log, this))
{
    connect(m_check, &UpdateCheck::finished, this, [this](const CheckOutcome &outcome) {
        // Stored before the signal, so a slot may call startDownload() at once.
        m_last = outcome;
        emit checkFinished(m_last);
    });
    connect(m_download, &UpdateDownload::progress, this, &UpdateSession::downloadProgress);
    connect(m_download, &UpdateDownload::finished, this, &UpdateSession::downloadFinished);
}

UpdateSession::~UpdateSession()
{
    // The download's own end removes what it staged; no signal goes out from here.
    m_check->disconnect(this);
    m_download->disconnect(this);
}

QString UpdateSession::stagingFolder() const
{
    return QDir(m_programFolder).filePath(StagingFolderName);
}

bool UpdateSession::isBusy() const
{
    return m_check->isRunning() || m_download->isRunning();
}

bool UpdateSession::startCheck(std::optional<int> deadlineMs)
{
    if (isBusy())
        return false;
    m_check->start(running, publicKey, deadlineMs.value_or(m_settings.DescriptionDeadlineMs));
    return true;
}

bool UpdateSession::startDownload()
{
    // Only a check that found a new version, with its description, can be downloaded.
    if (isBusy() || m_last.kind != CheckOutcome::Kind::NewVersion || !m_last.description)
        return false;
    m_download->start(*m_last.description, m_last.signedText, stagingFolder());
    return true;
}

void UpdateSession::cancel()
{
    if (m_check->isRunning())
        m_check->abort();
    if (m_download->isRunning())
        m_download->cancel();
}

bool UpdateSession::startUpdater(qint64 programPid) const
{
    const QString updater = QDir(m_programFolder).filePath(UpdaterExecutableName);
    QStringList arguments{QStringLiteral("--program-folder"), m_programFolder, QStringLiteral("--staging"),
                          stagingFolder(), QStringLiteral("--pid"), QString::number(programPid)};
    // Both the settings and the description must allow a restart. With no description, the setting
    // alone decides.
    const bool restart = m_settings.AutoRestart && (!m_last.description || m_last.description->restart);
    if (!restart)
        arguments << QStringLiteral("--no-restart");
    // Detached, so the updater outlives this program, which it waits for through the pid.
    const bool started = QProcess::startDetached(updater, arguments, m_programFolder);
    m_log.write(started ? QStringLiteral("Updater started") : QStringLiteral("Updater could not be started"));
    return started;
}

bool UpdateSession::runsInstalled() const
{
    // An installed program keeps its catalogue in the user's data folder, away from its executable,
    // and is updated by its package manager: the executable's own folder tells.
    return ProgramLocation::forExecutable(QCoreApplication::applicationDirPath()).isInstalled();
}

} // namespace update
