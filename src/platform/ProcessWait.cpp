#include "platform/ProcessWait.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

void waitForProcessExit(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return;
    const auto target = static_cast<pid_t>(pid);

    // A pidfd becomes readable when the process ends: no polling loop, no race with pid reuse
    // once it is open.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, target, 0));
    if (fd >= 0) {
        pollfd watched{fd, POLLIN, 0};
        while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(fd);
        return;
    }
    if (errno != ENOSYS)
        return; // no such process, or not ours to watch: go on at once

    // Kernels without pidfd_open: check every quarter of a second.
    while (processExists(target))
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

} // namespace platform
