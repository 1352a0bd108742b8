#pragma once

#include "app/ProfileText.h"

#include <QString>

// One profile (INI) file on disk, kept in step with its text: read once, and rewritten whole
// and durably at every value that changes, so that a crash finds either the file before the
// change or the file after it.
class ProfileFile
{
public:
    // Reads the file; a missing file reads as empty. Throws UserError when it cannot be read.
    explicit ProfileFile(const QString &path);

    const QString &path() const { return m_path; }
    bool existed() const { return m_existed; }
    // False for binary data, which no profile file holds.
    bool isText() const { return m_isText; }
    const ProfileText &text() const { return m_text; }

    // The key's value as an integer, or nothing when it is missing or not an integer.
    std::optional<int> readInteger(QByteArrayView section, QByteArrayView key) const;
    // Throws UserError naming the file when it cannot be written. A file that is not text is
    // replaced by the first write: keep it elsewhere first if it matters.
    void writeInteger(QByteArrayView section, QByteArrayView key, int value);

    // The same for a text value, written as given (the caller keeps line breaks out of it).
    void writeText(QByteArrayView section, QByteArrayView key, QByteArrayView value);

private:
    QString m_path;
    bool m_existed = false;
    bool m_isText = true;
    ProfileText m_text;
};
