#pragma once

#include "update/UpdateCheck.h"
#include "update/UpdateDownload.h"
#include "update/UpdateLog.h"
#include "update/WebUpdate.h"

#include <QObject>

#include <optional>

namespace update {

// One program's conversation with its update server: the check, the download into the staging
// folder and the start of the updater. The window's commands and the wizard share one. One
// check or download runs at a time; each returns at once and tells its end by a signal.
class UpdateSession : public QObject
{
    Q_OBJECT

public:
    UpdateSession(const QString &programFolder, WebUpdate settings, QObject *parent = nullptr);
    ~UpdateSession() override;

    WebUpdate &settings() { return m_settings; }
    const QString &programFolder() const { return m_programFolder; }
    QString stagingFolder() const;
    const UpdateLog &log() const { return m_log; }
    // Tests put the running version and the key they publish with here.
    VersionNumber running = VersionNumber::running();
    QByteArray publicKey;

    // A check or a download runs.
    bool isBusy() const;

    // Asks the server; checkFinished() follows. False, with nothing started, while busy. The
    // description must have come by deadlineMs, or by the settings' deadline when none is given.
    bool startCheck(std::optional<int> deadlineMs = std::nullopt);
    const CheckOutcome &lastCheck() const { return m_last; }

    // Fetches and checks the files of the last check's new version into the staging folder;
    // downloadProgress() and downloadFinished() follow. False, with nothing started, while busy
    // or without a new version.
    bool startDownload();

    // Ends the check or the download that runs, at once: its request is aborted, a download's
    // staging folder removed, and its finished signal emitted before this returns.
    void cancel();

    // Starts quindrelo-updater for the staged files, to wait for the process programPid.
    bool startUpdater(qint64 programPid) const;

    // Installed by a package manager: never updated in place.
    bool runsInstalled() const;

signals:
    void checkFinished(const update::CheckOutcome &outcome);
    // (name, received of this file, its size, received in all, size of all)
    void downloadProgress(const QString &name, qint64 received, qint64 size, qint64 totalReceived, qint64 total);
    void downloadFinished(const update::DownloadOutcome &outcome);

private:
    QString m_programFolder;
    WebUpdate m_settings;
    UpdateLog m_log;
    CheckOutcome m_last;
    UpdateCheck *m_check;
    UpdateDownload *m_download;
};

} // namespace update
