#pragma once

#include "uSettings.h"

#include <QStringList>

#include <optional>

class UserNotifier;

// The steps of a start before any window exists: wait for the process named by the pid switch,
// prepare the work folder and unseal the settings and the two catalogue databases into it.
class Startup
{
public:
    Startup(const QString &programFolder, UserNotifier &notifier);

    // Runs the steps. Returns an exit code when the start must end here, nothing when the data
    // module and the main window may be created.
    std::optional<int> prepare(const QStringList &arguments);

    const uSettings::ProgramPaths &paths() const { return m_paths; }

    static const QString SettingsMissingText;
    static const QString ForgenMissingText;
    static const QString SeriesMissingText;

private:
    void unsealSettings();
    std::optional<int> unsealDatabase(uSettings::PairId id);
    int fail(const QString &text);

    uSettings::ProgramPaths m_paths;
    UserNotifier &m_notifier;
};
