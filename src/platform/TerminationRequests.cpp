/*
 * Turns termination signals into events on the Qt event loop through a socket pair. The handler
 * only sets a flag and writes one byte into one end of the pair. A notifier on the other end reads
 * that byte and emits requested(). The flag and descriptors are process-wide, so only an object
 * created while no pair is open installs the handlers.
 */
#include "platform/TerminationRequests.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_requested = 0;

// Does only async-signal-safe work, a flag store and a write(), so that it can run at any point of
// the program.
void onSignal(int)
{
    g_requested = 1;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
}

} // namespace

TerminationRequests::TerminationRequests(QObject *parent)
    : QObject(parent)
{
    // If a pair is already open or socketpair fails, m_notifier stays null, and the destructor
    // takes that to mean there is nothing to undo.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(g_pipe[1], &byte, 1);
        emit requested();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupts, so they do not fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

bool TerminationRequests::wasRequested()
{
    return g_requested != 0;
}

int TerminationRequests::wakeDescriptor()
{
    return g_pipe[1];
}

TerminationRequests::~TerminationRequests()
{
    if (!m_notifier)
        return;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    // Resetting to -1 lets a later object set up the pair and the handlers again.
    g_pipe[0] = g_pipe[1] = -1;
}
