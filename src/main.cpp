// Quindrelo: a catalogue of television series.

#include "app/ProgramLocation.h"
#include "app/SettingsFile.h"
#include "app/Shutdown.h"
#include "app/Startup.h"
#include "app/Version.h"
#include "data/DataModule.h"
#include "lang/LanguageTables.h"
#include "platform/TerminationRequests.h"
#include "ui/AccessCatalogueConversion.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"
#include "ui/PasswordDialogs.h"
#include "ui/MessageBoxNotifier.h"
#include "ui/TerminationResponse.h"
#include "update/FileReplacement.h"
#include "update/UpdateLog.h"
#include "update/WebUpdate.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Ends a run asked to terminate before its window: what an unfinished run left and could not seal
// at the start is sealed now, as the end of any run would, and the exit status says whether it
// could be.
int endBeforeTheWindow(Startup &startup, UserNotifier &notifier)
{
    startup.abandon();
    if (!QFileInfo::exists(startup.paths().WorkFolder))
        return 0;
    return runShutdown(startup.paths(), {}, notifier).sealed ? 0 : NotSealedExitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before any window system is needed.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Quindrelo %s\n", ProgramVersion::Text);
        return 0;
    }
    // The program's own messages, in six languages.
    ProgramText::setTexts(&LanguageTables::programMessage);
    // The notifier outlives the application object, which reports through it to the end.
    MessageBoxNotifier notifier;
    Application application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quindrelo"));
    // No display name: the desktop would add " — Quindrelo" to every dialog's title, cutting the
    // titles of small boxes; the windows carry the program's name where they should.
    QApplication::setApplicationVersion(QLatin1String(ProgramVersion::Text));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.quindrelo.Quindrelo"));

    application.setNotifier(&notifier);
    // From the first moment: a termination request during any step or any dialog ends the run
    // the normal way.
    TerminationRequests termination;
    TerminationResponse response(termination, notifier);

    const ProgramLocation location = ProgramLocation::forExecutable(QCoreApplication::applicationDirPath());
    if (const std::optional<ProgramText> problem = location.prepare()) {
        ProgramText::setLanguage(savedLanguage(uSettings::ProgramPaths::forFolder(location.dataFolder)));
        notifier.tell(UserNotifier::Icon::Error, ProgramText("ErrorCaption"),
                      Startup::closing(*problem));
        return Startup::Failed;
    }
    const QString programFolder = location.dataFolder;
    // A protected catalogue asks for its password in the language the user reads.
    cataloguekeys::setPrompt(PasswordDialog::prompt([] { return ProgramText::language(); }));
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
    if (response.requested())
        return endBeforeTheWindow(startup, notifier);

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
        return endBeforeTheWindow(startup, notifier);
    }

    auto mainWindow = std::make_unique<MainWindow>(*dataModule, programFolder, notifier);
    if (!response.requested())
        mainWindow->show();
    const int exitCode = response.requested() ? 0 : QApplication::exec();
    const bool sealed = mainWindow->endRun();
    mainWindow.reset();
    dataModule.reset();
    cataloguekeys::forgetAll();
    return sealed ? exitCode : NotSealedExitCode;
}
