#pragma once

#include <QString>

// Asks the user for one existing file to open, or for a file to write. The window uses a file dialog
// (DialogFileChooser); tests answer from a script (ScriptedFileChooser).
class FileChooser
{
public:
    // What the file is for: the dialog starts where such files are kept.
    enum class Kind { Any, Picture, Document };

    virtual ~FileChooser() = default;

    // filter as the message table writes it: "description|pattern", more pairs separated by
    // "|" too, patterns within a pair by ";" ("Image files (*.bmp)|*.bmp"). Returns the chosen
    // file's path, or an empty string when the user cancelled.
    virtual QString openFile(const QString &title, const QString &filter, Kind kind = Kind::Any) = 0;
    // The same for a file to write (it need not exist; the command asks before replacing one).
    virtual QString saveFile(const QString &title, const QString &filter) = 0;
};
