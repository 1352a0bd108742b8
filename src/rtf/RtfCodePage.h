#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <memory>

// Windows code pages as RTF names them: \ansicpg, \fcharset, \cpg.
namespace rtf {

constexpr int kCodePageAnsi = 1252;

// The code page of a font charset (\fcharsetN); 0 when the charset defers to the document.
int codePageForCharset(int charset);

// The cp1252 byte that shows `ch`, or -1 when cp1252 has none. Used for writer fallbacks.
int cp1252ByteFor(char16_t ch);

// Decodes bytes of any Windows code page. Single-byte pages become a 256-entry table on first
// use, so most text is a table look-up; double-byte pages go through Qt's converter.
class CodePageDecoder
{
public:
    void decode(int codePage, const QByteArray &bytes, QString &out);

    static bool isDoubleByte(int codePage);
    // True when `byte` starts a two-byte character in `codePage`.
    static bool isLeadByte(int codePage, unsigned char byte);

private:
    using Table = std::array<char16_t, 256>;
    const Table &tableFor(int codePage);

    QHash<int, std::shared_ptr<Table>> m_tables;
};

} // namespace rtf
