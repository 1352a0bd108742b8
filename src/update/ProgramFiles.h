#pragma once

#include "app/ProgramText.h"

#include <QString>
#include <QStringList>

namespace update {

// Which names an update may write or delete in the program folder: the program's own files and
// nothing else. Those are the executables the build puts in the program folder (quindrelo,
// quindrelo-cli and quindrelo-updater: the targets whose output goes to the program folder, see
// CMakeLists.txt); the other files there belong to the user (the sealed catalogue and settings,
// the work folder "@", backups, logs) or to the update's own bookkeeping.

// The program's own files, by their names in the program folder.
const QStringList &programFileNames();
// The program the updater starts again once it has replaced the files.
inline const QString ProgramExecutableName = QStringLiteral("quindrelo");
inline const QString UpdaterExecutableName = QStringLiteral("quindrelo-updater");

// Why `name` is no safe name relative to a folder, or an empty text when it is: no empty name,
// no absolute path, no empty, "." or ".." part, no backslash, colon or control character.
ProgramText refusedRelativeName(const QString &name);

// Why an update may not write `name`, or an empty text when it may: a safe relative name that is
// one of the program's own files.
ProgramText refusedProgramFileName(const QString &name);

// Why an update may not delete `name`, or an empty text when it may: one of the program's own
// files other than the program the updater starts again and the updater itself.
ProgramText refusedDeletion(const QString &name);

// Names the update keeps in the program folder while it works.
inline const QString StagingFolderName = QStringLiteral(".quindrelo-update");
inline const QString JournalFileName = QStringLiteral(".quindrelo-update.journal");
// Suffixes of the new file put beside a program file and of the previous one kept until the end.
inline const QString NewSuffix = QStringLiteral(".update-new");
inline const QString KeptSuffix = QStringLiteral(".update-old");

} // namespace update
