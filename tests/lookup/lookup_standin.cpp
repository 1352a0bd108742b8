// The loopback stand-in for the show database as a program of its own, for what runs outside a
// test process (the README's commands): prints the address to give QUINDRELO_LOOKUP_URL, then
// serves the hand-written answers until standard input closes.

#include "LookupServer.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv); // the posters are drawn
    LookupServer server;
    if (!server.begin())
        return 1;
    std::printf("%s\n", server.base().toString().toUtf8().constData());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            application.quit();
    });
    return application.exec();
}
