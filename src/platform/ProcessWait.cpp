#include "platform/ProcessWait.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <limits>
#include <unistd.h>

namespace platform {

namespace {

bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

bool waitForProcessExit(qint64 pid, int wakeDescriptor)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return true;
    const auto target = static_cast<pid_t>(pid);

    // A pidfd becomes readable when the process ends: no polling loop, no race with pid reuse
    // once it is open. The wake descriptor is read by its owner, not here.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, target, 0));
    if (fd < 0 && errno != ENOSYS)
        return true; // no such process, or not ours to watch: go on at once
    pollfd watched[2] = {{fd, POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
    for (;;) {
        // Kernels without pidfd_open: check every quarter of a second.
        if (fd < 0 && !processExists(target))
            return true;
        const int ready = ::poll(watched, 2, fd < 0 ? 250 : -1);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (watched[1].revents & POLLIN))
            break;
        if (ready > 0 && fd >= 0 && watched[0].revents != 0)
            break;
    }
    const bool ended = !(watched[1].revents & POLLIN);
    if (fd >= 0)
        ::close(fd);
    return ended;
}

} // namespace platform
