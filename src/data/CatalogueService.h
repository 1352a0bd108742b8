#pragma once

#include "app/CatalogueBackups.h"
#include "app/CatalogueReplacement.h"
#include "app/PasswordSeal.h"
#include "app/UserError.h"
#include "data/CatalogueExport.h"
#include "data/CatalogueImport.h"
#include "data/GenreRewrite.h"
#include "data/SeriesLinks.h"
#include "data/access/AccessImport.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DataModule;
class QSqlDatabase;

// The one owner of every change to the catalogue as a whole: imports (a CSV or JSON file, an
// earlier installation's Access catalogue), exports, the restore of a backup and the rewrite of
// the stored genre names. Single series are edited through the datasets; everything else comes
// here, from the window and from the command line alike, so both get the same checks.
//
// Each operation either completes or leaves every file as it was, and throws UserError (a named
// text) when it cannot be done.
//
// Over the running program (the data module's work files), a change lands in the work files at
// once; a series being edited is saved first, the datasets that an operation changed are read
// again afterwards and catalogueChanged tells the views. The sealed files are replaced at the end
// of the run, keeping the pair as it was among the backups.
//
// Over a program folder's sealed catalogue (the command line), an operation unseals the pair
// into a private scratch folder, works there and, when it changed something, puts the new pair
// in place as one unit with the replaced pair kept among the backups (CatalogueReplacement.h).
// It refuses to change a folder while the program runs on it or while a run that never ended
// left its work files there.
class CatalogueService : public QObject
{
    Q_OBJECT

public:
    enum class Change { Series = 0x1, Vocabularies = 0x2 };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    // Over the running program.
    explicit CatalogueService(DataModule &data, QObject *parent = nullptr);
    // Over the sealed catalogue of programFolder. Throws UserError when the folder does not
    // exist; operations that need a catalogue throw when it holds none.
    explicit CatalogueService(const QString &programFolder, QObject *parent = nullptr);
    ~CatalogueService() override;

    // Adds the series of a CSV or JSON file (Options::format); pictures and synopses beside it
    // (<PK>.bmp, <PK>.rtf) come along. Throws CatalogueImport::FileProblem for a file that
    // cannot be read as a whole.
    CatalogueImport::Report importFile(const QString &file, CatalogueImport::Options options);

    // Refuses (UserError) a target that is or leads to a file of the program folder: asked
    // before anything else about an export.
    void checkExportTarget(const QString &target) const;
    // The files an export to target would write that exist already (the target and the files
    // beside it): the question to ask before exporting with Options::overwrite.
    QStringList exportWouldReplace(const QString &target, const CatalogueExport::Options &options);
    // Writes every series to target. Refuses a target inside the program folder (the catalogue
    // itself, whatever name leads to it) and, without Options::overwrite, any existing file.
    // Returns the number of series written.
    int exportTo(const QString &target, CatalogueExport::Options options);

    // Reads the catalogue without changing it: over the running program its work files, over a
    // program folder its sealed pair (unsealed into a private scratch folder, even while the
    // program runs there). Throws UserError when there is no catalogue to read.
    void read(const std::function<void(const QSqlDatabase &series, const QSqlDatabase &forgen)> &reader);

    // What importInstallation brought over.
    struct InstallationImport
    {
        AccessImport::Report report;
        QStringList takenAsIs; // sources of this version already, taken unchanged
        bool settingsTaken = false;
    };
    // The program folder's catalogue is not empty and replacing it was not asked for.
    class CatalogueNotEmpty : public UserError
    {
        using UserError::UserError;
    };
    // Brings the catalogue of an earlier installation (sealed with either key, or plain .mdb
    // files) into the program folder, creating it when needed; its settings too when the program
    // folder has none. A catalogue that holds series is replaced only with replaceNonEmpty.
    // Program folders only.
    InstallationImport importInstallation(const QString &oldFolder, bool replaceNonEmpty);

    // Puts new plain catalogue databases in place of the program folder's sealed pair (an empty
    // path leaves that file as it is), under the checks of every change and keeping the pair it
    // replaces: how a tool that writes a whole new catalogue (a demo) puts it in place. The
    // program folder must exist; a catalogue that holds series is replaced only with
    // replaceNonEmpty (CatalogueNotEmpty otherwise). Program folders only.
    void putInPlace(const QString &forgenPlain, const QString &seriesPlain, bool replaceNonEmpty);

    // One series as stored, with what filling it from a show database needs to know.
    struct SeriesSnapshot
    {
        QHash<QString, QVariant> values;        // every column of serie, NULL as a null QVariant
        int genreLanguage = 1;                  // the language of the stored genre names (1..6)
        std::optional<SeriesLinks::Link> link;  // the show it was filled from, if any
    };
    // Throws UserError when the catalogue has no series pk.
    SeriesSnapshot series(qint64 pk);
    // Writes the given columns of series pk and its link to a show database, in one transaction:
    // over the running program a series being edited is saved first; over a program folder the
    // replaced catalogue is kept among the backups. Throws UserError (nothing written).
    void fillSeries(qint64 pk, const QHash<QString, QVariant> &values, const SeriesLinks::Link &link);

    // The outcome of a check for news: the checks kept with the links of the series checked and,
    // for the series the user accepted, their seasons and episodes brought up to date (PK ->
    // {seasons, episodes}); the rest stay as they are. One transaction; over a program folder the
    // replaced catalogue is kept among the backups. Throws UserError (nothing written).
    void recordWhatsNew(const QHash<qint64, SeriesLinks::Check> &checks, const QHash<qint64, std::pair<int, int>> &accepted);

    // The kept catalogues, newest first. The folder must hold a catalogue.
    QList<backups::Backup> backups() const;
    // Puts a backup back as the catalogue after checking that both its files are whole catalogue
    // databases; the catalogue it replaces becomes a backup. Program folders only.
    void restore(const QString &backupName);

    // Whether the sealed catalogue is protected by a password.
    bool isProtected() const;
    // Sets, changes or removes the catalogue's password: both sealed files are sealed again at
    // once under a key derived from next (none: the seal every installation opens) and replaced
    // as one unit, the pair as it was kept among the backups. current must open the present seal
    // when it has a password (PasswordWrong otherwise, nothing changed). Over the running
    // program the work files stay as they are; the end of the run seals them under the new key.
    // Returns the name of the backup kept. hooks: as for cataloguereplacement::replace.
    QString changePassword(const passwordseal::Password *current, const passwordseal::Password *next,
                           const cataloguereplacement::Hooks &hooks = {});

    // Rewrites the stored genre names from one language into another (both files, one
    // transaction). Running program only.
    GenreRewrite::Outcome rewriteGenres(int fromLanguage, int toLanguage);
    // At start: the stored names brought into `language` (see GenreRewrite::bringToLanguage).
    std::optional<int> bringGenresToLanguage(int language);

    // The backup kept by the last operation that replaced the sealed catalogue; empty when
    // none did (or there was no sealed catalogue to keep).
    QString lastBackup() const { return m_lastBackup; }

signals:
    // After an operation changed the catalogue: the datasets have read it again.
    void catalogueChanged(CatalogueService::Changes changes);

private:
    class FolderSession;

    void saveEditedSeries();
    void changed(Changes changes);
    void requireProgramFolder() const;

    DataModule *m_data = nullptr;
    QString m_programFolder;
    QString m_lastBackup;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CatalogueService::Changes)
