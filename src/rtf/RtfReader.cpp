/*
 * Loads RTF, or plain text, into a QTextDocument, and gets plain text back out of RTF or a
 * document. The parser, or the plain-text line splitter, feeds a DocumentSink. The sink turns each
 * RunFormat and ParaFormat into Qt formats, inserts through a single cursor, and applies the
 * character, paragraph and word-length limits; once a limit is hit it answers false to wantsMore
 * so the feed stops. readInto clears the document and runs the whole feed inside one edit block
 * with undo switched off. PlainTextSink builds the same text without a document, using the same
 * deferred-block rule.
 */
#include "rtf/RtfReader.h"

#include "rtf/RtfParser.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// RTF measures in twips; the text document in pixels at 96 dpi.
constexpr double kTwipsPerPixel = 15.0;

// Only properties that differ from plain text are set, so unformatted runs keep the document's
// defaults; the size is always set, e.g. \fs21 gives 10.5 pt.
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

// Twips become pixels by dividing by 15, e.g. \li720 gives a 48-pixel left margin; zero values are
// left unset.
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
    DocumentSink(QTextDocument *document, const RtfReadLimits &limits)
        : m_cursor(document)
        , m_limits(limits)
    {
    }

    void text(const QString &text, const rtf::RunFormat &format) override
    {
        if (m_full || !openBlock())
            return;
        // The converted format is cached, so consecutive runs in one format reuse a single
        // QTextCharFormat.
        if (!m_haveFormat || !(format == m_lastRun)) {
            m_lastRun = format;
            m_lastFormat = toCharFormat(format);
            m_haveFormat = true;
        }
        QString piece = text;
        // With a limit of 100 and 95 characters already in, a 10-character run is cut to 5 and
        // reading stops after it.
        if (m_limits.characters > 0 && m_characters + piece.size() > m_limits.characters) {
            piece.truncate(m_limits.characters - m_characters);
            // A high surrogate left at the cut would be half a pair, so it is dropped too.
            if (!piece.isEmpty() && piece.back().isHighSurrogate())
                piece.chop(1);
            stop();
        }
        m_characters += piece.size();
        // Breaking comes after counting, so the inserted zero-width spaces do not use up the
        // character limit.
        if (m_limits.longestWord > 0)
            breakLongWords(piece);
        m_cursor.insertText(piece, m_lastFormat);
    }

    void endParagraph(const rtf::ParaFormat &format) override
    {
        if (m_full || !openBlock())
            return;
        m_cursor.setBlockFormat(toBlockFormat(format));
        // The next block is made only when something goes into it, so that the final \par
        // leaves no empty paragraph behind.
        m_blockPending = true;
        // A paragraph end also ends any word, so the count for long-word breaking starts again.
        m_wordLength = 0;
    }

    // The parser polls this, so a limit stops the read instead of just discarding the rest.
    bool wantsMore() const override { return !m_full; }
    bool cut() const { return m_cut; }
    bool wordsBroken() const { return m_wordsBroken; }

private:
    // False when the paragraph limit leaves no room for the block to open.
    bool openBlock()
    {
        if (!m_blockPending)
            return true;
        // m_paragraphs starts at 1 for the block every document has; with a limit of 3, the third
        // pending block finds 3 >= 3, and the document keeps three paragraphs.
        if (m_limits.paragraphs > 0 && m_paragraphs >= m_limits.paragraphs) {
            stop();
            return false;
        }
        m_cursor.insertBlock();
        ++m_paragraphs;
        m_blockPending = false;
        return true;
    }

    void stop()
    {
        // m_full turns away all later input; m_cut is what the caller sees in the result.
        m_full = true;
        m_cut = true;
    }

    void breakLongWords(QString &piece)
    {
        static constexpr QChar ZeroWidthSpace(0x200B);
        QString broken;
        qsizetype copied = 0;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const QChar c = piece.at(i);
            // m_wordLength carries over between calls, so a word split across format changes still
            // counts as one word.
            if (c.isSpace() || c == ZeroWidthSpace) {
                m_wordLength = 0;
                continue;
            }
            // A low surrogate is never a break point, so a surrogate pair stays whole and the
            // break moves to the next character. With a limit of 3, "abcdefg" becomes "abc", ZWSP,
            // "def", ZWSP, "g": each break restarts the count at 1 for the character after it.
            if (++m_wordLength <= m_limits.longestWord || c.isLowSurrogate())
                continue;
            broken += QStringView(piece).sliced(copied, i - copied);
            broken += ZeroWidthSpace;
            copied = i;
            m_wordLength = 1;
            m_wordsBroken = true;
        }
        if (copied > 0) {
            broken += QStringView(piece).sliced(copied);
            piece = broken;
        }
    }

    QTextCursor m_cursor;
    RtfReadLimits m_limits;
    // Set by a paragraph end and cleared when the next block is actually inserted.
    bool m_blockPending = false;
    bool m_haveFormat = false;
    rtf::RunFormat m_lastRun;
    QTextCharFormat m_lastFormat;
    qsizetype m_characters = 0;
    // Counts blocks in the document, checked against the paragraph limit before each new block.
    int m_paragraphs = 1; // a document always has its first block
    int m_wordLength = 0;
    bool m_full = false;
    bool m_cut = false;
    bool m_wordsBroken = false;
};

// Mirrors DocumentSink block for block, so its text equals rtfDocumentText() of the document.
class PlainTextSink : public rtf::RtfSink
{
public:
    void text(const QString &text, const rtf::RunFormat &format) override
    {
        openBlock();
        const qsizetype start = m_out.size();
        // All-caps text is uppercased here, and line separators become '\n' below, so the result
        // matches rtfDocumentText.
        m_out += format.caps == rtf::RunFormat::AllCaps ? text.toUpper() : text;
        for (qsizetype i = start; i < m_out.size(); ++i) {
            if (m_out.at(i) == QChar::LineSeparator)
                m_out[i] = QLatin1Char('\n');
        }
    }

    void endParagraph(const rtf::ParaFormat &) override
    {
        // The pending newline is written first, so that an empty paragraph still adds its
        // separator: "\par\par" gives "\n", just as the document gets two empty blocks.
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
    return read(rtf, document, RtfReadLimits{});
}

namespace {

// Replaces the document's content with what feed gives the sink, in one edit block without undo.
template <typename Feed>
RtfReadResult readInto(QTextDocument *document, const RtfReadLimits &limits, Feed feed)
{
    RtfReadResult result;
    // The previous undo setting is restored afterwards; the load itself is never recorded as an
    // undoable step.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    {
        // The clearing goes in the edit block too: the layout then sees one new document, which
        // it lays out as far as is shown and the rest a step at a time, not an empty one and
        // then a change to lay out whole.
        QTextCursor batch(document);
        batch.beginEditBlock();
        document->clear();
        {
            DocumentSink sink(document, limits);
            feed(sink);
            result.cut = sink.cut();
            result.wordsBroken = sink.wordsBroken();
        }
        batch.endEditBlock();
    }
    document->setUndoRedoEnabled(undo);
    // Reaching the end counts as success even if the sink stopped early; result.cut tells the
    // caller about that.
    result.ok = true;
    return result;
}

} // namespace

RtfReadResult RtfReader::read(const QByteArray &rtf, QTextDocument *document, const RtfReadLimits &limits)
{
    RtfReadResult result;
    // Both checks come before readInto, because readInto clears the document; so a failed read
    // leaves the document as it was.
    if (!document) {
        result.error = QStringLiteral("no document to read into");
        return result;
    }
    if (!rtf::looksLikeRtf(rtf)) {
        result.error = QStringLiteral("not an RTF document: it does not start with {\\rtf");
        return result;
    }
    // parseRtf's return value is not needed, because looksLikeRtf has already accepted the data.
    return readInto(document, limits, [&rtf](DocumentSink &sink) { rtf::parseRtf(rtf, sink); });
}

RtfReadResult RtfReader::readPlainText(const QString &text, QTextDocument *document, const RtfReadLimits &limits)
{
    if (!document) {
        RtfReadResult result;
        result.error = QStringLiteral("no document to read into");
        return result;
    }
    return readInto(document, limits, [&text](DocumentSink &sink) {
        const rtf::RunFormat format;
        // The loop runs while start <= size so that the text after the last '\n' gets its own
        // pass. "a\nb" gives two paragraphs. A trailing '\n' only leaves a block pending, which is
        // never opened.
        for (qsizetype start = 0; start <= text.size() && sink.wantsMore();) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = text.size();
            QStringView line = QStringView(text).sliced(start, end - start);
            // CRLF line ends lose their '\r', so Windows text makes no stray characters.
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            // Empty lines send no text, only a paragraph end, so they become empty blocks.
            if (!line.isEmpty())
                sink.text(line.toString(), format);
            if (end < text.size())
                sink.endParagraph(rtf::ParaFormat());
            start = end + 1;
        }
    });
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
        // Blocks are joined by '\n' without one after the last, matching PlainTextSink's deferred
        // separator.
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
