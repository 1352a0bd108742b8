// quindrelo-cli: sealing, demo catalogues and rich-text checks from the command line.

#include "cli/CliCommands.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Pictures and rich text need Qt's GUI types (never a display); the rest runs on Qt Core alone.
bool needsGuiTypes(int argc, char *argv[])
{
    return argc > 1
           && (std::strcmp(argv[1], "demo") == 0 || std::strcmp(argv[1], "export") == 0 || std::strcmp(argv[1], "report") == 0
               || std::strcmp(argv[1], "lookup") == 0 || std::strcmp(argv[1], "fill") == 0 || std::strncmp(argv[1], "rtf-", 4) == 0);
}

// The program prints its own messages only: Qt's notices about the environment (a runtime
// folder that is not set, a platform plugin's remarks) are not the user's concern here. A fatal
// message still ends the program with its text.
void onlyFatalQtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "quindrelo-cli: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(onlyFatalQtMessages);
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
