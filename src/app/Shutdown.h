#pragma once

#include "app/uSettings.h"

#include <functional>

class UserNotifier;

// The end of a run, in this order: save the settings, close both databases, seal the three
// plain files back into the program folder (settings, genres and formats, series), keep the
// catalogue sealed before (when the run changed it) among the backups, remove the work folder
// with everything in it.
//
// A step that fails ends the sequence there and is reported through the notifier. Nothing is
// lost: every seal replaces its sealed file whole or not at all, and the work folder with the
// run's plain files stays, so that the next start seals them in. A work folder that cannot be
// removed completely (a file in it resists) is left with what resisted, without a message: its
// files are sealed already.
struct ShutdownSteps
{
    std::function<void()> saveSettings;
    std::function<void()> closeConnections;
};

// Returns true when the run ended completely (sealed and work folder removed).
bool runShutdown(const uSettings::ProgramPaths &paths, const ShutdownSteps &steps, UserNotifier &notifier);
