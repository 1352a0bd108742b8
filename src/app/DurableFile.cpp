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

constexpr qsizetype CopyBufferSize = 1 << 20;

UserError cannotWrite(const QString &path, const QString &reason)
{
    return UserError(QStringLiteral("The file '%1' cannot be written: %2.").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

QString write(QSaveFile &file, const char *data, qint64 size)
{
    if (file.write(data, size) == size)
        return {};
    return file.error() != QFileDevice::NoError ? file.errorString()
                                                : QStringLiteral("not all of it could be written (is the disk full?)");
}

QString commit(QSaveFile &file)
{
    const bool synced = file.flush() && ::fdatasync(file.handle()) == 0;
    if (!synced || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason.isEmpty() ? QStringLiteral("the disk refused the data") : reason;
    }
    platform::syncFolder(QFileInfo(file.fileName()).absolutePath());
    return {};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(path, file.errorString());
    QString reason = write(file, bytes.constData(), bytes.size());
    if (reason.isEmpty())
        reason = commit(file);
    if (!reason.isEmpty())
        throw cannotWrite(path, reason);
}

void copyFile(const QString &source, const QString &target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("The file '%1' cannot be read: %2.")
                            .arg(QDir::toNativeSeparators(source), input.errorString()));
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        throw cannotWrite(target, output.errorString());
    QByteArray buffer(CopyBufferSize, Qt::Uninitialized);
    QString reason;
    for (qint64 read; reason.isEmpty() && (read = input.read(buffer.data(), buffer.size())) > 0;)
        reason = write(output, buffer.constData(), read);
    if (input.error() != QFileDevice::NoError)
        throw UserError(QStringLiteral("The file '%1' cannot be read: %2.")
                            .arg(QDir::toNativeSeparators(source), input.errorString()));
    if (reason.isEmpty())
        reason = commit(output);
    if (!reason.isEmpty())
        throw cannotWrite(target, reason);
}

} // namespace durable
