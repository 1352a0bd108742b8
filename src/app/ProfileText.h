#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The text of a profile (INI) file, read and changed the way the platform's private-profile
// functions did: sections and keys match without regard to letter case, the first of repeated
// sections or keys counts, spaces around keys and values do not, a value in matching quotes
// loses them, and lines starting with ";" are comments. Changing a value rewrites its line in
// place, the key keeping its spelling, or adds it at the end of its section; every other line,
// understood or not, is kept as it was. A new text gets CR LF line ends; an existing one keeps
// its own.
class ProfileText
{
public:
    explicit ProfileText(QByteArrayView bytes = {});

    // Text as opposed to binary data: no control characters other than tab, CR and LF.
    static bool isText(QByteArrayView bytes);

    bool hasSection(QByteArrayView section) const;
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;
    // Returns whether the text changed.
    bool setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value);

    QByteArray toBytes() const;

private:
    struct KeyLine
    {
        qsizetype sectionHeader = -1; // index of the section's header line; -1 without section
        qsizetype keyLine = -1;       // index of the key's line; -1 without key
        qsizetype insertAt = -1;      // where a missing key goes
    };
    KeyLine find(QByteArrayView section, QByteArrayView key) const;

    QByteArray m_byteOrderMark;
    QByteArray m_lineEnd;
    QList<QByteArray> m_lines; // without line ends
};

// An integer as profile values hold it: decimal, or hexadecimal after "$" or "0x", with an
// optional sign and spaces around. Hexadecimal gives the 32-bit pattern, so "$FFFFFFFF" is -1.
// Nothing for anything else, including numbers beyond 32 bits.
std::optional<int> parseProfileInteger(QByteArrayView text);
