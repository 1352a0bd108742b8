#include "app/Shutdown.h"

#include "app/UserNotifier.h"
#include "app/WorkFolder.h"

#include <QDir>

#include <exception>

namespace {

QString shutdownFailedText(const uSettings::ProgramPaths &paths, const QString &reason)
{
    return reason
           + QStringLiteral("\r\rThe changes of this run have not been lost: they stay in the work folder '%1', "
                            "and the program seals them in the next time it starts.")
                 .arg(QDir::toNativeSeparators(paths.WorkFolder));
}

} // namespace

ShutdownResult runShutdown(const uSettings::ProgramPaths &paths, const ShutdownSteps &steps, UserNotifier &notifier)
{
    QString reason;
    try {
        if (steps.saveSettings)
            steps.saveSettings();
        if (steps.closeConnections)
            steps.closeConnections();
        uSettings::sealWorkFiles(paths);
    } catch (const UserError &error) {
        reason = error.message();
    } catch (const std::exception &error) {
        reason = QString::fromLocal8Bit(error.what());
    } catch (...) {
        // This runs while the window is destroyed: nothing may escape, whatever it is.
        reason = QStringLiteral("An unexpected error occurred.");
    }
    if (!reason.isEmpty()) {
        notifier.notify(UserNotifier::Icon::Error, QStringLiteral("Error"), shutdownFailedText(paths, reason));
        return {};
    }
    return {true, workfolder::removeTree(paths.WorkFolder)};
}
