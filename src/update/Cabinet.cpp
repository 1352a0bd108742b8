/*
 * Reads cabinets with libarchive in whole passes, opening the file afresh for each one. walk
 * checks every header for type, name, duplicates, size and running total against a limit, and
 * hands each entry to a visitor with the reader at its data. inspectCabinet collects the headers.
 * announceCabinet hashes each entry's data with SHA-256 without writing it. unpackCabinet compares
 * the headers with the announcement, then makes a second pass that writes, counts and hashes each
 * entry. Failures are thrown as UpdateError, and unpacking removes the files it created before
 * rethrowing.
 */
#include "update/Cabinet.h"

#include "update/ProgramFiles.h"
#include "update/ReleasePublisher.h"
#include "update/UpdateError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <functional>
#include <memory>

namespace update {

namespace {

// Lets a Reader free its libarchive reader when it leaves scope, including when an UpdateError is
// thrown during a walk.
struct ArchiveFree
{
    void operator()(archive *reader) const { archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ArchiveFree>;

// 64 KiB, used both as libarchive's read block and as readData's stack buffer.
constexpr size_t BlockSize = 64 * 1024;

ProgramText archiveError(archive *reader)
{
    const char *text = archive_error_string(reader);
    // libarchive may give no message; a fixed text stands in then.
    return text ? ProgramText::verbatim(QString::fromUtf8(text)) : ProgramText("CabinetUnknownError");
}

Reader openCabinet(const QString &path)
{
    Reader reader(archive_read_new());
    if (!reader)
        throw UpdateError(ProgramText("CabinetOutOfMemory"));
    // Only the cabinet format is enabled, so a file in any other format fails on open or at its
    // first header.
    archive_read_support_format_cab(reader.get());
    // encodeName gives the path in the file system's local 8-bit encoding.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), BlockSize) != ARCHIVE_OK)
        throw UpdateError(ProgramText("CabinetUnreadable", {ProgramText::verbatim(QFileInfo(path).fileName()),
                                                               archiveError(reader.get())}));
    return reader;
}

// A cabinet separates folders with a backslash; the program folder's names use "/".
QString entryName(archive_entry *entry)
{
    const char *utf8 = archive_entry_pathname_utf8(entry);
    // The UTF-8 form is preferred. The raw form is decoded as UTF-8 too, and an entry with neither
    // gets an empty name.
    const char *raw = utf8 ? utf8 : archive_entry_pathname(entry);
    QString name = raw ? QString::fromUtf8(raw) : QString();
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Walks every entry header; `visit` sees each checked entry with the reader at its data.
void walk(const QString &path, qint64 limit, const std::function<void(archive *, const AnnouncedFile &)> &visit)
{
    Reader reader = openCabinet(path);
    const QString cabinet = QFileInfo(path).fileName();
    // refuse always throws, so no later check runs for a refused entry.
    const auto refuse = [&cabinet](const QString &name, const ProgramText &why) {
        throw UpdateError(ProgramText("CabinetEntryRefused", {ProgramText::verbatim(cabinet), ProgramText::verbatim(name), why}));
    };
    QSet<QString> seen;
    qint64 total = 0;
    archive_entry *entry = nullptr;
    for (;;) {
        // Any status other than OK or EOF, warnings included, is treated as damage.
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            throw UpdateError(ProgramText("CabinetDamaged", {ProgramText::verbatim(cabinet), archiveError(reader.get())}));
        const QString name = entryName(entry);
        if (const ProgramText why = refusedEntryType(entry); !why.isEmpty())
            refuse(name, why);
        if (const ProgramText why = refusedProgramFileName(name); !why.isEmpty())
            refuse(name, ProgramText("EntryNotWritable", {why}));
        // Names are compared in lower case, so "Data/A.txt" and "data/a.TXT" count as the same
        // entry.
        if (seen.contains(name.toLower()))
            refuse(name, ProgramText("EntryTwice"));
        seen.insert(name.toLower());
        // The size must be known and non-negative before it is added to the total.
        if (!archive_entry_size_is_set(entry) || archive_entry_size(entry) < 0)
            refuse(name, ProgramText("EntryWithoutSize"));
        const qint64 size = archive_entry_size(entry);
        total += size;
        // With limit 100, entries of 60 and 50 bytes each pass alone, but the second raises the
        // total to 110 and is refused.
        if (size > limit || total > limit)
            refuse(name, ProgramText("EntryTooLarge", {ProgramText::number(limit)}));
        // The digest is left empty here; only visitors that read the data compute it.
        visit(reader.get(), AnnouncedFile{name, size, {}});
    }
}

// Reads the current entry's data, at most `size` bytes: more is an error.
void readData(archive *reader, const QString &cabinet, const AnnouncedFile &entry,
              const std::function<void(const char *, qsizetype)> &sink, QCryptographicHash &hash)
{
    char block[BlockSize];
    qint64 read = 0;
    for (;;) {
        // A count of 0 ends the entry, and a negative count is an error.
        const la_ssize_t count = archive_read_data(reader, block, sizeof block);
        if (count < 0)
            throw UpdateError(ProgramText("CabinetDamagedAt", {ProgramText::verbatim(cabinet), ProgramText::verbatim(entry.name),
                                                              archiveError(reader)}));
        if (count == 0)
            break;
        read += count;
        // The check comes before hashing and before the sink, so no byte past the announced size
        // reaches either.
        if (read > entry.size)
            throw UpdateError(ProgramText("CabinetEntryOverflows", {ProgramText::verbatim(cabinet),
                                                                   ProgramText::verbatim(entry.name), ProgramText::number(entry.size)}));
        hash.addData(QByteArrayView(block, count));
        sink(block, count);
    }
    // Fewer bytes also fail: an entry announced at 10 bytes that ends after 8 reports 8 and 10.
    if (read != entry.size)
        throw UpdateError(ProgramText("CabinetEntryShort", {ProgramText::verbatim(cabinet), ProgramText::verbatim(entry.name),
                                                           ProgramText::number(read), ProgramText::number(entry.size)}));
}

} // namespace

ProgramText refusedEntryType(archive_entry *entry)
{
    // Checked in order: hard link, then symbolic link (by target or by file type), then anything
    // that is not a regular file.
    if (archive_entry_hardlink(entry))
        return ProgramText("EntryHardLink");
    if (archive_entry_symlink(entry) || archive_entry_filetype(entry) == AE_IFLNK)
        return ProgramText("EntrySymbolicLink");
    if (archive_entry_filetype(entry) != AE_IFREG)
        return ProgramText("EntryNotPlainFile");
    return {};
}

QList<AnnouncedFile> inspectCabinet(const QString &path, qint64 limit)
{
    QList<AnnouncedFile> entries;
    walk(path, limit, [&entries](archive *, const AnnouncedFile &entry) { entries << entry; });
    return entries;
}

AnnouncedCabinet announceCabinet(const QString &path, const QString &name)
{
    AnnouncedCabinet cabinet;
    // A full header pass first, so a refused entry throws before any data is read. Its result is
    // not kept.
    inspectCabinet(path, MaximumFileSize);
    walk(path, MaximumFileSize, [&](archive *reader, const AnnouncedFile &header) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // The data is discarded; only its digest is kept. Messages name the cabinet by `name`, not
        // by the file at `path`.
        readData(reader, name, header, [](const char *, qsizetype) {}, hash);
        cabinet.entries << AnnouncedFile{header.name, header.size, hash.result()};
        cabinet.unpackedSize += header.size;
    });
    cabinet.archive = announceFile(path, name);
    return cabinet;
}

void unpackCabinet(const QString &path, const AnnouncedCabinet &announced, const QString &targetFolder)
{
    const QString cabinet = announced.archive.name;
    // Keyed by exact name, whereas walk compares names in lower case.
    QHash<QString, AnnouncedFile> expected;
    for (const AnnouncedFile &entry : announced.entries)
        expected.insert(entry.name, entry);

    // First pass: the headers alone, against the announcement.
    const QList<AnnouncedFile> headers = inspectCabinet(path, announced.unpackedSize);
    for (const AnnouncedFile &header : headers) {
        const auto found = expected.constFind(header.name);
        if (found == expected.constEnd())
            throw UpdateError(ProgramText("CabinetUnannounced", {ProgramText::verbatim(cabinet), ProgramText::verbatim(header.name)}));
        if (found->size != header.size)
            throw UpdateError(ProgramText("CabinetEntryWrongSize", {ProgramText::verbatim(cabinet),
                                                                   ProgramText::verbatim(header.name), ProgramText::number(header.size),
                                                                   ProgramText::number(found->size)}));
    }
    // Headers are distinct and each one is announced, so a different count can only mean fewer
    // headers than announced entries.
    if (headers.size() != announced.entries.size())
        throw UpdateError(ProgramText("CabinetLacksEntries", {ProgramText::verbatim(cabinet)}));

    // Second pass: the data.
    const QDir target(targetFolder);
    QStringList written;
    try {
        walk(path, announced.unpackedSize, [&](archive *reader, const AnnouncedFile &header) {
            // Found in expected, since the first pass matched every header name.
            const AnnouncedFile &want = expected[header.name];
            const QString filePath = target.filePath(header.name);
            // Creates the folders that "/" in a name calls for. Only files are recorded in
            // written, so folders created here stay after a failure.
            if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
                throw UpdateError(ProgramText("FolderNotCreated", {ProgramText::verbatim(header.name)}));
            QFile file(filePath);
            // NewOnly makes the open fail when the file already exists, so an existing file is
            // never overwritten. Since it is recorded only after opening, the cleanup below never
            // removes it either.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::NewOnly))
                throw UpdateError(ProgramText("FileNotWritten", {ProgramText::path(filePath), ProgramText::verbatim(file.errorString())}));
            // Recorded right after creation, so even a partly written file is removed on failure.
            written << filePath;
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // A short write throws from inside the sink, in the middle of readData.
            readData(reader, cabinet, want, [&](const char *data, qsizetype count) {
                if (file.write(data, count) != count)
                    throw UpdateError(ProgramText("FileNotWritten", {ProgramText::path(filePath), ProgramText::verbatim(file.errorString())}));
            }, hash);
            if (!file.flush())
                throw UpdateError(ProgramText("FileNotWritten", {ProgramText::path(filePath), ProgramText::verbatim(file.errorString())}));
            // The digest is compared only after all the data has been written and flushed; a
            // mismatch still removes the file.
            if (hash.result() != want.sha256)
                throw UpdateError(ProgramText("CabinetEntryDiffers", {ProgramText::verbatim(cabinet),
                                                                     ProgramText::verbatim(header.name)}));
        });
    } catch (...) {
        // The lambda's QFile has already closed as the stack unwound. The same exception is
        // rethrown afterwards.
        for (const QString &filePath : std::as_const(written))
            QFile::remove(filePath);
        throw;
    }
}

} // namespace update
