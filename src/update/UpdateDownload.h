#pragma once

#include "app/ProgramText.h"
#include "update/UpdateDescription.h"

#include <QFile>
#include <QObject>

#include <memory>

namespace update {

struct WebUpdate;
struct FetchResult;
class HttpFetch;
class UpdateLog;

// The staging folder: the verified description (Quindrelo.INF as signed) and, under files/,
// every program file the update writes, each checked against its size and digest. The updater
// takes the program's new files from there and from nowhere else.
inline const QString StagedFilesFolder = QStringLiteral("files");

// How a download ended.
struct DownloadOutcome
{
    enum class Kind { Staged, Failed, Cancelled };
    Kind kind = Kind::Staged;
    ProgramText reason; // why it failed

    bool staged() const { return kind == Kind::Staged; }
};

// Fetches every file of a verified description into a fresh staging folder, one after the
// other, unpacks its cabinets and checks every size and digest. A download larger than announced
// is cut off at the announced size. start() returns at once; progress() follows as bytes arrive
// and finished() once at the end. At the first fault, or when cancelled, the staging folder is
// removed before finished() tells.
class UpdateDownload : public QObject
{
    Q_OBJECT

public:
    UpdateDownload(const WebUpdate &settings, const UpdateLog &log, QObject *parent = nullptr);
    ~UpdateDownload() override;

    void start(const UpdateDescription &description, const QByteArray &signedText, const QString &stagingFolder);
    bool isRunning() const { return m_running; }
    // Ends a download that runs: the request is aborted, the staging folder removed, and
    // finished() (Cancelled) emitted before this returns.
    void cancel();

signals:
    // (name, received of this file, its size, received in all, size of all)
    void progress(const QString &name, qint64 received, qint64 size, qint64 totalReceived, qint64 total);
    void finished(const update::DownloadOutcome &outcome);

private:
    struct Step
    {
        AnnouncedFile file;
        QString target;
        std::optional<AnnouncedCabinet> cabinet; // to unpack once fetched
    };
    void startNext();
    void fetched(const FetchResult &result);
    // Runs a step that may throw; a fault ends the download.
    bool guarded(const std::function<void()> &step);
    void end(DownloadOutcome outcome);

    const WebUpdate &m_settings;
    const UpdateLog &m_log;
    HttpFetch *m_fetch;
    QString m_staging;
    QList<Step> m_steps;
    std::unique_ptr<QFile> m_sink;
    qint64 m_done = 0;
    qint64 m_total = 0;
    bool m_running = false;
};

// Checks a staging folder: the description's signature with publicKey, and every program file
// it names present under files/ with its size and digest. Returns the description; throws
// UpdateError.
UpdateDescription verifyStaging(const QString &stagingFolder, const QByteArray &publicKey);

// The SHA-256 digest of a file; empty when it cannot be read.
QByteArray fileDigest(const QString &path);

} // namespace update
