#include "platform/FileAccess.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool restrictToOwner(const QString &folder)
{
    return ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) == 0;
}

bool makeRemovable(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        return true;
    const mode_t wanted = S_ISDIR(info.st_mode) ? (info.st_mode | S_IRWXU) : (info.st_mode | S_IRUSR | S_IWUSR);
    return ::chmod(name.constData(), wanted & 07777) == 0;
}

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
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
