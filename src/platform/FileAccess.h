#pragma once

#include <QString>

class QFile;

namespace platform {

// The work folder holds the user's plain catalogue while the program runs. Where the original
// platform hid it with the hidden and system attributes, here it is made private to its owner
// (mode 0700), which is what hiding it was meant to protect.
bool restrictToOwner(const QString &folder);

// Makes a file or folder writable by its owner again, so that it can be removed
// (the counterpart of resetting attributes to normal).
bool makeRemovable(const QString &path);

// Flushes a folder's entries to disk, so that a rename inside it survives a power cut.
bool syncFolder(const QString &folder);

} // namespace platform

namespace platform {

// Starts writing a range of an open file to disk without waiting, so that a final sync of a
// large file has little left to do.
void startWriteBack(int fileDescriptor, qint64 offset, qint64 length);

} // namespace platform

namespace platform {

// Opens file (named already) for reading, but only when it is a regular file: a FIFO, a device
// or a socket under a catalogue's name would block the open or the read for ever. Never blocks.
// Returns an empty text on success, otherwise why the file cannot be read.
QString openRegularFile(QFile &file);

// Whether two names lead to the same file (after symbolic links; hard links included): false
// when either does not exist.
bool sameFile(const QString &one, const QString &other);

} // namespace platform
