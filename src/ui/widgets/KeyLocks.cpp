/*
 * Reads the Num Lock and Caps Lock states from an X display through XKB when built with it;
 * otherwise it reports no connection and default locks. The constructor opens the display once and
 * looks up the indicator atoms and the Num Lock modifier mask; read then queries the keyboard
 * state under a temporary error handler.
 */
#include "ui/widgets/KeyLocks.h"

#ifdef QUINDRELO_HAVE_XKB
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

#ifdef QUINDRELO_HAVE_XKB

namespace {

// Xlib's default handler ends the process on a protocol error; a failed read of two lights
// must not. Installed only around our own requests.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

struct KeyLockReader::Connection
{
    Display *display = nullptr;
    Atom numLockName = None;
    Atom capsLockName = None;
    unsigned int numLockMask = 0;

    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }

    // A named light; when the keymap names none, the locked modifier that the key sets.
    bool isOn(Atom name, unsigned int lockedModifiers, unsigned int mask) const
    {
        Bool on = False;
        // A named indicator answers directly; when the name is None or the query fails, the
        // locked-modifier bit decides.
        if (name != None && XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr))
            return on;
        return (lockedModifiers & mask) != 0;
    }
};

KeyLockReader::KeyLockReader(const QByteArray &displayName)
{
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    int reason = 0;
    // An empty name passes null, so Xlib takes the display from the environment; on failure
    // m_connection stays null and read returns default locks.
    Display *display = XkbOpenDisplay(displayName.isEmpty() ? nullptr : const_cast<char *>(displayName.constData()),
                                      nullptr, nullptr, &major, &minor, &reason);
    if (!display)
        return;
    m_connection = std::make_unique<Connection>();
    m_connection->display = display;
    m_connection->numLockName = XInternAtom(display, "Num Lock", False);
    m_connection->capsLockName = XInternAtom(display, "Caps Lock", False);
    // The modifier bits the Num Lock keysym sets, used when no named light answers.
    m_connection->numLockMask = XkbKeysymToModifiers(display, XK_Num_Lock);
}

KeyLockReader::~KeyLockReader() = default;

bool KeyLockReader::isConnected() const
{
    return m_connection != nullptr;
}

KeyLocks KeyLockReader::read() const
{
    if (!m_connection)
        return {};
    const auto previousHandler = XSetErrorHandler(ignoreError);
    XkbStateRec state{};
    // A failed state query counts as no locked modifiers.
    const unsigned int locked = XkbGetState(m_connection->display, XkbUseCoreKbd, &state) == Success ? state.locked_mods : 0u;
    KeyLocks locks;
    locks.numLock = m_connection->isOn(m_connection->numLockName, locked, m_connection->numLockMask);
    locks.capsLock = m_connection->isOn(m_connection->capsLockName, locked, LockMask);
    XSetErrorHandler(previousHandler);
    return locks;
}

#else

struct KeyLockReader::Connection
{
};

KeyLockReader::KeyLockReader(const QByteArray &)
{
}

KeyLockReader::~KeyLockReader() = default;

bool KeyLockReader::isConnected() const
{
    return false;
}

KeyLocks KeyLockReader::read() const
{
    return {};
}

#endif

