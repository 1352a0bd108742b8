#pragma once

#include <QByteArray>

#include <memory>

// The toggle keys whose state the status bar shows.
struct KeyLocks
{
    bool numLock = false;
    bool capsLock = false;
};

// Reads Num Lock and Caps Lock as the keyboard's lights show them, from an X server through its
// XKB extension, on a connection of its own (so nothing depends on how the toolkit talks to X).
//
// Without X11 support in the build, or when the server cannot be reached (no display, the
// offscreen platform, a Wayland session without X), the reader is not connected and every read
// says both locks are off.
class KeyLockReader
{
public:
    // displayName: as for XOpenDisplay, empty for the DISPLAY environment variable.
    explicit KeyLockReader(const QByteArray &displayName = {});
    ~KeyLockReader();

    KeyLockReader(const KeyLockReader &) = delete;
    KeyLockReader &operator=(const KeyLockReader &) = delete;

    bool isConnected() const;
    KeyLocks read() const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

