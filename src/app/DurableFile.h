#pragma once

#include "app/ProgramText.h"

#include <QByteArray>
#include <QString>

class QSaveFile;

// Files that are replaced whole: the new contents reach the disk before they take the old
// file's place, and the change of place is itself made to last. A crash or a power cut leaves
// either the old file or the new one, never a mixture.
namespace durable {

// Writes all of the bytes to a save file. Returns an empty text on success; otherwise the
// reason. A short write (a full disk, a file-size limit) is no error to QFileDevice, so it is
// caught here: committed, it would put a truncated file in the old one's place.
ProgramText write(QSaveFile &file, const char *data, qint64 size);

// Commits a save file written to completion. Returns an empty text on success; otherwise the
// reason, with the target untouched and the save file discarded.
ProgramText commit(QSaveFile &file);

// "The file '<path>' cannot be read: <reason>." and "... cannot be written: ...".
ProgramText cannotRead(const QString &path, const ProgramText &reason);
ProgramText cannotWrite(const QString &path, const ProgramText &reason);

// Why a file may not be replaced at path: it is a symbolic link (a write would land wherever it
// leads), a device, a FIFO or a socket (a rename would put a regular file in the node's place).
// Empty when path is a regular file or does not exist.
ProgramText irregularTarget(const QString &path);

// Replaces the file at path with these bytes. Throws UserError naming the file.
void writeFile(const QString &path, const QByteArray &bytes);

// Replaces target with a copy of source. Throws UserError naming the file that failed.
void copyFile(const QString &source, const QString &target);

} // namespace durable
