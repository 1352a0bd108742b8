#include "rtf/RtfReader.h"

#include "rtf/RtfParser.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// RTF measures in twips; the text document in pixels at 96 dpi.
constexpr double kTwipsPerPixel = 15.0;

QTextCharFormat toCharFormat(const rtf::RunFormat &f)
{
    QTextCharFormat cf;
    if (!f.family.isEmpty())
        cf.setFontFamilies(QStringList{f.family});
    cf.setFontPointSize(f.halfPoints / 2.0);
    if (f.bold)
        cf.setFontWeight(QFont::Bold);
    if (f.italic)
        cf.setFontItalic(true);
    if (f.underline)
        cf.setFontUnderline(true);
    if (f.strike)
        cf.setFontStrikeOut(true);
    if (f.hasColor)
        cf.setForeground(QColor::fromRgb(f.color));
    if (f.vertical == rtf::RunFormat::Super)
        cf.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (f.vertical == rtf::RunFormat::Sub)
        cf.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (f.caps == rtf::RunFormat::AllCaps)
        cf.setFontCapitalization(QFont::AllUppercase);
    else if (f.caps == rtf::RunFormat::SmallCaps)
        cf.setFontCapitalization(QFont::SmallCaps);
    return cf;
}

QTextBlockFormat toBlockFormat(const rtf::ParaFormat &p)
{
    QTextBlockFormat bf;
    switch (p.align) {
    case rtf::ParaFormat::Left: bf.setAlignment(Qt::AlignLeft); break;
    case rtf::ParaFormat::Right: bf.setAlignment(Qt::AlignRight); break;
    case rtf::ParaFormat::Center: bf.setAlignment(Qt::AlignHCenter); break;
    case rtf::ParaFormat::Justify: bf.setAlignment(Qt::AlignJustify); break;
    }
    if (p.leftIndent)
        bf.setLeftMargin(p.leftIndent / kTwipsPerPixel);
    if (p.rightIndent)
        bf.setRightMargin(p.rightIndent / kTwipsPerPixel);
    if (p.firstLineIndent)
        bf.setTextIndent(p.firstLineIndent / kTwipsPerPixel);
    if (p.spaceBefore)
        bf.setTopMargin(p.spaceBefore / kTwipsPerPixel);
    if (p.spaceAfter)
        bf.setBottomMargin(p.spaceAfter / kTwipsPerPixel);
    return bf;
}

class DocumentSink : public rtf::RtfSink
{
public:
    explicit DocumentSink(QTextDocument *document) : m_cursor(document) {}

    void text(const QString &text, const rtf::RunFormat &format) override
    {
        openBlock();
        if (!m_haveFormat || !(format == m_lastRun)) {
            m_lastRun = format;
            m_lastFormat = toCharFormat(format);
            m_haveFormat = true;
        }
        m_cursor.insertText(text, m_lastFormat);
    }

    void endParagraph(const rtf::ParaFormat &format) override
    {
        openBlock();
        m_cursor.setBlockFormat(toBlockFormat(format));
        // The next block is made only when something goes into it, so that the final \par
        // leaves no empty paragraph behind.
        m_blockPending = true;
    }

private:
    void openBlock()
    {
        if (m_blockPending) {
            m_cursor.insertBlock();
            m_blockPending = false;
        }
    }

    QTextCursor m_cursor;
    bool m_blockPending = false;
    bool m_haveFormat = false;
    rtf::RunFormat m_lastRun;
    QTextCharFormat m_lastFormat;
};

// Mirrors DocumentSink block for block, so its text equals rtfDocumentText() of the document.
class PlainTextSink : public rtf::RtfSink
{
public:
    void text(const QString &text, const rtf::RunFormat &format) override
    {
        openBlock();
        const qsizetype start = m_out.size();
        m_out += format.caps == rtf::RunFormat::AllCaps ? text.toUpper() : text;
        for (qsizetype i = start; i < m_out.size(); ++i) {
            if (m_out.at(i) == QChar::LineSeparator)
                m_out[i] = QLatin1Char('\n');
        }
    }

    void endParagraph(const rtf::ParaFormat &) override
    {
        openBlock();
        m_blockPending = true;
    }

    QString result() const { return m_out; }

private:
    void openBlock()
    {
        if (m_blockPending) {
            m_out += QLatin1Char('\n');
            m_blockPending = false;
        }
    }

    QString m_out;
    bool m_blockPending = false;
};

} // namespace

bool looksLikeRtf(const QByteArray &data)
{
    return rtf::looksLikeRtf(data);
}

RtfReadResult RtfReader::read(const QByteArray &rtf, QTextDocument *document)
{
    RtfReadResult result;
    if (!document) {
        result.error = QStringLiteral("no document to read into");
        return result;
    }
    if (!rtf::looksLikeRtf(rtf)) {
        result.error = QStringLiteral("not an RTF document: it does not start with {\\rtf");
        return result;
    }
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    {
        DocumentSink sink(document);
        QTextCursor batch(document);
        batch.beginEditBlock();
        rtf::parseRtf(rtf, sink);
        batch.endEditBlock();
    }
    document->setUndoRedoEnabled(undo);
    result.ok = true;
    return result;
}

QString rtfToPlainText(const QByteArray &rtf)
{
    PlainTextSink sink;
    if (!rtf::parseRtf(rtf, sink))
        return QString();
    return sink.result();
}

QString rtfDocumentText(const QTextDocument &document)
{
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            out += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QString text = fragment.text();
            if (fragment.charFormat().fontCapitalization() == QFont::AllUppercase)
                text = text.toUpper();
            for (QChar &c : text) {
                if (c == QChar::LineSeparator)
                    c = QLatin1Char('\n');
            }
            out += text;
        }
    }
    return out;
}
