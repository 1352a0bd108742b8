#pragma once

#include "uSettings.h"

#include <functional>

class UserNotifier;

// The end of a run, in this order: save the settings, close both databases, seal the three
// plain files back into the program folder, remove the work folder. A step that fails is
// reported through the notifier and ends the sequence; whatever is still in the work folder is
// recovered by the next start.
struct ShutdownSteps
{
    std::function<void()> saveSettings;
    std::function<void()> closeConnections;
};

// Returns true when the run ended completely (sealed and work folder removed).
bool runShutdown(const uSettings::ProgramPaths &paths, const ShutdownSteps &steps, UserNotifier &notifier);
