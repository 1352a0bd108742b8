#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Reading RTF (synopses, About texts) into Qt's text document.
//
// Kept: bold, italic, underline, strike, super/subscript, all caps and small caps, font face
// and size, text colour, paragraph alignment, indents and spacing, tabs and line breaks.
// Left out: pictures, objects, headers, footers, footnotes, style sheets, document info,
// hidden text and field instructions (a field shows its result); tables become one paragraph
// per row with the cells separated by tabs.

struct RtfReadResult
{
    bool ok = false;
    QString error;   // set when ok is false
    bool cut = false;          // a limit was reached: the document holds only the first part
    bool wordsBroken = false;  // break opportunities were added inside over-long words
};

// Bounds on what a read puts into the document; 0 for no bound.
struct RtfReadLimits
{
    int characters = 0;   // text characters, at most
    int paragraphs = 0;   // paragraphs, at most
    int longestWord = 0;  // a run without a space longer than this gets a zero-width space
};

// True when the data starts (after white space or a UTF-8 byte order mark) with "{\rtf".
bool looksLikeRtf(const QByteArray &data);

class RtfReader
{
public:
    // Replaces the content of `document` with the RTF document in `rtf`. Damaged RTF
    // (unbalanced braces, a truncated file, bad escapes) gives all the text that can be
    // recovered and succeeds; data that is not RTF at all fails and leaves `document` as it was.
    static RtfReadResult read(const QByteArray &rtf, QTextDocument *document);
    // The same within limits: reading stops at the first limit reached (result.cut), so that a
    // huge document costs no more than its first part.
    static RtfReadResult read(const QByteArray &rtf, QTextDocument *document, const RtfReadLimits &limits);
    // Plain text (one paragraph a line) into the document, within the same limits.
    static RtfReadResult readPlainText(const QString &text, QTextDocument *document, const RtfReadLimits &limits);
};

// The text of an RTF document, paragraphs separated by '\n'; empty when `rtf` is not RTF.
// Equal to rtfDocumentText() of the document that RtfReader::read() makes, without building it.
QString rtfToPlainText(const QByteArray &rtf);

// The text of a document as a reader sees it: paragraphs and line breaks become '\n', and text
// formatted in all capitals is given in capitals.
QString rtfDocumentText(const QTextDocument &document);
