#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>

#include <cstdint>

// The RTF parser behind RtfReader and rtfToPlainText: it turns RTF bytes into runs of text with
// resolved character formats and paragraph ends, and hands them to a sink.
namespace rtf {

struct RunFormat
{
    enum Vertical : std::uint8_t { Baseline, Super, Sub };
    enum Caps : std::uint8_t { NoCaps, AllCaps, SmallCaps };

    QString family;          // empty: no face named, the document's default applies
    int halfPoints = 24;     // \fsN
    QRgb color = 0;
    bool hasColor = false;   // false: automatic colour
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    Vertical vertical = Baseline;
    Caps caps = NoCaps;

    bool operator==(const RunFormat &) const = default;
};

struct ParaFormat
{
    enum Align : std::uint8_t { Left, Right, Center, Justify };

    Align align = Left;
    // All in twips (1/20 point), as RTF gives them.
    int leftIndent = 0;
    int rightIndent = 0;
    int firstLineIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;

    bool operator==(const ParaFormat &) const = default;
};

class RtfSink
{
public:
    virtual ~RtfSink() = default;
    // A run of text in one format; it never holds a paragraph break. U+2028 is a line break.
    virtual void text(const QString &text, const RunFormat &format) = 0;
    // Ends the current paragraph, giving its format. An empty paragraph ends without text.
    virtual void endParagraph(const ParaFormat &format) = 0;
    // False once the sink takes nothing more: the parser stops there.
    virtual bool wantsMore() const { return true; }
};

// True when `data` starts (after white space or a UTF-8 byte order mark) with "{\rtf".
bool looksLikeRtf(const QByteArray &data);

// Feeds the document in `data` to `sink`. Returns false, feeding nothing, when `data` is not
// RTF; damaged RTF is read as far as it goes.
bool parseRtf(const QByteArray &data, RtfSink &sink);

} // namespace rtf
