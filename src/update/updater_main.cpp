// quindrelo-updater: replaces the program's files with those of a verified staging folder and
// starts the program again.
//
//   quindrelo-updater --program-folder DIR --staging DIR [--pid N] [--no-restart]
//
// It waits for the process N (the program, which seals the catalogue as it ends), takes the
// program folder's lock, puts the new files in place all or nothing, and starts the program
// with "-pid <its own process>", so that the program waits until the updater has let go.

#include "update/TrustedSettings.h"
#include "update/FileReplacement.h"
#include "update/ProgramFiles.h"
#include "update/UpdateError.h"
#include "update/UpdateLog.h"
#include "update/WebUpdate.h"

#include "app/ErrorBoundary.h"
#include "lang/LanguageTables.h"
#include "platform/FolderLock.h"
#include "platform/ProcessWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

constexpr int LockAttempts = 100; // a tenth of a second apart

std::unique_ptr<platform::FolderLock> holdFolder(const QString &folder)
{
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        auto lock = std::make_unique<platform::FolderLock>(folder);
        if (lock->state() != platform::FolderLock::State::Taken)
            return lock;
        lock.reset();
        QThread::msleep(100);
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The log and the standard error are read by whoever looks after the machine: in English.
    ProgramText::setTexts(&LanguageTables::programMessage);
    ProgramText::setLanguage(ProgramText::English);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QString programFolder, staging;
    qint64 pid = 0;
    bool restart = true;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--program-folder") && i + 1 < arguments.size())
            programFolder = arguments.at(++i);
        else if (argument == QLatin1String("--staging") && i + 1 < arguments.size())
            staging = arguments.at(++i);
        else if (argument == QLatin1String("--pid") && i + 1 < arguments.size())
            pid = arguments.at(++i).toLongLong();
        else if (argument == QLatin1String("--no-restart"))
            restart = false;
        else {
            std::fprintf(stderr, "quindrelo-updater: unknown argument '%s'\n", qPrintable(argument));
            return 2;
        }
    }
    if (programFolder.isEmpty() || staging.isEmpty()) {
        std::fprintf(stderr, "usage: quindrelo-updater --program-folder DIR --staging DIR [--pid N] [--no-restart]\n");
        return 2;
    }

    if (pid > 0)
        platform::waitForProcessExit(pid);
    const update::UpdateLog log(QDir(programFolder).filePath(update::WebUpdate().LogFileName));
    int exitCode = 0;
    {
        const std::unique_ptr<platform::FolderLock> lock = holdFolder(programFolder);
        if (!lock) {
            log.write(QStringLiteral("Updater: the program folder stays in use; nothing replaced"));
            std::fprintf(stderr, "quindrelo-updater: the program folder stays in use; nothing replaced\n");
            return 1;
        }
        try {
            update::recoverUnfinishedUpdate(programFolder, log);
            update::replaceProgramFiles(programFolder, staging, update::trustedPublicKey(), log);
        } catch (const update::UpdateError &error) {
            // The replacement has logged it.
            std::fprintf(stderr, "quindrelo-updater: %s\n", qPrintable(error.message()));
            exitCode = 1;
        } catch (...) {
            // Anything else must not end the updater before the program is started again.
            const QString reason = ErrorBoundary::currentErrorText();
            log.write(QStringLiteral("Updater: %1").arg(reason));
            std::fprintf(stderr, "quindrelo-updater: %s\n", qPrintable(reason));
            exitCode = 1;
        }
    }
    // The program starts again whether the update went in or was rolled back.
    if (restart) {
        const QString executable = QDir(programFolder).filePath(update::ProgramExecutableName);
        if (!QProcess::startDetached(executable,
                                     {QStringLiteral("-pid"), QString::number(QCoreApplication::applicationPid())},
                                     programFolder)) {
            log.write(QStringLiteral("Updater: cannot start %1").arg(executable));
            exitCode = 1;
        }
    }
    return exitCode;
}
