/*
 * Replaces files whole through QSaveFile, so the target is either the old file or the new one.
 * writeFile and copyFile take the same steps: refuse a link or device target, open the save file,
 * write every byte with write(), then commit(). commit() syncs the data to disk before the rename,
 * and syncs the folder after it. Any reason for failure becomes a UserError that names the file.
 */
#include "app/DurableFile.h"

#include "app/UserError.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace durable {

namespace {

// A copy moves 1 << 20 = 1048576 bytes at a time, so a file of any size needs only this much
// memory.
constexpr qsizetype CopyBufferSize = 1 << 20;

} // namespace

ProgramText cannotRead(const QString &path, const ProgramText &reason)
{
    return ProgramText("FileNotRead", {ProgramText::path(path), reason});
}

ProgramText cannotWrite(const QString &path, const ProgramText &reason)
{
    return ProgramText("FileNotWritten", {ProgramText::path(path), reason});
}

ProgramText write(QSaveFile &file, const char *data, qint64 size)
{
    if (file.write(data, size) == size)
        return {};
    // Fewer bytes written with no device error means the disk took less than asked. That is
    // reported as a full disk rather than as an empty reason, which callers would read as success.
    return file.error() != QFileDevice::NoError ? ProgramText::verbatim(file.errorString()) : ProgramText("DiskFull");
}

ProgramText commit(QSaveFile &file)
{
    // flush moves Qt's buffer into the file and fdatasync pushes it to the disk; only then may
    // commit rename it over the target. The && skips fdatasync when flush has already failed.
    const bool synced = file.flush() && ::fdatasync(file.handle()) == 0;
    if (!synced || !file.commit()) {
        // The reason is read before cancelWriting, which discards the save file and leaves the
        // target untouched.
        const QString reason = file.errorString();
        file.cancelWriting();
        // An empty error string still yields a non-empty reason, so the caller never takes a
        // failure for success.
        return reason.isEmpty() ? ProgramText("DiskRefused") : ProgramText::verbatim(reason);
    }
    // The rename is a change to the folder, so the folder is synced too; the result of the sync is
    // not checked.
    platform::syncFolder(QFileInfo(file.fileName()).absolutePath());
    return {};
}

ProgramText irregularTarget(const QString &path)
{
    const QFileInfo info(path);
    // The link test comes first, since the other tests follow a link to whatever it points at.
    // Directories are not refused here.
    if (info.isSymLink())
        return ProgramText("TargetIsLink");
    if (info.exists() && !info.isFile() && !info.isDir())
        return ProgramText("TargetIsDevice");
    return {};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    if (const ProgramText problem = irregularTarget(path); !problem.isEmpty())
        throw UserError(cannotWrite(path, problem));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw UserError(cannotWrite(path, ProgramText::verbatim(file.errorString())));
    ProgramText reason = write(file, bytes.constData(), bytes.size());
    if (reason.isEmpty())
        reason = commit(file);
    if (!reason.isEmpty())
        throw UserError(cannotWrite(path, reason));
}

void copyFile(const QString &source, const QString &target)
{
    if (const ProgramText problem = irregularTarget(target); !problem.isEmpty())
        throw UserError(cannotWrite(target, problem));
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw UserError(cannotRead(source, ProgramText::verbatim(input.errorString())));
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        throw UserError(cannotWrite(target, ProgramText::verbatim(output.errorString())));
    QByteArray buffer(CopyBufferSize, Qt::Uninitialized);
    ProgramText reason;
    // The loop ends at the end of input (read 0), on a read error (-1), or at the first write
    // failure.
    for (qint64 read; reason.isEmpty() && (read = input.read(buffer.data(), buffer.size())) > 0;)
        reason = write(output, buffer.constData(), read);
    // A read error throws before commit, so a partial copy never takes the target's place; the
    // uncommitted save file is discarded.
    if (input.error() != QFileDevice::NoError)
        throw UserError(cannotRead(source, ProgramText::verbatim(input.errorString())));
    if (reason.isEmpty())
        reason = commit(output);
    if (!reason.isEmpty())
        throw UserError(cannotWrite(target, reason));
}

} // namespace durable
