/*
 * Thin POSIX wrappers over file names, each converted with QFile::encodeName: they set owner
 * permissions, fsync a folder, hint write-back, open only regular files and compare two names by
 * device and inode.
 */
#include "platform/FileAccess.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool restrictToOwner(const QString &folder)
{
    // S_IRWXU is mode 0700: group and other lose all access.
    return ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) == 0;
}

bool makeRemovable(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // lstat, so a symbolic link is examined itself and not followed.
    if (::lstat(name.constData(), &info) != 0)
        return false;
    // A link is left alone, since chmod would change its target instead.
    if (S_ISLNK(info.st_mode))
        return true;
    // Example: a folder at 0500 becomes 0700, and a file at 0444 becomes 0644.
    const mode_t wanted = S_ISDIR(info.st_mode) ? (info.st_mode | S_IRWXU) : (info.st_mode | S_IRUSR | S_IWUSR);
    // Masking with 07777 keeps only permission bits, dropping the file-type bits from st_mode.
    return ::chmod(name.constData(), wanted & 07777) == 0;
}

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // fsync on a folder descriptor flushes its entries, such as a finished rename.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace platform

namespace platform {

void startWriteBack(int fileDescriptor, qint64 offset, qint64 length)
{
    ::sync_file_range(fileDescriptor, offset, length, SYNC_FILE_RANGE_WRITE);
}

} // namespace platform

namespace platform {

QString openRegularFile(QFile &file)
{
    // Non-blocking, so that opening a FIFO without a writer returns at once; the check is made
    // on the open descriptor, so that nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // When fstat failed, info stays zeroed, so the answer is "not a regular file".
        return S_ISDIR(info.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the QFile owns the descriptor and closes it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
}

bool sameFile(const QString &one, const QString &other)
{
    struct stat first {};
    struct stat second {};
    // stat follows links, so a link and its target compare equal.
    return ::stat(QFile::encodeName(one).constData(), &first) == 0
           && ::stat(QFile::encodeName(other).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

} // namespace platform
