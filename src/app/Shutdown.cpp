/*
 * Ends a run: the settings-save and connection-closing steps run, when given, and then the work
 * files are sealed; only when all of these succeed is the work folder removed. Any exception at
 * all is turned into a message for the user instead of being let out.
 */
#include "app/Shutdown.h"

#include "app/CatalogueReplacement.h"
#include "app/UserNotifier.h"
#include "app/WorkFolder.h"

#include <QDir>

#include <QDateTime>

#include <exception>

namespace {

ProgramText shutdownFailedText(const uSettings::ProgramPaths &paths, const ProgramText &reason)
{
    return ProgramText("ShutdownFailed", {reason, ProgramText::path(paths.WorkFolder)});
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
        cataloguereplacement::sealWorkFiles(paths, QDateTime::currentDateTime());
    } catch (const UserError &error) {
        reason = error.text();
    } catch (const std::exception &error) {
        reason = ProgramText::verbatim(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        // This runs while the window is destroyed: nothing may escape, whatever it is.
        reason = ProgramText("UnexpectedError");
    }
    // Any failure returns both flags false and leaves the work folder in place; on success, sealed
    // is true, and workFolderRemoved is whatever removeTree reports.
    if (!reason.isEmpty()) {
        notifier.tell(UserNotifier::Icon::Error, ProgramText("ErrorCaption"), shutdownFailedText(paths, reason));
        return {};
    }
    return {true, workfolder::removeTree(paths.WorkFolder)};
}
