#include "rtf/RtfWriter.h"

#include "rtf/RtfCodePage.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Writing uses the same 96 dpi scale as reading, so 15 twips make one pixel.
constexpr double kTwipsPerPixel = 15.0;
// The default size is used when the document's default font has no point size.
constexpr double kDefaultPointSize = 12.0;

// Writes \'hh in lowercase hex, e.g. 0xE9 gives \'e9.
void appendHexByte(QByteArray &out, int byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[(byte >> 4) & 0xF];
    out += digits[byte & 0xF];
}

// Appends `text` as RTF text. The caller has already ended any control word with its space.
void appendEscaped(QByteArray &out, QStringView text)
{
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case '\\': out += "\\\\"; continue;
        case '{': out += "\\{"; continue;
        case '}': out += "\\}"; continue;
        case '\t': out += "\\tab "; continue;
        case QChar::LineSeparator: out += "\\line "; continue;
        case QChar::Nbsp: out += "\\~"; continue;
        case QChar::SoftHyphen: out += "\\-"; continue;
        case 0x2011: out += "\\_"; continue;
        case QChar::ObjectReplacementCharacter: continue;   // pictures are not written
        default: break;
        }
        // Control characters other than tab are dropped; newlines inside a block never reach here
        // as paragraph breaks.
        if (c < 0x20)
            continue;
        if (c < 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        // \uN takes a signed 16-bit number.
        out += "\\u";
        out += QByteArray::number(c > 32767 ? int(c) - 65536 : int(c));
        const int fallback = rtf::cp1252ByteFor(c);
        if (fallback >= 0x80)
            appendHexByte(out, fallback);
        else
            out += '?';
    }
}

// Scripts that word processors show in a face of their own (East Asian), unless the RTF names
// an associated double-byte font.
bool hasEastAsian(QStringView text)
{
    // One character in any listed range marks the whole fragment, which then gets the double-byte
    // font controls.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x1100 && u <= 0x11FF) || (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF)
            || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

QString familyOf(const QTextCharFormat &format, const QString &defaultFamily)
{
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    // Formats made through older APIs may still name a single family.
    const QString family = format.property(QTextFormat::FontFamily).toString();
    return family.isEmpty() ? defaultFamily : family;
}

class Writer
{
public:
    explicit Writer(const QTextDocument &document) : m_document(document)
    {
        const QFont font = document.defaultFont();
        m_defaultFamily = font.family();
        m_defaultSize = font.pointSizeF() > 0 ? font.pointSizeF() : kDefaultPointSize;
        // Registering the default family first gives it index 0, which the header's \deff0 names
        // as the default font.
        fontIndex(m_defaultFamily);
    }

    QByteArray write();

private:
    int fontIndex(const QString &family);
    int colorIndex(QRgb rgb);
    void appendCharFormat(QByteArray &out, const QTextCharFormat &format, bool eastAsian = false);
    void appendBlockFormat(QByteArray &out, const QTextBlockFormat &format);

    const QTextDocument &m_document;
    QString m_defaultFamily;
    qreal m_defaultSize;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    QList<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
};

int Writer::fontIndex(const QString &family)
{
    auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.constEnd())
        return *it;
    m_fonts.append(family);
    m_fontIndex.insert(family, m_fonts.size() - 1);
    return m_fonts.size() - 1;
}

int Writer::colorIndex(QRgb rgb)
{
    // Alpha is dropped, so colours that differ only in transparency share one table entry.
    rgb = qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
    auto it = m_colorIndex.constFind(rgb);
    if (it != m_colorIndex.constEnd())
        return *it;
    m_colors.append(rgb);
    // Entry 0 of the table is the automatic colour.
    m_colorIndex.insert(rgb, m_colors.size());
    return m_colors.size();
}

void Writer::appendCharFormat(QByteArray &out, const QTextCharFormat &format, bool eastAsian)
{
    // Every fragment names its font and size, even the defaults, so a reader never relies on
    // inherited state.
    const QByteArray font = QByteArray::number(fontIndex(familyOf(format, m_defaultFamily)));
    const qreal size = format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0
                           ? format.fontPointSize()
                           : m_defaultSize;
    // Sizes go out in half points, e.g. 10.5 pt gives \fs21.
    const QByteArray halfPoints = QByteArray::number(qRound(size * 2));
    out += "\\f" + font + "\\fs" + halfPoints;
    // The double-byte font is given the same face and size through \af and \afs, then \loch
    // switches back for the text itself.
    if (eastAsian)
        out += "\\dbch\\af" + font + "\\afs" + halfPoints + "\\loch";
    // Any weight from DemiBold upward is written as bold, since RTF has only on or off.
    if (format.fontWeight() >= QFont::DemiBold)
        out += "\\b";
    if (format.fontItalic())
        out += "\\i";
    if (format.fontUnderline())
        out += "\\ul";
    if (format.fontStrikeOut())
        out += "\\strike";
    // A colour is written only when the fragment sets a foreground brush; otherwise the automatic
    // colour applies.
    if (format.foreground().style() != Qt::NoBrush)
        out += "\\cf" + QByteArray::number(colorIndex(format.foreground().color().rgb()));
    switch (format.verticalAlignment()) {
    case QTextCharFormat::AlignSuperScript: out += "\\super"; break;
    case QTextCharFormat::AlignSubScript: out += "\\sub"; break;
    default: break;
    }
    switch (format.fontCapitalization()) {
    case QFont::AllUppercase: out += "\\caps"; break;
    case QFont::SmallCaps: out += "\\scaps"; break;
    default: break;
    }
}

void Writer::appendBlockFormat(QByteArray &out, const QTextBlockFormat &format)
{
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignJustify)
        out += "\\qj";
    else if (align & Qt::AlignHCenter)
        out += "\\qc";
    else if (align & Qt::AlignRight)
        out += "\\qr";
    else
        out += "\\ql";
    const auto twips = [](qreal pixels) { return QByteArray::number(qRound(pixels * kTwipsPerPixel)); };
    // Indent levels are folded into the left margin, e.g. indent 2 with an indent width of 40
    // pixels adds 80 pixels, giving \li1200.
    const qreal left = format.leftMargin() + format.indent() * m_document.indentWidth();
    if (left != 0)
        out += "\\li" + twips(left);
    if (format.rightMargin() != 0)
        out += "\\ri" + twips(format.rightMargin());
    if (format.textIndent() != 0)
        out += "\\fi" + twips(format.textIndent());
    if (format.topMargin() != 0)
        out += "\\sb" + twips(format.topMargin());
    if (format.bottomMargin() != 0)
        out += "\\sa" + twips(format.bottomMargin());
}

QByteArray Writer::write()
{
    QByteArray body;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        body += "{\\pard";
        appendBlockFormat(body, block.blockFormat());
        bool empty = true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            empty = false;
            // Each fragment's group ends its formatting at the closing brace. The space after the
            // control words ends the last one, so text starting with a letter or digit is not read
            // as part of it.
            body += '{';
            const QString text = fragment.text();
            appendCharFormat(body, fragment.charFormat(), hasEastAsian(text));
            body += ' ';
            appendEscaped(body, text);
            body += '}';
        }
        // An empty paragraph keeps the size of its mark, so that its line height survives.
        if (empty)
            appendCharFormat(body, block.charFormat());
        // Every block ends with \par, the last one too: readers drop the empty paragraph
        // after a final \par, as word processors do.
        body += "\\par}\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        QByteArray name;
        appendEscaped(name, m_fonts.at(i));
        out += name.replace(';', "\\'3b");   // a raw ';' would end the entry
        out += ";}";
    }
    // The ';' straight after \colortbl is the empty entry 0 for the automatic colour, which is why
    // colorIndex counts from 1.
    out += "}\n{\\colortbl;";
    for (QRgb rgb : m_colors) {
        out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb))
               + "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
    }
    out += "}\n";
    out += body;
    out += "}\n";
    return out;
}

} // namespace

QByteArray RtfWriter::write(const QTextDocument &document)
{
    return Writer(document).write();
}
