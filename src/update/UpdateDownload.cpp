/*
 * Turns a verified description into a staging folder, one file at a time. start() queues one step
 * per download, plain files first and then cabinet archives, clears the folder and stores the
 * signed text. startNext() opens the first step's target and hands it to the fetch. fetched()
 * takes that step off, checks size and digest, unpacks a cabinet, then calls startNext() again.
 * Every step that may throw runs through guarded(), so any failure reaches end(), which clears the
 * queue, removes the folder unless staged, and emits finished() once.
 */
#include "update/UpdateDownload.h"

#include "update/Cabinet.h"
#include "update/HttpFetch.h"
#include "update/ReleasePublisher.h"
#include "update/UpdateError.h"
#include "update/UpdateLog.h"
#include "update/VerifiedDescription.h"
#include "update/WebUpdate.h"

#include "app/DurableFile.h"
#include "app/WorkFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace update {

namespace {

// Archives land here, apart from files/, and the whole folder is removed once every step has
// passed, so only their unpacked entries stay staged.
const QString CabinetsFolder = QStringLiteral("cabinets");

// The name is set as a path only, so it can never be read as a scheme or host. Resolving replaces
// the description's last path segment: for …/wuQuindrelo/Quindrelo.INF and "extras.cab" it gives
// …/wuQuindrelo/extras.cab.
QUrl addressOf(const QUrl &description, const QString &name)
{
    QUrl relative;
    relative.setPath(name);
    return description.resolved(relative);
}

} // namespace

// An unreadable file gives an empty array, which never equals a 32-byte announced digest, so
// callers count it as a mismatch.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

// The fetch is a child of this object and is deleted with it.
UpdateDownload::UpdateDownload(const WebUpdate &settings, const UpdateLog &log, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_log(log)
    , m_fetch(new HttpFetch(settings, this))
{
    connect(m_fetch, &HttpFetch::finished, this, &UpdateDownload::fetched);
    // The step in flight is still first, because fetched() takes it off only after the request
    // ends. The overall count is the finished files plus this one: after a 100-byte file and 40
    // bytes of the next, it is 140.
    connect(m_fetch, &HttpFetch::progress, this, [this](qint64 received, qint64) {
        const Step &step = m_steps.first();
        emit progress(step.file.name, received, step.file.size, m_done + received, m_total);
    });
}

UpdateDownload::~UpdateDownload()
{
    // Ended with its owner (the program closing meanwhile): nothing half-downloaded stays.
    if (m_running) {
        // Disconnecting before the abort keeps the aborted request's end from reaching fetched()
        // on an object being destroyed. Closing the sink comes before the folder's removal.
        m_fetch->disconnect(this);
        m_fetch->abort();
        m_sink.reset();
        workfolder::removeTree(m_staging);
    }
}

void UpdateDownload::start(const UpdateDescription &description, const QByteArray &signedText,
                           const QString &stagingFolder)
{
    Q_ASSERT(!m_running);
    m_running = true;
    m_staging = stagingFolder;
    m_steps.clear();
    m_done = 0;
    // Counts what is fetched, the plain files and the archives, not the unpacked entries.
    m_total = description.downloadSize();
    const QDir staging(stagingFolder);
    for (const AnnouncedFile &file : description.files)
        m_steps.append({file, staging.filePath(StagedFilesFolder + QLatin1Char('/') + file.name), std::nullopt});
    for (const AnnouncedCabinet &cabinet : description.cabinets)
        m_steps.append({cabinet.archive, staging.filePath(CabinetsFolder + QLatin1Char('/') + cabinet.archive.name),
                        cabinet});
    // Removing the folder first keeps leftovers of an earlier download from mixing in. The signed
    // text is stored exactly as it came, so verifyStaging() can check its signature again later.
    const bool begun = guarded([&] {
        workfolder::removeTree(stagingFolder);
        if (!QDir().mkpath(staging.filePath(StagedFilesFolder)))
            throw UpdateError(ProgramText("StagingNotCreated", {ProgramText::path(stagingFolder)}));
        durable::writeFile(staging.filePath(DescriptionFileName), signedText);
    });
    // Otherwise guarded() has already ended the download and emitted finished().
    if (begun)
        startNext();
}

void UpdateDownload::cancel()
{
    if (!m_running)
        return;
    // Set before the abort, so that if the aborted request reports its end, fetched() returns at
    // once.
    m_running = false; // the aborted request's end is not a step of the download
    m_fetch->abort();
    m_log.write(QStringLiteral("Download cancelled"));
    end({DownloadOutcome::Kind::Cancelled, ProgramText("DownloadCancelled")});
}

void UpdateDownload::startNext()
{
    if (m_steps.isEmpty()) {
        // Reached only after every step has passed its checks. A default outcome is Staged.
        if (guarded([&] { workfolder::removeTree(QDir(m_staging).filePath(CabinetsFolder)); }))
            end({});
        return;
    }
    const Step &step = m_steps.first();
    const bool opened = guarded([&] {
        if (!QDir().mkpath(QFileInfo(step.target).absolutePath()))
            throw UpdateError(ProgramText("FolderNotCreated", {ProgramText::verbatim(step.file.name)}));
        m_sink = std::make_unique<QFile>(step.target);
        // NewOnly refuses a target that already exists, for example one written by an earlier
        // step, so the download fails rather than overwrite it.
        if (!m_sink->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw UpdateError(ProgramText("FileNotWritten", {ProgramText::path(step.target),
                                                                 ProgramText::verbatim(m_sink->errorString())}));
    });
    if (!opened)
        return;
    emit progress(step.file.name, 0, step.file.size, m_done, m_total); // the file's turn, before its first bytes
    // The announced size lets the fetch stop at that size. With the default settings, a 1 MiB file
    // gets 60000 + 1048576 × 1000 / 16384 = 124000 ms. The sink must stay open until fetched().
    m_fetch->start(addressOf(m_settings.URL, step.file.name), step.file.size, m_settings.downloadDeadlineMs(step.file.size),
                   m_sink.get());
}

void UpdateDownload::fetched(const FetchResult &result)
{
    // After cancel() the request's end is ignored, since end() has already run.
    if (!m_running)
        return;
    // A copy, because the queue changes before the step is used up.
    const Step step = m_steps.takeFirst();
    // Closing the file flushes it, so the digest reads every written byte.
    m_sink.reset();
    const bool checked = guarded([&] {
        const AnnouncedFile &file = step.file;
        const ProgramText name = ProgramText::verbatim(file.name);
        if (!result.ok())
            throw UpdateError(ProgramText("DownloadFailed", {name, result.detail}));
        // Checked even when the request succeeded.
        if (result.received != file.size)
            throw UpdateError(ProgramText("DownloadWrongSize", {name, ProgramText::number(result.received),
                                                                ProgramText::number(file.size)}));
        if (fileDigest(step.target) != file.sha256)
            throw UpdateError(ProgramText("DownloadWrongDigest", {name}));
        // Counted only once the file has passed its checks.
        m_done += file.size;
        m_log.write(QStringLiteral("Downloaded %1 (%2 bytes), digest checked").arg(file.name).arg(file.size));
        // With ExtractCAB off, the archive is not unpacked, and it goes with the cabinets folder
        // at the end.
        if (step.cabinet && m_settings.ExtractCAB) {
            unpackCabinet(step.target, *step.cabinet, QDir(m_staging).filePath(StagedFilesFolder));
            m_log.write(QStringLiteral("Unpacked %1 (%2 files)").arg(file.name).arg(step.cabinet->entries.size()));
        }
    });
    if (checked)
        startNext();
}

bool UpdateDownload::guarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (...) {
        // Any exception becomes a Failed outcome. The caller gets false and must stop, because
        // finished() has already been emitted.
        end({DownloadOutcome::Kind::Failed, currentErrorText()});
    }
    return false;
}

void UpdateDownload::end(DownloadOutcome outcome)
{
    // Cleared before finished() is emitted, so a slot connected to it finds the download idle and
    // may start another.
    m_running = false;
    m_sink.reset();
    m_steps.clear();
    if (!outcome.staged()) {
        // Whatever stopped it, nothing half-downloaded stays behind to be installed.
        if (outcome.kind == DownloadOutcome::Kind::Failed)
            m_log.write(QStringLiteral("Download refused: %1").arg(outcome.reason.in(ProgramText::English)));
        workfolder::removeTree(m_staging);
    }
    emit finished(outcome);
}

UpdateDescription verifyStaging(const QString &stagingFolder, const QByteArray &publicKey)
{
    const QDir staging(stagingFolder);
    QFile text(staging.filePath(DescriptionFileName));
    if (!text.open(QIODevice::ReadOnly))
        throw UpdateError(ProgramText("StagingWithoutDescription", {ProgramText::path(stagingFolder)}));
    // Reading one byte past the limit lets an oversized file reach the size check rather than be
    // cut down to fit.
    VerifiedDescription verified = verifyDescription(text.read(MaximumSignedDescriptionSize + 1), publicKey);
    if (!verified.description)
        throw UpdateError(ProgramText("StagedDescriptionRefused", {verified.detail}));
    for (const AnnouncedFile &file : verified.description->programFiles()) {
        const QString path = staging.filePath(StagedFilesFolder + QLatin1Char('/') + file.name);
        const QFileInfo info(path);
        // A symbolic link is refused even when it points at a matching file. The size is compared
        // before the file is hashed.
        if (!info.isFile() || info.isSymLink() || info.size() != file.size || fileDigest(path) != file.sha256)
            throw UpdateError(ProgramText("StagedFileDiffers", {ProgramText::verbatim(file.name)}));
    }
    return *verified.description;
}

} // namespace update
