#pragma once

#include "app/uSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Earlier catalogues, kept in the folder "backups" beside the sealed files: one folder per
// replacement of the sealed catalogue (a normal end that changed it, an import, a restore, the
// recovery of a run that never ended), named by the date and time of that replacement
// ("2026-12-12_21-59-30"), holding the sealed series.dll and forgen.dll as they were before it.
// Sealed bytes only: a backup is never plain data. The files are replaced only through
// CatalogueReplacement.h, which keeps the backup.
namespace backups {

inline constexpr int KeptBackups = 10;
inline const QString FolderName = QStringLiteral("backups");

QString folder(const uSettings::ProgramPaths &paths);

struct Backup
{
    QString name;   // the folder's name, as the commands take it
    QString path;
    qint64 bytes = 0; // of its sealed files together
};

// Newest first.
QList<Backup> list(const uSettings::ProgramPaths &paths);

// Sets the sealed pair aside in a new pending folder under backups (second names of the sealed
// files, or copies where the filesystem has none). Returns its path; an empty text when there is
// no sealed catalogue yet. Throws UserError.
QString setAside(const uSettings::ProgramPaths &paths);

// Makes a pending folder a backup named by `when`, and removes the oldest beyond KeptBackups.
// Returns the backup's name. Throws UserError, the pending folder then removed.
QString keep(const uSettings::ProgramPaths &paths, const QString &pending, const QDateTime &when);

// The pending folders under backups (set aside, never kept), by path.
QStringList pendingFolders(const uSettings::ProgramPaths &paths);

// Whether name is a backup's name ("2026-12-12_21-59-30", "2026-12-12_21-59-30_2").
bool isBackupName(const QString &name);

} // namespace backups
