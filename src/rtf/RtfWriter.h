#pragma once

#include <QByteArray>

class QTextDocument;

// Writes a text document as RTF that word processors open with the same text and formats.
//
// The output is 7-bit ASCII without a byte order mark: a font table and a colour table, then
// one group per paragraph with its alignment, indents and spacing, and one group per run with
// its font, size, colour and styles. Every non-ASCII character is written as \uN followed by
// its cp1252 byte (or '?') for readers without Unicode.
class RtfWriter
{
public:
    static QByteArray write(const QTextDocument &document);
};
