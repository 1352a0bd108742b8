#pragma once

#include <QString>

namespace platform {

// An exclusive lock on a folder, held for as long as the object lives. The kernel lets go of it
// when the process ends, however it ends, so a killed run never leaves a stale lock behind.
// Another process (or another lock object in this one) cannot take it meanwhile.
class FolderLock
{
public:
    enum class State {
        Held,      // this object holds the lock
        Taken,     // someone else holds it
        Unlockable // the filesystem offers no lock here; nothing is held
    };

    // Tries once, without waiting.
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    State state() const { return m_state; }
    // Why the lock could not be had, for Unlockable.
    const QString &reason() const { return m_reason; }

private:
    int m_descriptor = -1;
    State m_state = State::Unlockable;
    QString m_reason;
};

} // namespace platform
