#pragma once

#include "app/ProgramText.h"
#include "update/UpdateDescription.h"

#include <QString>

struct archive_entry;

namespace update {

// Cabinet files (Microsoft's .cab) of an update, read with libarchive.
//
// A cabinet is checked whole before anything is written: every entry must be a plain file
// (no folder, symbolic or hard link, device), with a name that stays in the program folder
// and is not protected (see refusedProgramFileName), a known size, and together no more bytes
// than announced. Unpacking then writes each entry, counting and hashing as it goes: an entry
// that grows past its announced size or ends with another digest stops the unpacking, and what
// was written is removed.

// Why an entry as libarchive reports it cannot become a program file ("is a symbolic link",
// "is a hard link", "is not a plain file"); empty for a plain file. libarchive reports every
// entry of a cabinet as a plain file today; the check does not rely on it.
ProgramText refusedEntryType(archive_entry *entry);

// The entries' names and sizes, after the checks above against `limit` total bytes.
// Throws UpdateError naming the entry at fault.
QList<AnnouncedFile> inspectCabinet(const QString &path, qint64 limit);

// The announcement of a cabinet for the description: every entry with its size and digest.
AnnouncedCabinet announceCabinet(const QString &path, const QString &name);

// Unpacks the cabinet into targetFolder (which must exist), each entry under its own name,
// provided the cabinet holds exactly the announced entries. Throws UpdateError.
void unpackCabinet(const QString &path, const AnnouncedCabinet &announced, const QString &targetFolder);

} // namespace update
