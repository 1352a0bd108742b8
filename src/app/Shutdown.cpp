#include "Shutdown.h"

#include "UserNotifier.h"
#include "WorkFolder.h"

bool runShutdown(const uSettings::ProgramPaths &paths, const ShutdownSteps &steps, UserNotifier &notifier)
{
    try {
        if (steps.saveSettings)
            steps.saveSettings();
        if (steps.closeConnections)
            steps.closeConnections();
        uSettings::sealWorkFiles(paths);
    } catch (const UserError &error) {
        // The plain files stay in the work folder, where the next start finds them.
        notifier.notify(UserNotifier::Icon::Error, QStringLiteral("Quindrelo"), error.message());
        return false;
    }
    return workfolder::removeTree(paths.WorkFolder);
}
