/*
 * Runs catalogue operations (import, export, reading, filling a series, restoring a backup,
 * changing the password, taking over an old installation) in one of two modes: against the running
 * program's open connections held by a DataModule, or, when built with only a program folder,
 * against a FolderSession that unseals the sealed pair into a temporary scratch folder. In folder
 * mode requireProgramFolder is checked before a session is made, and writes reach the folder only
 * through FolderSession::commit or cataloguereplacement::replace, whose returned backup name is
 * kept in m_lastBackup. In DataModule mode a series under edit is saved first. After a change,
 * changed() refreshes the affected open datasets and emits catalogueChanged.
 */
#include "data/CatalogueService.h"

#include "app/CatalogueKeys.h"
#include "app/CatalogueReplacement.h"
#include "app/DurableFile.h"
#include "app/uSettings.h"
#include "data/CatalogueSchema.h"
#include "data/DataModule.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/GenreVocabulary.h"
#include "platform/FileAccess.h"
#include "platform/FolderLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace uSettings;

namespace {

const PairId CataloguePair[] = {PairId::Forgen, PairId::Series};

// The name a pair's unsealed database has, both in the scratch folder and as a plain file in an
// old installation folder.
QString plainName(PairId id)
{
    return id == PairId::Forgen ? QStringLiteral("forgen.mdb") : QStringLiteral("series.mdb");
}

QStringList tablesOf(PairId id)
{
    return id == PairId::Forgen ? CatalogueSchema::forgenTables() : CatalogueSchema::seriesTables();
}

// Only the first 100 bytes are read and handed to recognisePlain. A path that cannot be opened as
// a regular file throws instead of being classified.
PlainKind kindOf(const QString &path)
{
    QFile file(path);
    if (const QString reason = platform::openRegularFile(file); !reason.isEmpty())
        throw UserError(ProgramText("FileNotRead", {ProgramText::path(path), ProgramText::verbatim(reason)}));
    return recognisePlain(file.read(100));
}

// A connection name that no other connection of this process has.
QString connectionName(const char *purpose)
{
    // One counter serves every purpose, so the names never repeat within the process: for example
    // "forgen" then "series" give "catalogue-service:forgen:1" and "catalogue-service:series:2".
    static int counter = 0;
    return QStringLiteral("catalogue-service:%1:%2").arg(QLatin1String(purpose)).arg(++counter);
}

// Whether a plain database is a whole catalogue database of this version with the tables of its
// pair; the problem as a text otherwise.
ProgramText catalogueProblem(const QString &plain, PairId id)
{
    // An Access or unrecognised file is rejected here without being opened as SQLite.
    if (kindOf(plain) != PlainKind::SQLite)
        return ProgramText("NotACatalogueDatabase");
    DatabaseConnection connection(connectionName("check"));
    try {
        // An open failure becomes the returned problem rather than an exception, so the caller can
        // wrap it in its own message.
        connection.open(plain);
    } catch (const UserError &error) {
        return error.text();
    }
    bool whole = false;
    {
        // quick_check yields the single row "ok" when it finds nothing wrong. A failed exec, an
        // empty result or any other first row counts as damaged. The block ends the query before
        // the connection is used further.
        QSqlQuery check(connection.database());
        whole = check.exec(QStringLiteral("PRAGMA quick_check")) && check.next() && check.value(0).toString() == QLatin1String("ok");
    }
    if (!whole)
        return ProgramText("CatalogueDamaged");
    // Columns are only checked on a file that passed the integrity check.
    const QStringList missing = CatalogueSchema::missingColumns(connection.database(), tablesOf(id));
    connection.close();
    if (!missing.isEmpty())
        return ProgramText("CatalogueLacks", {ProgramText::verbatim(missing.join(QStringLiteral(", ")))});
    return {};
}

} // namespace

// The sealed pair of a program folder, unsealed into a private scratch folder for as long as the
// session lives. A writing session holds the folder's lock, so that no run seals its own
// catalogue over the new one, and refuses a folder where a run that never ended left its work.
class CatalogueService::FolderSession
{
public:
    enum class Mode { Read, Write };

    // m_paths and m_scratch are built before the body runs. In Write mode the lock comes first,
    // then recovery, then the leftover check. The scratch folder's validity is checked last, in
    // both modes. Read mode takes no lock and runs no recovery.
    FolderSession(const QString &programFolder, Mode mode)
        : m_paths(ProgramPaths::forFolder(programFolder))
    {
        if (mode == Mode::Write) {
            m_lock = std::make_unique<platform::FolderLock>(m_paths.ProgramPath);
            // Taken means another holder has the lock; the session refuses rather than waiting.
            if (m_lock->state() == platform::FolderLock::State::Taken)
                throw UserError(ProgramText("CatalogueInUse", {ProgramText::path(m_paths.ProgramPath)}));
            // Runs only while the lock is held. Any plain file of the pair still in the work
            // folder after it makes the session refuse.
            cataloguereplacement::recoverUnfinished(m_paths);
            for (const PairId id : CataloguePair) {
                if (QFileInfo::exists(pair(m_paths, id).plain))
                    throw UserError(ProgramText("UnfinishedRunLeft", {ProgramText::path(m_paths.WorkFolder)}));
            }
        }
        if (!m_scratch.isValid())
            throw UserError(ProgramText("ScratchNotMade", {ProgramText::path(QDir::tempPath())}));
    }

    const ProgramPaths &paths() const { return m_paths; }

    // Whether the sealed catalogue holds series (an Access catalogue still waiting for its
    // conversion counts as holding them); false when there is none.
    bool holdsSeries() const
    {
        // No sealed series file means no catalogue, so nothing is unsealed.
        if (!QFileInfo::exists(m_paths.SeriesDllPath))
            return false;
        const QString plain = scratchFile(QStringLiteral("current-series.mdb"));
        unsealRecognised(m_paths.SeriesDllPath, plain, SeriesPassPhrase, true);
        // The count stays -1 when the unsealed file is not SQLite (an Access catalogue) or the
        // query fails, and -1 != 0 yields true. Only a readable serie table with zero rows yields
        // false.
        qint64 count = -1;
        if (kindOf(plain) == PlainKind::SQLite) {
            // This connection is scoped to the if block, so it is gone before the scratch copy is
            // removed below.
            DatabaseConnection current(connectionName("current"));
            current.open(plain);
            QSqlQuery query(current.database());
            if (query.exec(QStringLiteral("SELECT count(*) FROM serie")) && query.next())
                count = query.value(0).toLongLong();
        }
        QFile::remove(plain);
        return count != 0;
    }

    QString scratchFile(const QString &name) const { return QDir(m_scratch.path()).filePath(name); }

    // Unseals the catalogue and connects to both files.
    void open()
    {
        // Each file is unsealed into the scratch folder under its plain name and connected there.
        // All later writes go to these copies, and the program folder is untouched until commit or
        // replace.
        const std::pair<DatabaseConnection *, PairId> files[] = {{&forgen, PairId::Forgen}, {&series, PairId::Series}};
        for (const auto &[connection, id] : files) {
            const SealedPair sealed = pair(m_paths, id);
            const QString plain = scratchFile(plainName(id));
            unsealRecognised(sealed.sealed, plain, sealed.passPhrase, true);
            connection->open(plain);
        }
    }

    // Puts the changed files of the pair in place as one unit, the replaced pair kept. Returns the
    // backup's name.
    QString commit(Changes changes)
    {
        // Only the files named in changes are handed on, so an unchanged file is not rewritten.
        // Both connections are closed before replace either way.
        QList<cataloguereplacement::NewFile> files;
        if (changes.testFlag(Change::Vocabularies))
            files << cataloguereplacement::NewFile{PairId::Forgen, forgen.path(), false};
        if (changes.testFlag(Change::Series))
            files << cataloguereplacement::NewFile{PairId::Series, series.path(), false};
        // Closed before replace so that the scratch files are complete on disk when they are
        // taken.
        forgen.close();
        series.close();
        return cataloguereplacement::replace(m_paths, files, QDateTime::currentDateTime());
    }

private:
    ProgramPaths m_paths;
    std::unique_ptr<platform::FolderLock> m_lock;
    QTemporaryDir m_scratch; // made before the connections, removed after them

public:
    // Public so that callers pass these databases straight to import, export and write helpers;
    // they are usable only after open().
    DatabaseConnection forgen{connectionName("forgen")};
    DatabaseConnection series{connectionName("series")};
};

// DataModule mode: operations use the module's open connections, and the program folder is taken
// from it.
CatalogueService::CatalogueService(DataModule &data, QObject *parent)
    : QObject(parent)
    , m_data(&data)
    , m_programFolder(data.programFolder())
{
}

// Folder mode: m_data stays null, and each operation opens its own FolderSession.
CatalogueService::CatalogueService(const QString &programFolder, QObject *parent)
    : QObject(parent)
    , m_programFolder(programFolder)
{
}

CatalogueService::~CatalogueService() = default;

// Folder mode only, as asserted. Both sealed files must be regular files. The message names the
// first missing one, forgen.mdb's sealed file before series.mdb's.
void CatalogueService::requireProgramFolder() const
{
    Q_ASSERT(!m_data);
    if (!QFileInfo(m_programFolder).isDir())
        throw UserError(ProgramText("ProgramFolderNotFound", {ProgramText::path(m_programFolder)}));
    const ProgramPaths paths = ProgramPaths::forFolder(m_programFolder);
    for (const PairId id : CataloguePair) {
        if (!QFileInfo(pair(paths, id).sealed).isFile())
            throw UserError(ProgramText("NoCatalogueInFolder", {ProgramText::path(m_programFolder),
                                                                ProgramText::verbatim(QFileInfo(pair(paths, id).sealed).fileName())}));
    }
}

// Leaves the series dataset out of edit state either way: a modified row is posted and an
// untouched one cancelled. The work that follows therefore sees what the user sees, and the
// dataset is not left holding a pending edit.
void CatalogueService::saveEditedSeries()
{
    Dataset *series = m_data->qrySeries;
    if (!series->isEditing())
        return;
    if (series->Modified())
        series->Post();
    else
        series->Cancel();
}

// Only datasets that are open are refreshed. In folder mode there are none, and only the signal is
// emitted.
void CatalogueService::changed(Changes changes)
{
    if (m_data) {
        QList<Dataset *> datasets;
        if (changes.testFlag(Change::Vocabularies))
            datasets << m_data->tblGeneros << m_data->tblFormatos;
        if (changes.testFlag(Change::Series))
            datasets << m_data->qrySeries;
        for (Dataset *dataset : std::as_const(datasets)) {
            if (dataset->Active())
                dataset->Refresh();
        }
    }
    emit catalogueChanged(changes);
}

CatalogueImport::Report CatalogueService::importFile(const QString &file, CatalogueImport::Options options)
{
    QFile source(file);
    if (const QString reason = platform::openRegularFile(source); !reason.isEmpty())
        throw UserError(ProgramText("FileNotOpened", {ProgramText::path(file), ProgramText::verbatim(reason)}));
    // The file is read whole and closed before the catalogue is touched, so an unreadable file
    // leaves the catalogue as it was.
    const QByteArray data = source.readAll();
    source.close();
    // Pictures and synopses that an export wrote beside the file come back with their series.
    if (options.besideFolder.isEmpty())
        options.besideFolder = QFileInfo(file).absolutePath();

    CatalogueImport::Report report;
    if (m_data) {
        saveEditedSeries();
        // In DataModule mode the import writes straight into the open databases, and no backup
        // name is produced.
        report = CatalogueImport::import(m_data->FDConnectionSeries->database(), m_data->FDConnectionFG->database(), data, options);
    } else {
        requireProgramFolder();
        FolderSession session(m_programFolder, FolderSession::Mode::Write);
        session.open();
        report = CatalogueImport::import(session.series.database(), session.forgen.database(), data, options);
        // A report that wrote nothing commits nothing, and the scratch copies go with the
        // session's temporary folder. Only series.mdb is put back into the folder.
        if (report.written)
            m_lastBackup = session.commit(Change::Series);
    }
    if (report.written)
        changed(Change::Series);
    return report;
}

// The checks run in this order: protected target, existing parent folder, not a folder, then
// regular target. None of them writes anything.
void CatalogueService::checkExportTarget(const QString &target) const
{
    CatalogueExport::refuseProtectedTarget(target, m_programFolder);
    // A device or a FIFO under the name would be replaced by a regular file. (A link that leads
    // outside the program folder is the user's own choice of file.)
    const QFileInfo info(target);
    // Said before any file is written: the pictures and synopses go beside the target first.
    if (!info.dir().exists())
        throw UserError(ProgramText("FolderNotFound", {ProgramText::path(info.dir().path())}));
    if (info.isDir())
        throw UserError(durable::cannotWrite(target, ProgramText("TargetIsFolder")));
    // The irregular-target problem is raised only for names that are not links.
    if (const ProgramText problem = durable::irregularTarget(target); !problem.isEmpty() && !info.isSymLink())
        throw UserError(durable::cannotWrite(target, problem));
}

QStringList CatalogueService::exportWouldReplace(const QString &target, const CatalogueExport::Options &options)
{
    // In folder mode the folder is checked before the target, so a missing catalogue is reported
    // first.
    if (!m_data)
        requireProgramFolder();
    // Refused before anyone is asked whether to replace it.
    checkExportTarget(target);
    if (m_data) {
        saveEditedSeries();
        return CatalogueExport::existingFiles(target, m_data->FDConnectionSeries->database(), options);
    }
    // A Read session takes no lock and does not refuse a folder with leftover work. Nothing is
    // written back.
    FolderSession session(m_programFolder, FolderSession::Mode::Read);
    session.open();
    return CatalogueExport::existingFiles(target, session.series.database(), options);
}

int CatalogueService::exportTo(const QString &target, CatalogueExport::Options options)
{
    if (!m_data)
        requireProgramFolder();
    // Whatever the caller asked, the catalogue's own files are never an export's target.
    checkExportTarget(target);
    // Overwritten whatever the caller set, so the export always knows the real program folder.
    options.programFolder = m_programFolder;
    if (m_data) {
        saveEditedSeries();
        return CatalogueExport::write(m_data->FDConnectionSeries->database(), m_data->FDConnectionFG->database(), target, options);
    }
    FolderSession session(m_programFolder, FolderSession::Mode::Read);
    session.open();
    return CatalogueExport::write(session.series.database(), session.forgen.database(), target, options);
}

void CatalogueService::read(const std::function<void(const QSqlDatabase &series, const QSqlDatabase &forgen)> &reader)
{
    if (m_data) {
        // The databases handed to reader are valid only during the call. In folder mode they are
        // scratch copies whose changes are dropped with the session.
        reader(m_data->FDConnectionSeries->database(), m_data->FDConnectionFG->database());
        return;
    }
    requireProgramFolder();
    FolderSession session(m_programFolder, FolderSession::Mode::Read);
    session.open();
    reader(session.series.database(), session.forgen.database());
}

CatalogueService::InstallationImport CatalogueService::importInstallation(const QString &oldFolder, bool replaceNonEmpty)
{
    // Folder mode only. The target folder is m_programFolder, and oldFolder is only read from.
    Q_ASSERT(!m_data);
    if (!QFileInfo(oldFolder).isDir())
        throw UserError(ProgramText("FolderNotFound", {ProgramText::path(oldFolder)}));
    const ProgramPaths old = ProgramPaths::forFolder(oldFolder);
    // Each database of the old folder, sealed or plain, found before anything is made: an old
    // folder without a catalogue leaves nothing behind, not even a new program folder.
    QMap<PairId, QString> plainInOld;
    // A sealed file in the old folder is preferred. The plain file under plainName is looked for
    // only when the sealed one is absent, and only it is recorded in plainInOld. Lacking both
    // throws before any folder is made.
    for (const PairId id : CataloguePair) {
        if (QFileInfo(pair(old, id).sealed).isFile())
            continue;
        plainInOld.insert(id, QDir(oldFolder).filePath(plainName(id)));
        if (!QFileInfo(plainInOld.value(id)).isFile())
            throw UserError(ProgramText("InstallationFileMissing", {ProgramText::path(oldFolder),
                                                                    ProgramText::verbatim(QFileInfo(pair(old, id).sealed).fileName()),
                                                                    ProgramText::verbatim(plainName(id))}));
    }
    // Made only after the old folder proved to hold both databases.
    if (!QDir().mkpath(m_programFolder))
        throw UserError(ProgramText("FolderNotMade", {ProgramText::path(m_programFolder)}));
    // A Write session, so the new folder is locked and recovered before its contents are judged.
    FolderSession session(m_programFolder, FolderSession::Mode::Write);
    const ProgramPaths &paths = session.paths();

    // Refused while the folder already holds series, unless the caller allowed replacing them; an
    // empty catalogue is replaced without asking.
    if (!replaceNonEmpty && session.holdsSeries())
        throw CatalogueNotEmpty(ProgramText("CatalogueNotEmpty", {ProgramText::path(m_programFolder)}));

    InstallationImport result;
    QList<cataloguereplacement::NewFile> converted;
    for (const PairId id : CataloguePair) {
        // An empty entry means the old folder had the sealed file, which is then unsealed into the
        // scratch folder as "old-" plus the plain name.
        QString source = plainInOld.value(id);
        if (source.isEmpty()) {
            const SealedPair oldFiles = pair(old, id);
            source = session.scratchFile(QStringLiteral("old-") + plainName(id));
            unsealRecognised(oldFiles.sealed, source, oldFiles.passPhrase, true);
        }
        const QString target = session.scratchFile(QStringLiteral("new-") + plainName(id));
        // An Access database is converted into the "new-" scratch file. A SQLite one must pass
        // catalogueProblem and is copied unchanged. Any other kind stops the whole import before
        // anything is replaced.
        switch (kindOf(source)) {
        case PlainKind::AccessJet:
            AccessImport::importDatabase(id, source, target, result.report);
            break;
        case PlainKind::SQLite: // already of this version: taken as it is, when whole
            if (const ProgramText problem = catalogueProblem(source, id); !problem.isEmpty())
                throw UserError(ProgramText("InstallationFileUnusable", {ProgramText::path(source), problem}));
            if (!QFile::copy(source, target))
                throw UserError(ProgramText("FileNotCopied", {ProgramText::path(source)}));
            result.takenAsIs << source;
            break;
        default:
            throw UserError(ProgramText("InstallationFileUnusable", {ProgramText::path(source), ProgramText("NotACatalogueDatabase")}));
        }
        converted << cataloguereplacement::NewFile{id, target, false};
    }
    // Only when both are ready is anything in the program folder replaced.
    m_lastBackup = cataloguereplacement::replace(paths, converted, QDateTime::currentDateTime());

    const SealedPair oldSettings = pair(old, PairId::Settings);
    // Settings are taken only when the old folder has them sealed and the new folder has no
    // settings file yet; existing settings are never overwritten here.
    if (QFileInfo(oldSettings.sealed).isFile() && !QFileInfo::exists(paths.SettingsIniPath)) {
        const QString settings = session.scratchFile(QStringLiteral("DaZoveri.dat"));
        unsealRecognised(oldSettings.sealed, settings, SettingsPassPhrase, false);
        CryptFile(settings, paths.SettingsIniPath, SettingsPassPhrase, true);
        result.settingsTaken = true;
    }
    // Emitted directly rather than through changed(), since in this mode there are no datasets to
    // refresh.
    emit catalogueChanged(Change::Series | Change::Vocabularies);
    return result;
}

void CatalogueService::putInPlace(const QString &forgenPlain, const QString &seriesPlain, bool replaceNonEmpty)
{
    // Folder mode only. An empty path leaves that file of the pair as it is.
    Q_ASSERT(!m_data);
    if (!QFileInfo(m_programFolder).isDir())
        throw UserError(ProgramText("ProgramFolderNotFound", {ProgramText::path(m_programFolder)}));
    FolderSession session(m_programFolder, FolderSession::Mode::Write);
    // Checked with the lock held, so the answer cannot change before replace runs.
    if (!replaceNonEmpty && session.holdsSeries())
        throw CatalogueNotEmpty(ProgramText("CatalogueNotEmpty", {ProgramText::path(m_programFolder)}));
    QList<cataloguereplacement::NewFile> files;
    if (!forgenPlain.isEmpty())
        files << cataloguereplacement::NewFile{PairId::Forgen, forgenPlain, false};
    if (!seriesPlain.isEmpty())
        files << cataloguereplacement::NewFile{PairId::Series, seriesPlain, false};
    m_lastBackup = cataloguereplacement::replace(session.paths(), files, QDateTime::currentDateTime());
    emit catalogueChanged(Change::Series | Change::Vocabularies);
}

QList<backups::Backup> CatalogueService::backups() const
{
    requireProgramFolder();
    return backups::list(ProgramPaths::forFolder(m_programFolder));
}

void CatalogueService::restore(const QString &backupName)
{
    requireProgramFolder();
    const ProgramPaths paths = ProgramPaths::forFolder(m_programFolder);
    // The name is validated before the folder is used, and a name that fails isBackupName is
    // refused even when such a folder exists.
    const QString source = QDir(backups::folder(paths)).filePath(backupName);
    if (!backups::isBackupName(backupName) || !QFileInfo(source).isDir())
        throw UserError(ProgramText("BackupUnknown", {ProgramText::verbatim(backupName), ProgramText::path(backups::folder(paths))}));
    // The lock is taken before any question is asked or any file is unsealed.
    FolderSession session(m_programFolder, FolderSession::Mode::Write);

    // A protected backup is opened with its own password, which may differ from today's.
    for (const PairId id : CataloguePair) {
        const QString kept = QDir(source).filePath(QFileInfo(pair(paths, id).sealed).fileName());
        // Each password-sealed file of the backup gets its key asked for here, before the
        // unsealing loop below needs it.
        if (passwordseal::isPasswordSealedFile(kept))
            cataloguekeys::keyFor(kept, ProgramText("BackupPasswordQuestion", {ProgramText::verbatim(backupName)}));
    }
    // A backup that would not open is no catalogue to go back to: each file is checked whole
    // before anything is replaced.
    QList<cataloguereplacement::NewFile> files;
    for (const PairId id : CataloguePair) {
        const SealedPair target = pair(paths, id);
        const QString kept = QDir(source).filePath(QFileInfo(target.sealed).fileName());
        if (!QFileInfo(kept).isFile())
            throw UserError(ProgramText("BackupLacks", {ProgramText::verbatim(backupName), ProgramText::verbatim(QFileInfo(kept).fileName())}));
        const QString plain = session.scratchFile(plainName(id));
        ProgramText problem;
        try {
            // The plain copy is used only for checking. An Access file is not checked, and any
            // UserError from unsealing or checking becomes the reported problem.
            unsealRecognised(kept, plain, target.passPhrase, true);
            if (kindOf(plain) != PlainKind::AccessJet) // an earlier installation's: converted at the next start
                problem = catalogueProblem(plain, id);
        } catch (const UserError &error) {
            problem = error.text();
        }
        if (!problem.isEmpty())
            throw UserError(ProgramText("BackupUnusable", {ProgramText::verbatim(backupName), ProgramText::verbatim(QFileInfo(kept).fileName()), problem}));
        QFile::remove(plain);
        // The kept sealed file itself is handed on, with the third field true, where other callers
        // pass unsealed plain files with false. The scratch copy is already removed.
        files << cataloguereplacement::NewFile{id, kept, true};
    }
    // Reached only when both files passed, so a backup missing or damaging one file replaces
    // nothing.
    m_lastBackup = cataloguereplacement::replace(paths, files, QDateTime::currentDateTime());
    emit catalogueChanged(Change::Series | Change::Vocabularies);
}

bool CatalogueService::isProtected() const
{
    return cataloguekeys::isProtected(ProgramPaths::forFolder(m_programFolder));
}

QString CatalogueService::changePassword(const passwordseal::Password *current, const passwordseal::Password *next,
                                         const cataloguereplacement::Hooks &hooks)
{
    // Only folder mode holds a session, for its lock; it is never opened, because the sealed files
    // are resealed in place.
    std::unique_ptr<FolderSession> session;
    if (!m_data) {
        requireProgramFolder();
        session = std::make_unique<FolderSession>(m_programFolder, FolderSession::Mode::Write);
    }
    const ProgramPaths paths = ProgramPaths::forFolder(m_programFolder);
    // The present password is proved, even where the run knows its key: whoever sits at an open
    // catalogue must not take it from its owner.
    for (const PairId id : CataloguePair) {
        const QString sealed = pair(paths, id).sealed;
        // A file not sealed with a password needs no proof. Each proved key is remembered so that
        // the resealing below can open the file.
        if (!passwordseal::isPasswordSealedFile(sealed))
            continue;
        if (!current)
            throw UserError(ProgramText("PasswordNeeded", {ProgramText::path(sealed)}));
        const uSettings::PasswordKey key = cataloguekeys::tryPassword(sealed, *current);
        if (!key)
            throw UserError(ProgramText("PasswordWrong", {ProgramText::path(sealed)}));
        cataloguekeys::remember(key);
    }
    // A null next is allowed and gives a null key below; an empty password is refused.
    if (next && next->isEmpty())
        throw UserError(ProgramText("PasswordEmpty"));
    const uSettings::PasswordKey key = next ? passwordseal::Key::fresh(*next) : nullptr;
    QList<cataloguereplacement::NewFile> files;
    for (const PairId id : CataloguePair) {
        if (QFileInfo(pair(paths, id).sealed).isFile())
            files << cataloguereplacement::NewFile::resealed(id, pair(paths, id).sealed, key);
    }
    // Remembered before replace so that the new files can be opened while they are put in place.
    cataloguekeys::remember(key);
    // Backup::Required makes the replaced pair always be kept, and the returned backup name is
    // also returned to the caller.
    m_lastBackup = cataloguereplacement::replace(paths, files, QDateTime::currentDateTime(),
                                                 cataloguereplacement::Backup::Required, hooks);
    // The old key opens only backups now, and a backup asks for its own password.
    cataloguekeys::forgetAll();
    cataloguekeys::remember(key);
    return m_lastBackup;
}

GenreRewrite::Outcome CatalogueService::rewriteGenres(int fromLanguage, int toLanguage)
{
    // Works on the live connections only; there is no folder-mode path.
    Q_ASSERT(m_data); // the running program's only
    // Saved first, so that a changed series is rewritten with the others.
    saveEditedSeries();
    const GenreRewrite::Outcome outcome =
        GenreRewrite::run(*m_data->FDConnectionFG, *m_data->FDConnectionSeries, fromLanguage, toLanguage);
    changed(Change::Series | Change::Vocabularies);
    return outcome;
}

std::optional<int> CatalogueService::bringGenresToLanguage(int language)
{
    Q_ASSERT(m_data); // the running program's only
    // With either connection closed, the requested language is returned as if already stored, and
    // nothing is rewritten or signalled.
    if (!m_data->FDConnectionFG->Connected() || !m_data->FDConnectionSeries->Connected())
        return language;
    const std::optional<int> stored = GenreRewrite::bringToLanguage(*m_data->FDConnectionFG, *m_data->FDConnectionSeries, language);
    // Views are refreshed only when the stored language differed. A null result returns null
    // without a refresh.
    if (stored && *stored != language)
        changed(Change::Series | Change::Vocabularies);
    return stored;
}

namespace {

// The columns of series pk, the query on its row. Throws LookupSeriesMissing when the catalogue
// has no series pk.
QSqlQuery seriesRow(const QSqlDatabase &series, qint64 pk, const QString &columns)
{
    QSqlQuery query(series);
    // columns is pasted into the SQL text, and callers pass "*" or "1"; pk is bound. A failed
    // query and a missing row give different errors.
    query.prepare(QStringLiteral("select %1 from serie where PK = ?").arg(columns));
    query.addBindValue(pk);
    if (!query.exec())
        throw UserError(ProgramText("CatalogueNotRead", {ProgramText::verbatim(query.lastError().text())}));
    if (!query.next())
        throw UserError(ProgramText("LookupSeriesMissing", {ProgramText::number(pk)}));
    return query;
}

CatalogueService::SeriesSnapshot readSeries(const QSqlDatabase &series, const QSqlDatabase &forgen, qint64 pk)
{
    CatalogueService::SeriesSnapshot snapshot;
    const QSqlQuery query = seriesRow(series, pk, QStringLiteral("*"));
    const QSqlRecord record = query.record();
    // Every column is kept under its field name, so a snapshot holds whatever columns the table
    // has, including ones not in columnNames.
    for (int i = 0; i < record.count(); ++i)
        snapshot.values.insert(record.fieldName(i), query.value(i));
    QStringList genres;
    QSqlQuery names(forgen);
    // Only IDs 1 to GenreVocabulary::Count are read, in ID order. A failed query leaves the list
    // empty rather than throwing.
    if (names.exec(QStringLiteral("select nome_genero from generos where ID between 1 and %1 order by ID").arg(GenreVocabulary::Count))) {
        while (names.next())
            genres << names.value(0).toString();
    }
    // When recognise gives no language, Portuguese is assumed.
    snapshot.genreLanguage = GenreVocabulary::recognise(genres).value_or(ProgramText::Portuguese);
    snapshot.link = SeriesLinks::find(series, pk);
    return snapshot;
}

UserError notWritten(const QSqlError &error)
{
    return UserError(ProgramText("CatalogueNotWritten", {ProgramText::verbatim(error.text())}));
}

// Runs work in one transaction of the series database: all of it is written or none.
void inTransaction(const QSqlDatabase &series, const std::function<void(QSqlDatabase &)> &work)
{
    // QSqlDatabase is a handle, so this copy drives the same connection as series.
    QSqlDatabase database = series;
    if (!database.transaction())
        throw notWritten(database.lastError());
    try {
        work(database);
        if (!database.commit())
            throw notWritten(database.lastError());
    } catch (...) {
        database.rollback();
        throw;
    }
}

void writeSeries(const QSqlDatabase &series, qint64 pk, const QHash<QString, QVariant> &values, const SeriesLinks::Link &link)
{
    inTransaction(series, [&](QSqlDatabase &database) {
        // With no values, only the links are stored, still inside the transaction.
        if (!values.isEmpty()) {
            QStringList assignments;
            const QStringList known = CatalogueSchema::columnNames(QStringLiteral("serie"));
            QStringList columns = values.keys();
            // Sorted so that the generated SQL is the same for the same keys. Both loops use this
            // one list, so the placeholders and the bound values stay in step: keys {b, a} give
            // "update serie set a = ?, b = ? where PK = ?" bound as a, b, pk.
            columns.sort();
            for (const QString &column : std::as_const(columns)) {
                // A column the program does not know, or the key itself, throws before any SQL
                // runs, and the transaction rolls back with the links unstored.
                if (!known.contains(column) || column == QLatin1String("PK"))
                    throw UserError(ProgramText("CatalogueNotWritten", {ProgramText::verbatim(column)}));
                assignments << column + QStringLiteral(" = ?");
            }
            QSqlQuery update(database);
            update.prepare(QStringLiteral("update serie set %1 where PK = ?").arg(assignments.join(QStringLiteral(", "))));
            for (const QString &column : std::as_const(columns))
                update.addBindValue(values.value(column));
            update.addBindValue(pk);
            if (!update.exec())
                throw notWritten(update.lastError());
        }
        SeriesLinks::store(database, pk, link);
    });
}

void writeWhatsNew(const QSqlDatabase &series, const QHash<qint64, SeriesLinks::Check> &checks,
                   const QHash<qint64, std::pair<int, int>> &accepted)
{
    inTransaction(series, [&](QSqlDatabase &database) {
        // Checks are stored first, so a failed count update below rolls them back too.
        SeriesLinks::storeChecks(database, checks);
        QSqlQuery update(database);
        update.prepare(QStringLiteral("update serie set temporadas = ?, episodios = ? where PK = ?"));
        for (auto it = accepted.begin(); it != accepted.end(); ++it) {
            // first goes to temporadas and second to episodios; the key is the series PK.
            update.addBindValue(it.value().first);
            update.addBindValue(it.value().second);
            update.addBindValue(it.key());
            if (!update.exec())
                throw notWritten(update.lastError());
            // A PK with no row changes nothing without an SQL error; this turns it into a failure
            // that undoes the whole batch.
            if (update.numRowsAffected() != 1)
                throw UserError(ProgramText("CatalogueNotWritten", {ProgramText::number(it.key())}));
        }
    });
}

} // namespace

void CatalogueService::recordWhatsNew(const QHash<qint64, SeriesLinks::Check> &checks, const QHash<qint64, std::pair<int, int>> &accepted)
{
    // Nothing to write: no session, no save, no signal.
    if (checks.isEmpty() && accepted.isEmpty())
        return;
    // DataModule mode with checks only: no save, no refresh and no signal.
    if (m_data && accepted.isEmpty()) {
        // The checks alone change only the links, which no view shows: a series being edited
        // stays in the user's hands and nothing is read again.
        writeWhatsNew(m_data->FDConnectionSeries->database(), checks, accepted);
        return;
    }
    if (m_data) {
        saveEditedSeries();
        writeWhatsNew(m_data->FDConnectionSeries->database(), checks, accepted);
    } else {
        requireProgramFolder();
        // In folder mode even checks alone are committed, and a backup name is kept.
        FolderSession session(m_programFolder, FolderSession::Mode::Write);
        session.open();
        writeWhatsNew(session.series.database(), checks, accepted);
        m_lastBackup = session.commit(Change::Series);
    }
    changed(Change::Series);
}

CatalogueService::SeriesSnapshot CatalogueService::series(qint64 pk)
{
    if (m_data) {
        // Saved first, so the snapshot includes an edit in progress.
        saveEditedSeries();
        return readSeries(m_data->FDConnectionSeries->database(), m_data->FDConnectionFG->database(), pk);
    }
    requireProgramFolder();
    FolderSession session(m_programFolder, FolderSession::Mode::Read);
    session.open();
    return readSeries(session.series.database(), session.forgen.database(), pk);
}

void CatalogueService::fillSeries(qint64 pk, const QHash<QString, QVariant> &values, const SeriesLinks::Link &link)
{
    if (m_data) {
        saveEditedSeries();
        // Checked before the transaction, so a missing series raises LookupSeriesMissing rather
        // than an update that touches no row.
        seriesRow(m_data->FDConnectionSeries->database(), pk, QStringLiteral("1")); // the series is there
        writeSeries(m_data->FDConnectionSeries->database(), pk, values, link);
    } else {
        requireProgramFolder();
        FolderSession session(m_programFolder, FolderSession::Mode::Write);
        session.open();
        seriesRow(session.series.database(), pk, QStringLiteral("1")); // the series is there
        writeSeries(session.series.database(), pk, values, link);
        // Only series.mdb is put back; the vocabularies are not written here.
        m_lastBackup = session.commit(Change::Series);
    }
    changed(Change::Series);
}
