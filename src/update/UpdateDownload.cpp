#include "update/UpdateDownload.h"

#include "update/Cabinet.h"
#include "update/HttpFetch.h"
#include "update/ReleasePublisher.h"
#include "update/UpdateError.h"
#include "update/UpdateLog.h"
#include "update/VerifiedDescription.h"
#include "update/WebUpdate.h"

#include "app/DurableFile.h"
#include "app/ErrorBoundary.h"
#include "app/WorkFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace update {

namespace {

const QString CabinetsFolder = QStringLiteral("cabinets");

QUrl addressOf(const QUrl &description, const QString &name)
{
    QUrl relative;
    relative.setPath(name);
    return description.resolved(relative);
}

} // namespace

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

UpdateDownload::UpdateDownload(const WebUpdate &settings, HttpFetch &fetch, const UpdateLog &log)
    : m_settings(settings)
    , m_fetch(fetch)
    , m_log(log)
{
}

void UpdateDownload::run(const UpdateDescription &description, const QByteArray &signedText,
                         const QString &stagingFolder)
{
    workfolder::removeTree(stagingFolder);
    const QDir staging(stagingFolder);
    try {
        if (!QDir().mkpath(staging.filePath(StagedFilesFolder)))
            throw UpdateError(QStringLiteral("Cannot create the staging folder %1.").arg(stagingFolder));
        durable::writeFile(staging.filePath(DescriptionFileName), signedText);
        m_done = 0;
        m_total = description.downloadSize();
        for (const AnnouncedFile &file : description.files)
            download(file, staging.filePath(StagedFilesFolder + QLatin1Char('/') + file.name));
        for (const AnnouncedCabinet &cabinet : description.cabinets) {
            const QString archive = staging.filePath(CabinetsFolder + QLatin1Char('/') + cabinet.archive.name);
            download(cabinet.archive, archive);
            if (m_settings.ExtractCAB) {
                unpackCabinet(archive, cabinet, staging.filePath(StagedFilesFolder));
                m_log.write(QStringLiteral("Unpacked %1 (%2 files)").arg(cabinet.archive.name).arg(cabinet.entries.size()));
            }
        }
        workfolder::removeTree(staging.filePath(CabinetsFolder));
    } catch (...) {
        // Whatever stopped it, nothing half-downloaded stays behind to be installed.
        m_log.write(QStringLiteral("Download refused: %1").arg(ErrorBoundary::currentErrorText()));
        workfolder::removeTree(stagingFolder);
        throw;
    }
}

void UpdateDownload::download(const AnnouncedFile &file, const QString &target)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw UpdateError(QStringLiteral("Cannot create the folder for %1.").arg(file.name));
    QFile sink(target);
    if (!sink.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw UpdateError(QStringLiteral("Cannot write %1: %2").arg(target, sink.errorString()));
    const qint64 before = m_done;
    m_fetch.progress = [&](qint64 received, qint64) {
        if (progress)
            progress(file.name, received, file.size, before + received, m_total);
    };
    if (progress)
        progress(file.name, 0, file.size, before, m_total); // the file's turn, before its first bytes
    const QUrl url = addressOf(m_settings.URL, file.name);
    const FetchResult fetched = m_fetch.fetch(url, file.size, sink);
    m_fetch.progress = nullptr;
    sink.close();
    if (!fetched.ok())
        throw UpdateError(QStringLiteral("%1 could not be downloaded: %2.").arg(file.name, fetched.detail));
    if (fetched.received != file.size)
        throw UpdateError(QStringLiteral("%1 has %2 bytes instead of the %3 announced.")
                              .arg(file.name)
                              .arg(fetched.received)
                              .arg(file.size));
    if (fileDigest(target) != file.sha256)
        throw UpdateError(QStringLiteral("%1 differs from the file the update announces (SHA-256).").arg(file.name));
    m_done += file.size;
    m_log.write(QStringLiteral("Downloaded %1 (%2 bytes), digest checked").arg(file.name).arg(file.size));
}

UpdateDescription verifyStaging(const QString &stagingFolder, const QByteArray &publicKey)
{
    const QDir staging(stagingFolder);
    QFile text(staging.filePath(DescriptionFileName));
    if (!text.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("The staging folder %1 holds no update description.").arg(stagingFolder));
    VerifiedDescription verified = verifyDescription(text.read(MaximumDescriptionSize + 1024), publicKey);
    if (!verified.description)
        throw UpdateError(QStringLiteral("The staged update description was refused: %1.").arg(verified.detail));
    for (const AnnouncedFile &file : verified.description->programFiles()) {
        const QString path = staging.filePath(StagedFilesFolder + QLatin1Char('/') + file.name);
        const QFileInfo info(path);
        if (!info.isFile() || info.isSymLink() || info.size() != file.size || fileDigest(path) != file.sha256)
            throw UpdateError(QStringLiteral("The staged file %1 is missing or differs from the update.").arg(file.name));
    }
    return *verified.description;
}

} // namespace update
