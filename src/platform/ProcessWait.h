#pragma once

#include <QtGlobal>

namespace platform {

// Blocks until the process with this identifier has ended, or until wakeDescriptor (when given)
// becomes readable: a termination request must not wait for another process. Returns at once
// when no such process exists or it cannot be watched (another user's process, for instance).
// Returns false when it was woken before the process ended.
bool waitForProcessExit(qint64 pid, int wakeDescriptor = -1);

} // namespace platform
