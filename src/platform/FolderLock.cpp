#include "platform/FolderLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// Some network filesystems refuse locks on folders but take them on files opened for writing.
const char FallbackLockFile[] = "/.quindrelo.lock";

enum class Attempt { Held, Taken, Refused };

Attempt tryLock(int descriptor)
{
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return Attempt::Held;
    return errno == EWOULDBLOCK ? Attempt::Taken : Attempt::Refused;
}

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

FolderLock::FolderLock(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    // Close-on-exec: a program started from this one (the updater) must not inherit the lock.
    int descriptor = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        m_reason = lastError();
        return;
    }
    Attempt attempt = tryLock(descriptor);
    if (attempt == Attempt::Refused) {
        ::close(descriptor);
        descriptor = ::open((name + FallbackLockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            m_reason = lastError();
            return;
        }
        attempt = tryLock(descriptor);
    }
    switch (attempt) {
    case Attempt::Held:
        m_descriptor = descriptor;
        m_state = State::Held;
        return;
    case Attempt::Taken:
        m_state = State::Taken;
        break;
    case Attempt::Refused:
        m_reason = lastError();
        break;
    }
    ::close(descriptor);
}

FolderLock::~FolderLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace platform
