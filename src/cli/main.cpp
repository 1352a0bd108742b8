// quindrelo-cli: sealing, demo catalogues and rich-text checks from the command line.

#include "CliCommands.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Pictures and rich text need Qt's GUI types, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int exitCode = runCli(QCoreApplication::arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return exitCode;
}
