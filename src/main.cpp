// Quindrelo: a catalogue of television series.

#include "app/ProgramLocation.h"
#include "app/Startup.h"
#include "app/Version.h"
#include "data/DataModule.h"
#include "platform/TerminationRequests.h"
#include "ui/AccessCatalogueConversion.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxNotifier.h"
#include "update/FileReplacement.h"
#include "update/UpdateLog.h"
#include "update/WebUpdate.h"

#include <QDir>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    // Answered before any window system is needed.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Quindrelo %s\n", ProgramVersion::Text);
        return 0;
    }
    // The notifier outlives the application object, which reports through it to the end.
    MessageBoxNotifier notifier;
    Application application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quindrelo"));
    // No display name: the desktop would add " — Quindrelo" to every dialog's title, cutting the
    // titles of small boxes; the windows carry the program's name where they should.
    QApplication::setApplicationVersion(QLatin1String(ProgramVersion::Text));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.quindrelo.Quindrelo"));

    application.setNotifier(&notifier);
    const ProgramLocation location = ProgramLocation::forExecutable(QCoreApplication::applicationDirPath());
    if (const std::optional<QString> problem = location.prepare()) {
        notifier.notify(UserNotifier::Icon::Error, QStringLiteral("Error"),
                        *problem + QStringLiteral("\rThis program will close."));
        return Startup::Failed;
    }
    const QString programFolder = location.dataFolder;
    Startup startup(programFolder, notifier);
    AccessCatalogueConversion conversion;
    startup.setCatalogueConversion(&conversion);
    // An updater that was stopped half-way leaves the previous program files to put back.
    startup.setFolderRecovery([&programFolder] {
        update::recoverUnfinishedUpdate(
            programFolder, update::UpdateLog(QDir(programFolder).filePath(update::WebUpdate().LogFileName)));
    });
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
