// Quindrelo: a catalogue of television series.

#include "app/Startup.h"
#include "data/DataModule.h"
#include "platform/TerminationRequests.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxNotifier.h"

#include <memory>

int main(int argc, char *argv[])
{
    // The notifier outlives the application object, which reports through it to the end.
    MessageBoxNotifier notifier;
    Application application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quindrelo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quindrelo"));

    const QString programFolder = QCoreApplication::applicationDirPath();
    application.setNotifier(&notifier);
    Startup startup(programFolder, notifier);
    if (const std::optional<int> exitCode = startup.prepare(QCoreApplication::arguments().mid(1)))
        return *exitCode;

    // The window goes before the data module: its destruction ends the run with the databases
    // still there to be closed.
    auto dataModule = std::make_unique<DataModule>(programFolder, notifier);
    auto mainWindow = std::make_unique<MainWindow>(*dataModule, programFolder, notifier);
    TerminationRequests termination;
    QObject::connect(&termination, &TerminationRequests::requested, mainWindow.get(), &QWidget::close);
    mainWindow->show();
    const int exitCode = QApplication::exec();
    mainWindow.reset();
    dataModule.reset();
    return exitCode;
}
