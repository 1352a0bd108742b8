// Quindrelo: a catalogue of television series.

#include "app/Shutdown.h"
#include "app/Startup.h"
#include "data/DataModule.h"
#include "platform/TerminationRequests.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxNotifier.h"
#include "ui/TerminationResponse.h"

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
    // From the first moment: a termination request during any step or any dialog ends the run
    // the normal way.
    TerminationRequests termination;
    TerminationResponse response(termination, notifier);

    Startup startup(programFolder, notifier);
    if (const std::optional<int> exitCode = startup.prepare(QCoreApplication::arguments().mid(1)))
        return *exitCode;
    if (response.requested()) {
        startup.abandon();
        return 0;
    }

    // The window goes before the data module: its destruction ends the run with the databases
    // still there to be closed.
    auto dataModule = std::make_unique<DataModule>(programFolder, notifier);
    // A catalogue without a column the program needs is told once, here, and left as it is:
    // every command on it would fail.
    if (const QString problem = dataModule->schemaProblem(); !problem.isEmpty()) {
        notifier.notify(UserNotifier::Icon::Error, QStringLiteral("Quindrelo"), problem);
        dataModule.reset();
        startup.abandon();
        return Startup::Failed;
    }
    if (response.requested()) {
        dataModule.reset();
        startup.abandon();
        return 0;
    }

    auto mainWindow = std::make_unique<MainWindow>(*dataModule, programFolder, notifier);
    if (!response.requested())
        mainWindow->show();
    const int exitCode = response.requested() ? 0 : QApplication::exec();
    const bool sealed = mainWindow->endRun();
    mainWindow.reset();
    dataModule.reset();
    return sealed ? exitCode : NotSealedExitCode;
}
