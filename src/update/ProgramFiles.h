#pragma once

#include "app/ProgramText.h"

#include <QString>

namespace update {

// Which names an update may write in the program folder. An update replaces program files
// only: never the sealed catalogue and settings (series.dll, forgen.dll, DaZoveri.ini), nothing
// in the work folder "@", nothing of the update's own bookkeeping, and nothing outside the folder.

// Why `name` may not be a program file an update writes, or an empty text when it may.
// `name` is relative to the program folder, with "/" between folders: no absolute path, no
// empty, "." or ".." part, no backslash, colon or control character. Letter case is ignored
// when comparing with the protected names.
ProgramText refusedProgramFileName(const QString &name);

// Names the update keeps in the program folder while it works.
inline const QString StagingFolderName = QStringLiteral(".quindrelo-update");
inline const QString JournalFileName = QStringLiteral(".quindrelo-update.journal");
// Suffixes of the new file put beside a program file and of the previous one kept until the end.
inline const QString NewSuffix = QStringLiteral(".update-new");
inline const QString KeptSuffix = QStringLiteral(".update-old");

} // namespace update
