#pragma once

#include "update/UpdateDescription.h"

#include <functional>

namespace update {

struct WebUpdate;
class HttpFetch;
class UpdateLog;

// The staging folder: the verified description (Quindrelo.INF as signed) and, under files/,
// every program file the update writes, each checked against its size and digest. The updater
// takes the program's new files from there and from nowhere else.
inline const QString StagedFilesFolder = QStringLiteral("files");

// Fetches every file of a verified description into a fresh staging folder, unpacks its
// cabinets and checks every size and digest. A download larger than announced is cut off at the
// announced size. Throws UpdateError, removing the staging folder, at the first fault.
class UpdateDownload
{
public:
    UpdateDownload(const WebUpdate &settings, HttpFetch &fetch, const UpdateLog &log);

    // (name, received of this file, its size, received in all, size of all)
    std::function<void(const QString &, qint64, qint64, qint64, qint64)> progress;

    void run(const UpdateDescription &description, const QByteArray &signedText, const QString &stagingFolder);

private:
    void download(const AnnouncedFile &file, const QString &target);

    const WebUpdate &m_settings;
    HttpFetch &m_fetch;
    const UpdateLog &m_log;
    qint64 m_done = 0;
    qint64 m_total = 0;
};

// Checks a staging folder: the description's signature with publicKey, and every program file
// it names present under files/ with its size and digest. Returns the description; throws
// UpdateError.
UpdateDescription verifyStaging(const QString &stagingFolder, const QByteArray &publicKey);

// The SHA-256 digest of a file; empty when it cannot be read.
QByteArray fileDigest(const QString &path);

} // namespace update
