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

struct ShutdownResult
{
    bool sealed = false;            // every step and every seal succeeded
    bool workFolderRemoved = false; // and the work folder is gone
    // True when the run ended completely (sealed and work folder removed).
    operator bool() const { return sealed && workFolderRemoved; }
};

// The exit status of a run whose files could not be sealed at its end, so that scripts and
// session managers see that it did not end well (the data is kept in the work folder).
inline constexpr int NotSealedExitCode = 4;

ShutdownResult runShutdown(const uSettings::ProgramPaths &paths, const ShutdownSteps &steps, UserNotifier &notifier);
