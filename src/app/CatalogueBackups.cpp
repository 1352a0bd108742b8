/*
 * Keeps earlier sealed catalogues as time-stamped folders under the backups folder. setAside links
 * or copies the sealed pair into a hidden pending folder. keep renames that folder to a
 * time-stamped name, then trims the oldest using list. pendingFolders finds pending folders that
 * were never kept, so they can be cleared. list and keep share the naming rule that isBackupName
 * checks: a 19-character stamp, alone or followed by an underscore and a counter.
 */
#include "app/CatalogueBackups.h"

#include "app/DurableFile.h"
#include "app/UserError.h"
#include "platform/FileAccess.h"
#include "platform/HardLink.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace backups {

namespace {

const QString NameFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString PendingPrefix = QStringLiteral(".pending-");

// The sealed files a backup holds.
const uSettings::PairId BackedUp[] = {uSettings::PairId::Forgen, uSettings::PairId::Series};

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

void setAsideFile(const QString &sealed, const QString &target)
{
    // A second name is tried first; when linkReplacing reports failure, the bytes are copied
    // instead.
    if (!platform::linkReplacing(sealed, target))
        durable::copyFile(sealed, target);
}

// Removes the oldest backups beyond the number kept.
void rotate(const uSettings::ProgramPaths &paths)
{
    const QList<Backup> backups = list(paths);
    // list gives newest first, so every entry from index KeptBackups on is older than the kept
    // ten; with 12 backups, indexes 10 and 11 are removed.
    for (qsizetype i = KeptBackups; i < backups.size(); ++i)
        QDir(backups[i].path).removeRecursively();
}

} // namespace

bool isBackupName(const QString &name)
{
    // Built once. It matches the 19-character stamp alone or with a counter, so pending folders
    // and any other names fail.
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}(_\d+)?$)"));
    return pattern.match(name).hasMatch();
}

QString folder(const uSettings::ProgramPaths &paths)
{
    return QDir(paths.ProgramPath).filePath(FolderName);
}

QList<Backup> list(const uSettings::ProgramPaths &paths)
{
    QList<Backup> result;
    const QDir root(folder(paths));
    // The names sort as the times they hold; a second backup within one second gets "_2".
    QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Ties on the stamp are settled by the counter: "…_30_2" has 2 and the plain "…_30" has 0
    // (mid(20) is empty), so the counted, later one comes first.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const QString stampA = a.left(19), stampB = b.left(19);
        if (stampA != stampB)
            return stampA > stampB;
        return a.mid(20).toInt() > b.mid(20).toInt();
    });
    for (const QString &name : std::as_const(names)) {
        // Filtered after sorting, so names that are not backups never reach the result.
        if (!isBackupName(name))
            continue;
        Backup backup{name, root.filePath(name), 0};
        // Only files directly inside the backup folder are counted.
        for (const QFileInfo &file : QDir(backup.path).entryInfoList(QDir::Files))
            backup.bytes += file.size();
        result << backup;
    }
    return result;
}

QString setAside(const uSettings::ProgramPaths &paths)
{
    QStringList present;
    for (const uSettings::PairId id : BackedUp) {
        const QString sealed = uSettings::pair(paths, id).sealed;
        if (QFileInfo(sealed).isFile())
            present << sealed;
    }
    // With nothing to set aside, no folder is made, and callers read the empty path as no backup.
    if (present.isEmpty())
        return {};
    const QString root = folder(paths);
    if (!QDir().mkpath(root))
        throw UserError(ProgramText("BackupFolderNotMade", {ProgramText::path(root)}));
    // The name starts with a dot, so it fails isBackupName and list skips it, while pendingFolders
    // has to ask for hidden entries.
    QTemporaryDir pending(QDir(root).filePath(PendingPrefix + QStringLiteral("XXXXXX")));
    if (!pending.isValid())
        throw UserError(ProgramText("BackupNotMade", {ProgramText::path(root)}));
    for (const QString &sealed : std::as_const(present))
        setAsideFile(sealed, QDir(pending.path()).filePath(fileName(sealed)));
    // Only after every file is in place does the folder outlive this object; a throw above lets
    // QTemporaryDir remove the partial folder.
    pending.setAutoRemove(false);
    return pending.path();
}

QString keep(const uSettings::ProgramPaths &paths, const QString &pending, const QDateTime &when)
{
    const QDir root(folder(paths));
    const QString stamp = when.toString(NameFormat);
    // Within one second the names go on counting past the highest kept: a gap left by a removed
    // older backup must not be filled, or the newest would sort as the oldest and be rotated out.
    int highest = 0;
    for (const QString &existing : root.entryList({stamp + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The plain stamp counts as number 1, so the next backup in that second becomes "_2".
        if (existing == stamp)
            highest = std::max(highest, 1);
        else if (isBackupName(existing) && existing.left(19) == stamp)
            highest = std::max(highest, existing.mid(20).toInt());
    }
    // For example, with "…_30" and "…_30_3" present, highest is 3 and the name is "…_30_4".
    const QString name = highest == 0 ? stamp : stamp + QStringLiteral("_%1").arg(highest + 1);
    if (!QDir().rename(pending, root.filePath(name))) {
        QDir(pending).removeRecursively();
        throw UserError(ProgramText("BackupNotKept", {ProgramText::path(root.filePath(name))}));
    }
    platform::syncFolder(root.path());
    // Rotation runs after the rename, so the new backup is counted among the ten kept.
    rotate(paths);
    return name;
}

QStringList pendingFolders(const uSettings::ProgramPaths &paths)
{
    QStringList result;
    const QDir root(folder(paths));
    // QDir::Hidden is needed because the dot prefix hides these folders on Unix-like systems.
    for (const QString &name : root.entryList({PendingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        result << root.filePath(name);
    return result;
}

} // namespace backups
