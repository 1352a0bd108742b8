#pragma once

#include "app/ProgramText.h"
#include "app/uSettings.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CatalogueConversion;
class UserNotifier;
namespace platform {
class FolderLock;
}

// The steps of a start before any window exists: wait for the process named by the pid switch,
// make sure no other run uses the program folder, prepare the work folder, keep what an
// unfinished run left there, and unseal the settings and the two catalogue databases into it.
//
// The object holds the program folder for its run: it must live until the run's shutdown has
// ended, and a second start on the same folder meanwhile ends at once.
class Startup
{
public:
    Startup(const QString &programFolder, UserNotifier &notifier);
    ~Startup();

    // Runs the steps. Returns an exit code when the start must end here, nothing when the data
    // module and the main window may be created.
    std::optional<int> prepare(const QStringList &arguments);

    const uSettings::ProgramPaths &paths() const { return m_paths; }

    // What to do with the Access catalogue of an earlier installation; not owned. Without one,
    // such a catalogue ends the start with a message and stays as it is.
    void setCatalogueConversion(CatalogueConversion *conversion) { m_conversion = conversion; }
    // Runs once the program folder is held, before anything in it is read: the place where an
    // interrupted update is completed or rolled back.
    void setFolderRecovery(std::function<void()> recovery) { m_folderRecovery = std::move(recovery); }
    // Ends a start that goes no further (refused, or asked to terminate before the run began):
    // removes the plain files this start unsealed and those an unfinished run left that equal
    // their sealed files, then the work folder when nothing else is in it. The sealed files are
    // not touched. prepare() does this itself when it ends the start.
    void abandon();

    static const QString SettingsMissingText;
    static const QString ForgenMissingText;
    static const QString SeriesMissingText;

    // A message that ends the start: the reason, then that the program will close.
    static ProgramText closing(const ProgramText &reason);

    // Exit codes of a start that ends early.
    enum ExitCode { EndedOnRequest = 0, Failed = 1, BadPidSwitch = 2, AlreadyRunning = 3 };

private:
    bool holdProgramFolder();
    void unsealSettings();
    std::optional<int> runSteps(const QStringList &arguments);
    std::optional<int> unsealDatabase(uSettings::PairId id);
    int fail(const QString &text);
    // Tells the reason and that the program will close, in the user's language.
    int fail(const ProgramText &reason);
    std::optional<int> convertAccessCatalogue();
    void convertAccessDatabases(QStringList &keptOriginals);
    void discardAccessWork();

    uSettings::ProgramPaths m_paths;
    UserNotifier &m_notifier;
    std::unique_ptr<platform::FolderLock> m_lock;
    QList<uSettings::PairId> m_keptWorkFiles;
    CatalogueConversion *m_conversion = nullptr;
    QList<uSettings::PairId> m_accessPairs; // unsealed databases that are Access files
    std::function<void()> m_folderRecovery;
    QList<uSettings::PairId> m_unsealed;
    bool m_workFolderPrepared = false;
};
