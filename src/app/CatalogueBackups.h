#pragma once

#include "app/uSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Earlier catalogues, kept in the folder "backups" beside the sealed files: one folder per
// normal end that changed the catalogue, named by the date and time of that end
// ("2026-12-12_21-59-30"), holding the sealed series.dll and forgen.dll as they were before that
// end sealed the run's changes. Sealed bytes only: a backup is never plain data.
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

// The sealed catalogue as it is before the run's changes are sealed over it, set aside under a
// name of its own (second names of the sealed files, or copies where the filesystem has none).
// keep() makes it a backup and removes the oldest beyond KeptBackups; a pending backup never
// kept (the seal failed) is removed again. Nothing is set aside when the work files hold exactly
// what is sealed already, or when there is no sealed catalogue yet.
class PendingBackup
{
public:
    explicit PendingBackup(const uSettings::ProgramPaths &paths);
    ~PendingBackup();
    PendingBackup(const PendingBackup &) = delete;
    PendingBackup &operator=(const PendingBackup &) = delete;

    bool isEmpty() const { return m_pending.isEmpty(); }
    // Returns the backup's name, or an empty text when there was nothing to keep. Throws UserError.
    QString keep(const QDateTime &when);

private:
    uSettings::ProgramPaths m_paths;
    QString m_pending;
};

// Puts a backup back as the sealed catalogue, after keeping the present one as a backup of its
// own (so a restore can be undone). Throws UserError, changing nothing, for an unknown backup,
// while a run works on the folder, or while a run that never ended left its work files (the
// next start would seal those over the restored catalogue).
void restore(const uSettings::ProgramPaths &paths, const QString &name, const QDateTime &when);

} // namespace backups
