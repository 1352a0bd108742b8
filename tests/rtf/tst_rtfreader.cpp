// The RTF reader: tokenizer, code pages, Unicode, destinations, formats and damaged input.

#include "rtf/RtfReader.h"

#include <QColor>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The text fragments of a document, block by block, with the format each was read with.
QList<QTextFragment> fragmentsOf(const QTextDocument &doc)
{
    // Walks every block in order and every fragment inside it. A fragment is a run of text sharing
    // one character format, so text whose format differs from its neighbours shows up as an entry
    // of its own, and empty blocks add nothing.
    QList<QTextFragment> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.append(it.fragment());
    }
    return out;
}

// The format of the first character of `text` in the document.
QTextCharFormat formatOf(const QTextDocument &doc, const QString &text)
{
    // Only the first occurrence counts. A missing text logs both strings and returns a default
    // format, so the caller's comparison fails instead of reading a wrong position.
    const qsizetype at = doc.toPlainText().indexOf(text);
    if (at < 0) {
        qWarning() << "no" << text << "in" << doc.toPlainText();
        return QTextCharFormat();
    }
    // QTextCursor takes a non-const document; the cursor here only reads.
    QTextCursor cursor(const_cast<QTextDocument *>(&doc));
    // QTextCursor::charFormat reports the format of the character before the cursor, so the cursor
    // goes one past the match: for "plain " found at 0 it sits at 1 and reports the format of 'p'.
    cursor.setPosition(int(at) + 1);
    return cursor.charFormat();
}

} // namespace

// Each private slot is a QtTest case; a slot ending in _data supplies the rows for the slot of the
// same name.
class RtfReaderTest : public QObject
{
    Q_OBJECT

private slots:
    // The attack's worst synopses: reading within limits stops at the first one reached, so
    // that laying out the result is quick; a normal synopsis is read whole.
    void readsWithinLimits_data()
    {
        // cut and wordsBroken are the flags the result must report for that row.
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("wordsBroken");
        QTest::newRow("normal") << QByteArray("{\\rtf1\\ansi Two short\\par paragraphs.\\par}") << false << false;
        // 1 << 20 is 1,048,576 letters with no break opportunity: enough to reach the character
        // limit, and far longer than the longest-word limit.
        QTest::newRow("one 1 MB word") << "{\\rtf1\\ansi " + QByteArray(1 << 20, 'x') + "}" << true << true;
        // 5,000 letters stay under the character limit, so nothing is cut, but they exceed the
        // longest-word limit, so breaks must be inserted.
        QTest::newRow("one 5 KB word") << "{\\rtf1\\ansi " + QByteArray(5000, 'x') + "}" << false << true;
        // Five million \par are far past the paragraph limit; the paragraphs are empty, so there
        // is no word to break.
        QTest::newRow("5 million empty paragraphs") << "{\\rtf1\\ansi " + QByteArray("\\par ").repeated(5'000'000) + "}"
                                                    << true << false;
    }

    void readsWithinLimits()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(bool, cut);
        QFETCH(bool, wordsBroken);
        // Aggregate initialisation fills the fields of RtfReadLimits in their declared order; the
        // checks below use them by name.
        const RtfReadLimits limits{100'000, 2'000, 1'000};
        QTextDocument doc;
        const RtfReadResult result = RtfReader::read(rtf, &doc, limits);
        QVERIFY(result.ok);
        QCOMPARE(result.cut, cut);
        QCOMPARE(result.wordsBroken, wordsBroken);
        // Even with millions of \par in the input, the document holds no more blocks than the
        // paragraph limit.
        QVERIFY(doc.blockCount() <= limits.paragraphs);
        const QString text = doc.toPlainText();
        // The bound is the character limit plus one character for each longestWord characters,
        // which is room for one inserted break per broken run on top of the kept text.
        QVERIFY(text.size() <= limits.characters + limits.characters / limits.longestWord);
        // No run without a break opportunity is longer than the limit.
        qsizetype run = 0;
        for (const QChar c : text) {
            // Only white space or U+200B resets the counter; every other character extends the
            // run, so the check fails at the first run one character longer than longestWord.
            run = c.isSpace() || c == QChar(0x200B) ? 0 : run + 1;
            QVERIFY(run <= limits.longestWord);
        }
        // The limited read is compared with the unlimited conversion only when the result reports
        // neither cut nor broken words.
        if (!cut && !wordsBroken)
            QCOMPARE(text, rtfToPlainText(rtf));
    }

    void plainText_data();
    void plainText();
    void documentTextMatchesPlainText_data() { plainText_data(); }
    void documentTextMatchesPlainText();
    void looksLikeRtf_data();
    void looksLikeRtf();
    void notRtfLeavesDocumentAlone();
    void characterFormats();
    void colorTableWithAndWithoutAutoEntry_data();
    void colorTableWithAndWithoutAutoEntry();
    void doubleByteAssociatedFont();
    void paragraphFormats();
    void plainAndPardReset();
    void lastParagraphWithoutParKeepsItsFormat();
    void replacesPreviousContent();
    void deepNestingIsBounded();
    void hostileInputStaysBounded_data();
    void hostileInputStaysBounded();
};

// These rows serve two slots: plainText checks the direct conversion, and
// documentTextMatchesPlainText checks the text of the document the reader builds against the same
// expectation.
void RtfReaderTest::plainText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // Tokenizer
    QTest::newRow("space ends a control word") << QByteArray("{\\rtf1 \\b Hello\\b0  world}")
                                               << "Hello world";
    // A space delimiter is consumed (previous row), but a non-letter such as ';' ends \par and
    // stays in the text.
    QTest::newRow("non-letter ends a control word, kept")
        << QByteArray("{\\rtf1 a\\par;b}") << "a\n;b";
    QTest::newRow("negative parameter") << QByteArray("{\\rtf1 \\fi-360 x}") << "x";
    // A hyphen followed by no digits is no parameter: \b ends there, and "-" and the space after
    // it are kept as text.
    QTest::newRow("hyphen without digits is text") << QByteArray("{\\rtf1 \\b- x}") << "- x";
    QTest::newRow("line ends are not text") << QByteArray("{\\rtf1 a\r\nb\nc}") << "abc";
    QTest::newRow("escaped specials") << QByteArray("{\\rtf1 \\\\ \\{ \\}}") << "\\ { }";
    QTest::newRow("symbols") << QByteArray("{\\rtf1 a\\~b\\-c\\_d}")
                             << u(u"a\u00A0b\u00ADc\u2011d");
    QTest::newRow("tab and line") << QByteArray("{\\rtf1 a\\tab b\\line c}") << "a\tb\nc";
    QTest::newRow("named characters")
        << QByteArray("{\\rtf1 \\lquote a\\rquote \\ldblquote b\\rdblquote \\emdash\\endash\\bullet}")
        << u(u"\u2018a\u2019\u201Cb\u201D\u2014\u2013\u2022");
    // A backslash followed by a line feed acts as \par.
    QTest::newRow("backslash before a line end is a paragraph")
        << QByteArray("{\\rtf1 a\\\nb}") << "a\nb";
    // This control word has 38 letters; it is dropped together with the space that delimits it,
    // leaving "ab".
    QTest::newRow("keyword longer than 32 letters is ignored")
        << QByteArray("{\\rtf1 a\\abcdefghijklmnopqrstuvwxyzabcdefghijkl b}") << "ab";
    // After \bin4 and its delimiting space, the four bytes "}{\x" are skipped as data, so their
    // braces do not count; the "}" that follows closes the group opened before \bin.
    QTest::newRow("bin bytes skipped, braces inside them too")
        << QByteArray("{\\rtf1 a{\\bin4 }{\\x}b}") << "ab";
    // \bin asks for more bytes than remain; reading stops at the end with the text before it kept.
    QTest::newRow("bin beyond the end") << QByteArray("{\\rtf1 a\\bin99999 xyz}") << "a";

    // Code pages
    QTest::newRow("ansi is cp1252") << QByteArray("{\\rtf1\\ansi \\'93hi\\'94 \\'80}")
                                    << u(u"\u201Chi\u201D \u20AC");
    QTest::newRow("ansicpg1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}")
                                 << u(u"\u041F\u0440\u0438");
    QTest::newRow("pc is cp437") << QByteArray("{\\rtf1\\pc \\'82\\'b0}") << u(u"\u00E9\u2591");
    QTest::newRow("pca is cp850") << QByteArray("{\\rtf1\\pca \\'9b}") << u(u"\u00F8");
    QTest::newRow("mac roman") << QByteArray("{\\rtf1\\mac \\'8e\\'a5}") << u(u"\u00E9\u2022");
    // The same byte \'c8 gives a different character under \f0 (\fcharset238) and under \f1
    // (\fcharset0), because each font's charset picks the code page.
    QTest::newRow("font charset wins over the document page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset238 A;}{\\f1\\fcharset0 B;}}"
                      "\\f0\\'c8\\f1\\'c8}")
        << u(u"\u010C\u00C8");
    QTest::newRow("deff font's charset without \\f")
        << QByteArray("{\\rtf1\\ansi\\deff1{\\fonttbl{\\f1\\fcharset161 G;}}\\'e1}") << u(u"\u03B1");
    QTest::newRow("default charset follows the document")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset1 A;}}\\f0\\'c0}")
        << u(u"\u0410");
    QTest::newRow("font cpg wins over its charset")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset0\\cpg1253 A;}}\\f0\\'e1}") << u(u"\u03B1");
    // Under code page 932, \'82\'a0 form one character and \'93\'fa another, so the escapes are
    // decoded in pairs, not one byte at a time.
    QTest::newRow("double-byte page, bytes decoded together")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'93\\'fa}") << u(u"\u3042\u65E5");
    QTest::newRow("shift-jis font, escaped lead and raw trail")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS;}}\\f0\\'82\\'a0\\'81@}")
        << u(u"\u3042\u3000");
    QTest::newRow("raw 8-bit text uses the code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \xe8\x9a}") << u(u"\u010D\u0161");
    QTest::newRow("font name decoded in its own charset")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset204 \\'c0;}}\\f0 x}") << "x";

    // Unicode
    QTest::newRow("\\u with a fallback byte skipped") << QByteArray("{\\rtf1 \\u233\\'e9t\\u233 e}")
                                                      << u(u"\u00E9t\u00E9");
    QTest::newRow("negative \\u") << QByteArray("{\\rtf1 \\u-3913?}") << u(u"\uF0B7");
    QTest::newRow("uc2 skips two, \\'hh counts as one")
        << QByteArray("{\\rtf1 {\\uc2\\u228\\'E8a}b}") << u(u"\u00E4b");
    QTest::newRow("uc is scoped to its group")
        << QByteArray("{\\rtf1 {\\uc2\\u228??}\\u228?x}") << u(u"\u00E4\u00E4x");
    QTest::newRow("uc0 skips nothing") << QByteArray("{\\rtf1\\uc0\\u228 x}") << u(u"\u00E4x");
    QTest::newRow("a control word counts as one fallback character")
        << QByteArray("{\\rtf1 \\u8364\\tab x}") << u(u"\u20ACx");
    QTest::newRow("a group end stops the skip")
        << QByteArray("{\\rtf1 {\\uc3\\u8364 a}b}") << u(u"\u20ACb");
    // -10179 + 65536 is 0xD83D, a high surrogate, and -8694 + 65536 is 0xDE0A, a low one; together
    // they form U+1F60A.
    QTest::newRow("surrogate pair joined")
        << QByteArray("{\\rtf1 \\u-10179?\\u-8694?}") << u(u"\U0001F60A");
    // -10240 is 0xD800 and -9216 is 0xDC00; a surrogate without its partner becomes U+FFFD.
    QTest::newRow("unpaired high") << QByteArray("{\\rtf1\\uc0 a\\u-10240 b}") << u(u"a\uFFFDb");
    QTest::newRow("unpaired low") << QByteArray("{\\rtf1\\uc0 a\\u-9216 b}") << u(u"a\uFFFDb");
    QTest::newRow("pair in the wrong order")
        << QByteArray("{\\rtf1\\uc0 \\u-9216\\u-10240 b}") << u(u"\uFFFD\uFFFDb");
    QTest::newRow("high at the end of the document")
        << QByteArray("{\\rtf1\\uc0 a\\u-10240}") << u(u"a\uFFFD");
    // 99999 lies outside the 16-bit range, so it gives U+FFFD and the "?" is skipped as its
    // fallback.
    QTest::newRow("out-of-range \\u") << QByteArray("{\\rtf1 \\u99999?x}") << u(u"\uFFFDx");
    QTest::newRow("upr reads the unicode version")
        << QByteArray("{\\rtf1 {\\upr{ansi}{\\*\\ud{\\u945?}}}}") << u(u"\u03B1");

    // Destinations
    QTest::newRow("ignorable destination")
        << QByteArray("{\\rtf1 a{\\*\\unknownthing x{y}z}b}") << "ab";
    QTest::newRow("skipped destinations")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1 Normal;}}{\\info{\\title T}}a{\\pict\\wmetafile8 0a0b}"
                      "{\\object{\\objdata 00}}{\\header H}{\\footer F}{\\footnote N}b}")
        << "ab";
    // The \fldinst instruction is skipped; only the \fldrslt text is shown.
    QTest::newRow("field shows its result")
        << QByteArray("{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt{here}}}.}")
        << "see here.";
    // \v hides text until \v0 or the end of its group.
    QTest::newRow("hidden text left out") << QByteArray("{\\rtf1 a{\\v secret}b\\v c\\v0 d}") << "abd";
    QTest::newRow("all caps given in capitals") << QByteArray("{\\rtf1 a{\\caps bc}d}") << "aBCd";
    QTest::newRow("list text kept") << QByteArray("{\\rtf1{\\listtext 1.\\tab}item}") << "1.\titem";

    // Paragraphs and tables
    QTest::newRow("final par makes no empty paragraph") << QByteArray("{\\rtf1 a\\par}") << "a";
    QTest::newRow("an empty paragraph before the final par")
        << QByteArray("{\\rtf1 a\\par\\par}") << "a\n";
    QTest::newRow("empty document") << QByteArray("{\\rtf1}") << "";
    // Cells are joined with a tab and each \row ends a paragraph, so the second row's empty first
    // cell gives "\td".
    QTest::newRow("table flattened")
        << QByteArray("{\\rtf1\\trowd\\cellx100\\cellx200\\pard\\intbl a\\cell b\\cell\\row"
                      "\\trowd\\pard\\intbl\\cell d\\cell\\row\\pard after\\par}")
        << "a\tb\n\td\nafter";
    // \page and \sect end paragraphs, but a \page directly followed by \par and a final \sect add
    // no empty paragraph.
    QTest::newRow("page and section breaks") << QByteArray("{\\rtf1 a\\page b\\par\\sect c\\page\\par d\\sect}")
                                             << "a\nb\nc\nd";

    // Damaged input
    QTest::newRow("missing closing braces") << QByteArray("{\\rtf1 a{\\b b") << "ab";
    // The brace that closes the outer group ends reading; " b}" after it is ignored.
    QTest::newRow("extra closing brace ends the document")
        << QByteArray("{\\rtf1 a}} b}") << "a";
    QTest::newRow("truncated in a control word") << QByteArray("{\\rtf1 a\\pa") << "a";
    QTest::newRow("truncated after a backslash") << QByteArray("{\\rtf1 a\\") << "a";
    QTest::newRow("truncated in a hex escape") << QByteArray("{\\rtf1 a\\'4") << "a";
    QTest::newRow("bad hex after \\u is its fallback")
        << QByteArray("{\\rtf1 x\\u345\\'3?x\\par}") << u(u"x\u0159x");
    QTest::newRow("bad hex carries no character") << QByteArray("{\\rtf1 a\\'zzb}") << "ab";
    // The incomplete \'4 does not consume the "}", which still closes its group.
    QTest::newRow("hex escape does not swallow a brace")
        << QByteArray("{\\rtf1 {a\\'4}b}") << "ab";
    // Each parameter is far outside int range; reading goes on and keeps the text.
    QTest::newRow("huge parameters")
        << QByteArray("{\\rtf1\\uc99999999999999999999 \\fs-99999999999999 \\li99999999999999999 "
                      "\\f99999999999999999999 a}")
        << "a";
    QTest::newRow("control codes are not text")
        << QByteArray("{\\rtf1 a\\'0a\\'0d\x01\\u0?b\\u8233?c}") << "ab\nc";
    // -560, -559 and -4 are U+FDD0, U+FDD1 and U+FFFC, code points QTextDocument uses for frame
    // starts, frame ends and objects, so they are dropped.
    QTest::newRow("text document marks are not text")
        << QByteArray("{\\rtf1 a\\u-560?\\u-559?\\u-4?b}") << "ab";
}

void RtfReaderTest::plainText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(rtfToPlainText(rtf), expected);
}

void RtfReaderTest::documentTextMatchesPlainText()
{
    // The document the reader builds holds the same text as the direct conversion.
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QTextDocument doc;
    QVERIFY(RtfReader::read(rtf, &doc).ok);
    QCOMPARE(rtfDocumentText(doc), expected);
}

void RtfReaderTest::looksLikeRtf_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("rtf");
    QTest::newRow("rtf") << QByteArray("{\\rtf1\\ansi x}") << true;
    QTest::newRow("without version") << QByteArray("{\\rtf x}") << true;
    QTest::newRow("leading white space") << QByteArray(" \r\n\t{\\rtf1}") << true;
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF{\\rtf1}") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("plain text") << QByteArray("Hello") << false;
    QTest::newRow("html") << QByteArray("<html><body>{\\rtf1}</body></html>") << false;
    QTest::newRow("brace only") << QByteArray("{") << false;
    QTest::newRow("upper case") << QByteArray("{\\RTF1}") << false;
    QTest::newRow("bmp") << QByteArray("BM\x36\0\0\0", 6) << false;
}

void RtfReaderTest::looksLikeRtf()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, rtf);
    // The leading :: calls the free function, which this slot of the same name hides inside the
    // class.
    QCOMPARE(::looksLikeRtf(data), rtf);
    // Input rejected as not RTF also converts to empty text.
    if (!rtf)
        QVERIFY(rtfToPlainText(data).isEmpty());
}

void RtfReaderTest::notRtfLeavesDocumentAlone()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("kept"));
    // The input starts with a ZIP signature instead of "{\rtf".
    const RtfReadResult result = RtfReader::read("PK\x03\x04 not rtf", &doc);
    QVERIFY(!result.ok);
    QVERIFY(result.error.contains(QLatin1String("not an RTF document")));
    // A failed read leaves the existing content untouched.
    QCOMPARE(doc.toPlainText(), QStringLiteral("kept"));

    // A null document fails the read.
    QVERIFY(!RtfReader::read("{\\rtf1 x}", nullptr).ok);
}

// \deff0 gives Arial to text without \f, and font sizes are in half points, so \fs36 is 18 pt;
// text without \fs is 12 pt.
void RtfReaderTest::characterFormats()
{
    QTextDocument doc;
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}"
        "plain {\\b bold} {\\i italic} {\\ul under} {\\ulnone\\ul\\ulnone none} {\\strike struck} "
        "{\\f1\\fs36 times18} {\\cf1 red} {\\super up} {\\sub down} {\\scaps small} "
        "{\\b\\b0 notbold}}";
    QVERIFY(RtfReader::read(rtf, &doc).ok);

    const QTextCharFormat plain = formatOf(doc, QStringLiteral("plain "));
    QCOMPARE(plain.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    QCOMPARE(plain.fontPointSize(), 12.0);
    QCOMPARE(plain.fontWeight(), int(QFont::Normal));
    QVERIFY(!plain.fontItalic());
    QCOMPARE(plain.foreground().style(), Qt::NoBrush);

    QCOMPARE(formatOf(doc, QStringLiteral("bold")).fontWeight(), int(QFont::Bold));
    QVERIFY(formatOf(doc, QStringLiteral("italic")).fontItalic());
    QVERIFY(formatOf(doc, QStringLiteral("under")).fontUnderline());
    QVERIFY(!formatOf(doc, QStringLiteral("none")).fontUnderline());
    QVERIFY(formatOf(doc, QStringLiteral("struck")).fontStrikeOut());
    const QTextCharFormat times = formatOf(doc, QStringLiteral("times18"));
    QCOMPARE(times.fontFamilies().toStringList(), QStringList{QStringLiteral("Times New Roman")});
    QCOMPARE(times.fontPointSize(), 18.0);
    QCOMPARE(formatOf(doc, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    QCOMPARE(formatOf(doc, QStringLiteral("up")).verticalAlignment(),
             QTextCharFormat::AlignSuperScript);
    QCOMPARE(formatOf(doc, QStringLiteral("down")).verticalAlignment(),
             QTextCharFormat::AlignSubScript);
    QCOMPARE(formatOf(doc, QStringLiteral("small")).fontCapitalization(), QFont::SmallCaps);
    // \b0 after \b in the same group turns bold off.
    QCOMPARE(formatOf(doc, QStringLiteral("notbold")).fontWeight(), int(QFont::Normal));
}

void RtfReaderTest::colorTableWithAndWithoutAutoEntry_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("expected");   // invalid: automatic colour
    // A table starting with ";" has an empty first entry, the automatic colour, so \cf0 leaves the
    // foreground unset and \cf1 is the first RGB entry.
    QTest::newRow("auto entry, cf0 is automatic") << QByteArray("{\\colortbl;\\red0\\green0\\blue255;}")
                                                  << 0 << QColor();
    QTest::newRow("auto entry, cf1") << QByteArray("{\\colortbl;\\red0\\green0\\blue255;}") << 1
                                     << QColor(0, 0, 255);
    // Without the leading ";", \cf0 selects the first listed colour.
    QTest::newRow("no auto entry, cf0 is the first colour")
        << QByteArray("{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;"
                      "\\red0\\green128\\blue0;\\red0\\green0\\blue255;}")
        << 0 << QColor(0, 0, 0);
    QTest::newRow("no auto entry, cf3 is blue")
        << QByteArray("{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;"
                      "\\red0\\green128\\blue0;\\red0\\green0\\blue255;}")
        << 3 << QColor(0, 0, 255);
    // \cf9 points past a two-entry table and falls back to automatic.
    QTest::newRow("index past the table is automatic")
        << QByteArray("{\\colortbl;\\red1\\green2\\blue3;}") << 9 << QColor();
    // Components are clamped to 0..255: 999 becomes 255 and -5 becomes 0.
    QTest::newRow("components clamped")
        << QByteArray("{\\colortbl;\\red999\\green-5\\blue128;}") << 1 << QColor(255, 0, 128);
}

void RtfReaderTest::colorTableWithAndWithoutAutoEntry()
{
    QFETCH(QByteArray, table);
    QFETCH(int, index);
    QFETCH(QColor, expected);
    QTextDocument doc;
    // Builds, for example, "{\rtf1{\colortbl;...}\cf1 x}" from the row.
    QVERIFY(RtfReader::read("{\\rtf1" + table + "\\cf" + QByteArray::number(index) + " x}", &doc).ok);
    const QTextCharFormat f = formatOf(doc, QStringLiteral("x"));
    // Automatic colour means no foreground brush rather than some colour.
    if (expected.isValid())
        QCOMPARE(f.foreground().color(), expected);
    else
        QCOMPARE(f.foreground().style(), Qt::NoBrush);
}

void RtfReaderTest::doubleByteAssociatedFont()
{
    // \af and \afs after \dbch apply to text that \dbch marks, as LibreOffice writes CJK text.
    QTextDocument doc;
    // In the first group \dbch comes last, so \af1 and \afs36 apply: Asian at 18 pt. The second
    // group ends with \loch and the third is \rtlch, so their letters keep \f0 and \fs24: Latin at
    // 12 pt.
    QVERIFY(RtfReader::read("{\\rtf1{\\fonttbl{\\f0 Latin;}{\\f1 Asian;}}\\f0\\fs24 "
                            "{\\hich\\af0\\loch\\f0\\dbch\\af1\\afs36\\dbch x}"
                            "{\\dbch\\af1\\afs36\\loch y}{\\rtlch\\afs40 z}}",
                            &doc)
                .ok);
    const QTextCharFormat x = formatOf(doc, QStringLiteral("x"));
    QCOMPARE(x.fontFamilies().toStringList(), QStringList{QStringLiteral("Asian")});
    QCOMPARE(x.fontPointSize(), 18.0);
    for (const QString &latin : {QStringLiteral("y"), QStringLiteral("z")}) {
        const QTextCharFormat f = formatOf(doc, latin);
        QCOMPARE(f.fontFamilies().toStringList(), QStringList{QStringLiteral("Latin")});
        QCOMPARE(f.fontPointSize(), 12.0);
    }
}

void RtfReaderTest::paragraphFormats()
{
    QTextDocument doc;
    QVERIFY(RtfReader::read("{\\rtf1 {\\pard\\ql l\\par}{\\pard\\qc c\\par}{\\pard\\qr r\\par}"
                            "{\\pard\\qj\\li720\\ri360\\fi-180\\sb120\\sa240 j\\par}}",
                            &doc)
                .ok);
    // Four \par in four groups give four blocks, with no empty block after the last.
    QCOMPARE(doc.blockCount(), 4);
    QCOMPARE(doc.findBlockByNumber(0).blockFormat().alignment(), Qt::AlignLeft);
    QCOMPARE(doc.findBlockByNumber(1).blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(doc.findBlockByNumber(2).blockFormat().alignment(), Qt::AlignRight);
    const QTextBlockFormat j = doc.findBlockByNumber(3).blockFormat();
    QCOMPARE(j.alignment(), Qt::AlignJustify);
    // Twips to pixels at 96 dpi: 15 twips a pixel.
    QCOMPARE(j.leftMargin(), 48.0);
    QCOMPARE(j.rightMargin(), 24.0);
    QCOMPARE(j.textIndent(), -12.0);
    QCOMPARE(j.topMargin(), 8.0);
    QCOMPARE(j.bottomMargin(), 16.0);
}

void RtfReaderTest::plainAndPardReset()
{
    QTextDocument doc;
    // \qc, \b, \i and \fs40 (20 pt) apply to "a"; \pard resets the paragraph to left aligned and
    // \plain resets the characters to 12 pt, not bold, not italic.
    QVERIFY(RtfReader::read("{\\rtf1\\qc\\b\\i\\fs40 a\\par\\pard\\plain b\\par}", &doc).ok);
    QCOMPARE(doc.findBlockByNumber(0).blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(doc.findBlockByNumber(1).blockFormat().alignment(), Qt::AlignLeft);
    const QTextCharFormat a = formatOf(doc, QStringLiteral("a"));
    const QTextCharFormat b = formatOf(doc, QStringLiteral("b"));
    QCOMPARE(a.fontWeight(), int(QFont::Bold));
    QCOMPARE(a.fontPointSize(), 20.0);
    QCOMPARE(b.fontWeight(), int(QFont::Normal));
    QVERIFY(!b.fontItalic());
    QCOMPARE(b.fontPointSize(), 12.0);
}

void RtfReaderTest::lastParagraphWithoutParKeepsItsFormat()
{
    // The group that set the format has closed when the document ends.
    QTextDocument doc;
    // There is no \par, so the last paragraph takes the alignment that was in force when its text
    // was read, even though that group has closed by the end.
    QVERIFY(RtfReader::read("{\\rtf1 {\\pard\\qc centred}}", &doc).ok);
    QCOMPARE(doc.blockCount(), 1);
    QCOMPARE(doc.firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
}

void RtfReaderTest::replacesPreviousContent()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old\nlines"));
    // Reading replaces the old content rather than appending to it.
    QVERIFY(RtfReader::read("{\\rtf1 new}", &doc).ok);
    QCOMPARE(doc.toPlainText(), QStringLiteral("new"));
    // Undo stays enabled, but the replaced content cannot be undone.
    QVERIFY(doc.isUndoRedoEnabled());
    QVERIFY(!doc.isUndoAvailable());
}

void RtfReaderTest::deepNestingIsBounded()
{
    // Far deeper than any stack could recurse; the text around the nesting survives.
    const int depth = 2000000;
    QByteArray rtf = "{\\rtf1 a";
    rtf += QByteArray(depth, '{') + "\\b deep" + QByteArray(depth, '}');
    rtf += "\\b0 z}";
    QTextDocument doc;
    QVERIFY(RtfReader::read(rtf, &doc).ok);
    // The text inside the over-deep groups is kept even though the groups are not tracked to that
    // depth.
    QCOMPARE(doc.toPlainText(), QStringLiteral("adeepz"));
    // Formatting inside the over-deep groups does not leak out of them.
    for (const QTextFragment &f : fragmentsOf(doc))
        QCOMPARE(f.charFormat().fontWeight(), int(QFont::Normal));

    // Two million groups that never close still leave their text.
    QCOMPARE(rtfToPlainText("{\\rtf1 " + QByteArray(depth, '{') + "x"), QStringLiteral("x"));
}

void RtfReaderTest::hostileInputStaysBounded_data()
{
    QTest::addColumn<QByteArray>("rtf");
    // n is the count of repetitions for each row below.
    const int n = 200000;
    QTest::newRow("many fonts") << "{\\rtf1{\\fonttbl" + QByteArray("{\\f1 x;}").repeated(n) + "}a}";
    QTest::newRow("many colours") << "{\\rtf1{\\colortbl" + QByteArray("\\red1;").repeated(n) + "}a}";
    QTest::newRow("many paragraphs") << "{\\rtf1 " + QByteArray("\\par").repeated(n) + "}";
    QTest::newRow("long digit run") << "{\\rtf1 \\fs" + QByteArray(n, '9') + " a}";
    QTest::newRow("many format changes") << "{\\rtf1 " + QByteArray("\\b a\\b0 b").repeated(n) + "}";
    QTest::newRow("many skipped fallbacks") << "{\\rtf1\\uc255 " + QByteArray("\\u65 ").repeated(n) + "}";
    QTest::newRow("unbalanced closing") << "{\\rtf1 a" + QByteArray(n, '}');
}

void RtfReaderTest::hostileInputStaysBounded()
{
    QFETCH(QByteArray, rtf);
    QElapsedTimer timer;
    timer.start();
    QTextDocument doc;
    QVERIFY(RtfReader::read(rtf, &doc).ok);
    // characterCount includes the final paragraph separator, hence the + 1: the document never
    // holds more characters than the input has bytes.
    QVERIFY(doc.characterCount() <= rtf.size() + 1);
    // Fails when reading takes 20 seconds or more; the message gives the elapsed milliseconds.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_MAIN(RtfReaderTest)
#include "tst_rtfreader.moc"
