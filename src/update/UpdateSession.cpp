#include "update/UpdateSession.h"

#include "app/ProgramLocation.h"
#include "update/TrustedSettings.h"
#include "update/HttpFetch.h"
#include "update/ProgramFiles.h"
#include "update/UpdateDownload.h"
#include "update/UpdateError.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace update {

UpdateSession::UpdateSession(const QString &programFolder, WebUpdate settings)
    : publicKey(trustedPublicKey())
    , m_programFolder(programFolder)
    , m_settings(std::move(settings))
    , m_log(QDir(programFolder).filePath(m_settings.LogFileName))
{
}

QString UpdateSession::stagingFolder() const
{
    return QDir(m_programFolder).filePath(StagingFolderName);
}

const CheckOutcome &UpdateSession::check(bool allowInput)
{
    HttpFetch fetch(m_settings);
    if (allowInput)
        fetch.loopFlags = QEventLoop::AllEvents;
    m_last = checkForUpdate(m_settings, fetch, running, publicKey, m_log);
    return m_last;
}

void UpdateSession::download(const std::function<void(const QString &, qint64, qint64, qint64, qint64)> &progress,
                             const std::function<bool()> &cancelled)
{
    if (m_last.kind != CheckOutcome::Kind::NewVersion || !m_last.description)
        throw UpdateError(QStringLiteral("There is no new version to download."));
    HttpFetch fetch(m_settings);
    fetch.loopFlags = QEventLoop::AllEvents;
    fetch.cancelled = cancelled;
    UpdateDownload download(m_settings, fetch, m_log);
    download.progress = progress;
    download.run(*m_last.description, m_last.signedText, stagingFolder());
}

bool UpdateSession::startUpdater(qint64 programPid) const
{
    const QString updater = QDir(m_programFolder).filePath(QStringLiteral("quindrelo-updater"));
    QStringList arguments{QStringLiteral("--program-folder"), m_programFolder, QStringLiteral("--staging"),
                          stagingFolder(), QStringLiteral("--pid"), QString::number(programPid)};
    const bool restart = m_settings.AutoRestart && (!m_last.description || m_last.description->restart);
    if (!restart)
        arguments << QStringLiteral("--no-restart");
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
