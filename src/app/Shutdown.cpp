#include "app/Shutdown.h"

#include "app/CatalogueBackups.h"
#include "app/UserNotifier.h"
#include "app/WorkFolder.h"

#include <QDir>

#include <QDateTime>

#include <exception>
#include <memory>

namespace {

ProgramText shutdownFailedText(const uSettings::ProgramPaths &paths, const ProgramText &reason)
{
    return ProgramText("ShutdownFailed", {reason, ProgramText::path(paths.WorkFolder)});
}

// The sealed catalogue as it was before this run, set aside before the seal replaces it. A backup
// that cannot be made never stands in the way of sealing the run's changes.
std::unique_ptr<backups::PendingBackup> setAsideForBackup(const uSettings::ProgramPaths &paths)
{
    try {
        return std::make_unique<backups::PendingBackup>(paths);
    } catch (const UserError &error) {
        qWarning("No backup of the previous catalogue: %s", qPrintable(error.message()));
    }
    return nullptr;
}

void keepBackup(backups::PendingBackup *pending)
{
    if (!pending)
        return;
    try {
        pending->keep(QDateTime::currentDateTime());
    } catch (const UserError &error) {
        qWarning("No backup of the previous catalogue: %s", qPrintable(error.message()));
    }
}

} // namespace

ShutdownResult runShutdown(const uSettings::ProgramPaths &paths, const ShutdownSteps &steps, UserNotifier &notifier)
{
    ProgramText reason;
    try {
        if (steps.saveSettings)
            steps.saveSettings();
        if (steps.closeConnections)
            steps.closeConnections();
        const std::unique_ptr<backups::PendingBackup> previous = setAsideForBackup(paths);
        uSettings::sealWorkFiles(paths);
        keepBackup(previous.get());
    } catch (const UserError &error) {
        reason = error.text();
    } catch (const std::exception &error) {
        reason = ProgramText::verbatim(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        // This runs while the window is destroyed: nothing may escape, whatever it is.
        reason = ProgramText("UnexpectedError");
    }
    if (!reason.isEmpty()) {
        notifier.tell(UserNotifier::Icon::Error, ProgramText("ErrorCaption"), shutdownFailedText(paths, reason));
        return {};
    }
    return {true, workfolder::removeTree(paths.WorkFolder)};
}
