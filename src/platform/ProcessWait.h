#pragma once

#include <QtGlobal>

namespace platform {

// Blocks until the process with this identifier has ended. Returns at once when no such
// process exists or it cannot be watched (another user's process, for instance).
void waitForProcessExit(qint64 pid);

} // namespace platform
