#pragma once

#include "update/UpdateCheck.h"
#include "update/UpdateLog.h"
#include "update/WebUpdate.h"

#include <functional>

namespace update {

// One program's conversation with its update server: the check, the download into the staging
// folder and the start of the updater. The window's commands and the wizard share one.
class UpdateSession
{
public:
    UpdateSession(const QString &programFolder, WebUpdate settings);

    WebUpdate &settings() { return m_settings; }
    const QString &programFolder() const { return m_programFolder; }
    QString stagingFolder() const;
    const UpdateLog &log() const { return m_log; }
    // Tests put the running version and the key they publish with here.
    VersionNumber running = VersionNumber::running();
    QByteArray publicKey;

    // Asks the server (waiting on this thread; user input is held back unless allowInput).
    const CheckOutcome &check(bool allowInput = false);
    const CheckOutcome &lastCheck() const { return m_last; }

    // Fetches and checks the files of the last check's new version. progress as in
    // UpdateDownload; cancelled() true stops. Throws UpdateError.
    void download(const std::function<void(const QString &, qint64, qint64, qint64, qint64)> &progress,
                  const std::function<bool()> &cancelled);

    // Starts quindrelo-updater for the staged files, to wait for the process programPid.
    bool startUpdater(qint64 programPid) const;

    // Installed by a package manager: never updated in place.
    bool runsInstalled() const;

private:
    QString m_programFolder;
    WebUpdate m_settings;
    UpdateLog m_log;
    CheckOutcome m_last;
};

} // namespace update
