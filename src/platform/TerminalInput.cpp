#include "platform/TerminalInput.h"

#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace platform {

bool inputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<QByteArray> readHiddenLine(const QString &prompt)
{
    if (!inputIsTerminal())
        return std::nullopt;
    // The echo goes off before the prompt shows: what is typed once the prompt is there is
    // neither shown nor thrown away (the switch drops what was typed before it).
    termios original{};
    const bool echoOff = ::tcgetattr(STDIN_FILENO, &original) == 0;
    if (echoOff) {
        termios hidden = original;
        hidden.c_lflag &= tcflag_t(~ECHO);
        hidden.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    QByteArray line;
    line.reserve(4096); // no copies of a growing secret left behind
    bool ended = false;
    for (;;) {
        char c = 0;
        const ssize_t read = ::read(STDIN_FILENO, &c, 1);
        if (read <= 0) {
            ended = line.isEmpty();
            break;
        }
        if (c == '\n')
            break;
        line.append(c);
    }
    if (echoOff)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &original);
    if (line.endsWith('\r'))
        line.chop(1);
    if (ended)
        return std::nullopt;
    return line;
}

} // namespace platform
