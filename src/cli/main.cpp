// quindrelo-cli: sealing, demo catalogues and rich-text checks from the command line.

#include "cli/CliCommands.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstring>
#include <memory>

namespace {

// Pictures and rich text need Qt's GUI types (never a display); the rest runs on Qt Core alone.
bool needsGuiTypes(int argc, char *argv[])
{
    return argc > 1
           && (std::strcmp(argv[1], "demo") == 0 || std::strcmp(argv[1], "export") == 0 || std::strncmp(argv[1], "rtf-", 4) == 0);
}

} // namespace

int main(int argc, char *argv[])
{
    std::unique_ptr<QCoreApplication> application;
    if (needsGuiTypes(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int exitCode = runCli(QCoreApplication::arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return exitCode;
}
