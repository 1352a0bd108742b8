// The RTF writer, and reading back what it writes.

#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "RtfTestSupport.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// One block with one run in the default format; the escapes test looks for substrings of this
// output.
QByteArray writePlain(const QString &text)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(text);
    return RtfWriter::write(doc);
}

} // namespace

class RtfWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void headerAndTables();
    void sevenBitAscii();
    void escapes_data();
    void escapes();
    void paragraphGroups();
    void roundTripInEveryLanguage_data();
    void roundTripInEveryLanguage();
    void roundTripIsStable();
    void roundTripKeepsParagraphStructure_data();
    void roundTripKeepsParagraphStructure();
    void fontNamesAreEscaped();
    void roundTripOfEditedHtml();
    void eastAsianRunsNameTheirDoubleByteFont();
};

void RtfWriterTest::headerAndTables()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontFamilies({QStringLiteral("Arial")});
    cursor.insertText(QStringLiteral("x"), red);
    const QByteArray rtf = RtfWriter::write(doc);

    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"));
    // Trailing white space after the final brace is allowed.
    QVERIFY(rtf.trimmed().endsWith('}'));
    // f0 is the document's default face; the colour table starts with the automatic entry.
    QVERIFY(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset0 " + doc.defaultFont().family().toLatin1()
                         + ";}{\\f1\\fnil\\fcharset0 Arial;}}"));
    // The ";" is the automatic entry, so red is entry 1, which the run selects with \cf1.
    QVERIFY(rtf.contains("{\\colortbl;\\red255\\green0\\blue0;}"));
    QVERIFY(rtf.contains("\\f1") && rtf.contains("\\cf1"));
}

void RtfWriterTest::sevenBitAscii()
{
    QTextDocument doc;
    rtftest::buildFormattedDocument(doc, rtftest::languageSamples().join(QLatin1Char(' ')));
    const QByteArray rtf = RtfWriter::write(doc);
    // No UTF-8 byte order mark is written.
    QVERIFY(!rtf.startsWith("\xEF\xBB\xBF"));
    for (char c : rtf)
        QVERIFY2(static_cast<unsigned char>(c) < 0x80, "non-ASCII byte in the output");
}

void RtfWriterTest::escapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("readBack");
    // Most rows read back exactly the text written, so row() passes the text as both input and
    // expected result.
    const auto row = [](const char *name, const QString &text, const QByteArray &rtf) {
        QTest::newRow(name) << text << rtf << text;
    };
    row("backslash and braces", QStringLiteral("a\\b{c}"), " a\\\\b\\{c\\}}");
    row("tab", QStringLiteral("a\tb"), " a\\tab b}");
    row("no-break space, soft and no-break hyphen", QStringLiteral("a\u00A0b\u00ADc\u2011d"),
        " a\\~b\\-c\\_d}");
    // é is 233 with cp1252 fallback byte \'e9, € is 8364 with \'80, and ő, which cp1252 lacks,
    // falls back to "?".
    row("latin-1 letter, cp1252 fallback", QStringLiteral("é"), " \\u233\\'e9}");
    row("euro, cp1252 fallback", QStringLiteral("€"), " \\u8364\\'80}");
    row("no cp1252 form", QStringLiteral("ő"), " \\u337?}");
    // U+F0B7 is 61623, above 32767, and is written as 61623 - 65536 = -3913.
    row("above 32767 is negative", QStringLiteral("\uF0B7"), " \\u-3913?}");
    // U+1F60A goes out as its UTF-16 pair 0xD83D and 0xDE0A, each less 65536: -10179 and -8694.
    row("surrogate pair", QStringLiteral("😊"), " \\u-10179?\\u-8694?}");
    // The space after the last header word is its delimiter, so two leading spaces appear as three
    // spaces before "x".
    row("leading spaces survive the delimiter", QStringLiteral("  x"), "   x}");
    // U+2028 is written as \line and reads back as "\n".
    QTest::newRow("line break") << QStringLiteral("a\u2028b") << QByteArray(" a\\line b}")
                                << QStringLiteral("a\nb");
    // U+0001 is dropped on write.
    QTest::newRow("control codes dropped") << QStringLiteral("a\u0001b") << QByteArray(" ab}")
                                           << QStringLiteral("ab");
}

void RtfWriterTest::escapes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, rtf);
    QFETCH(QString, readBack);
    const QByteArray written = writePlain(text);
    // On failure the whole output is printed.
    QVERIFY2(written.contains(rtf), written.constData());
    QCOMPARE(rtfToPlainText(written), readBack);
}

void RtfWriterTest::paragraphGroups()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // 48 px at 15 twips a pixel is \li720; the -12 px indent below is \fi-180.
    centred.setLeftMargin(48);
    cursor.setBlockFormat(centred);
    cursor.insertText(QStringLiteral("one"));
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    justified.setTextIndent(-12);
    cursor.insertBlock(justified);
    cursor.insertText(QStringLiteral("two"));
    const QByteArray rtf = RtfWriter::write(doc);
    // Each paragraph opens its own group with \pard and its settings before its runs.
    QVERIFY2(rtf.contains("{\\pard\\qc\\li720{"), rtf.constData());
    QVERIFY2(rtf.contains("{\\pard\\qj\\fi-180{"), rtf.constData());
    // Each of the two paragraphs ends its group with "\par}".
    QCOMPARE(rtf.count("\\par}"), 2);
}

void RtfWriterTest::roundTripInEveryLanguage_data()
{
    QTest::addColumn<QString>("text");
    // Row names pair with the samples by index.
    const char *names[] = {"pt", "de", "en", "es", "fr", "it"};
    const QStringList samples = rtftest::languageSamples();
    for (int i = 0; i < samples.size(); ++i)
        QTest::newRow(names[i]) << samples.at(i);
    QTest::newRow("symbols") << QStringLiteral("€ – — ‘’ “” … ™ © ½ 😊 ő Ω 日本 ß ẞ ñ è ì ã ç ü");
}

void RtfWriterTest::roundTripInEveryLanguage()
{
    QFETCH(QString, text);
    QTextDocument original;
    rtftest::buildFormattedDocument(original, text);
    const QByteArray rtf = RtfWriter::write(original);

    QTextDocument read;
    QVERIFY(RtfReader::read(rtf, &read).ok);
    QCOMPARE(read.toPlainText(), original.toPlainText());
    // Formats must survive too, not only the text.
    QCOMPARE(rtftest::describe(read), rtftest::describe(original));
}

void RtfWriterTest::roundTripIsStable()
{
    // What the writer writes from a document it read is byte for byte what it wrote before.
    QTextDocument original;
    rtftest::buildFormattedDocument(original, rtftest::languageSamples().join(QLatin1Char(' ')));
    const QByteArray first = RtfWriter::write(original);
    QTextDocument read;
    QVERIFY(RtfReader::read(first, &read).ok);
    // Reading the output and writing again must give the same bytes.
    QCOMPARE(RtfWriter::write(read), first);
}

void RtfWriterTest::roundTripKeepsParagraphStructure_data()
{
    QTest::addColumn<QString>("text");
    // An empty document still has one block; "\n\n" gives three empty blocks.
    QTest::newRow("empty document") << QString();
    QTest::newRow("one paragraph") << QStringLiteral("one");
    QTest::newRow("empty paragraphs between") << QStringLiteral("a\n\n\nb");
    QTest::newRow("empty first and last") << QStringLiteral("\na\n");
    QTest::newRow("only empty paragraphs") << QStringLiteral("\n\n");
}

void RtfWriterTest::roundTripKeepsParagraphStructure()
{
    QFETCH(QString, text);
    QTextDocument original;
    original.setPlainText(text);
    QTextDocument read;
    QVERIFY(RtfReader::read(RtfWriter::write(original), &read).ok);
    // Equal block counts catch an empty paragraph lost or added at either end.
    QCOMPARE(read.blockCount(), original.blockCount());
    QCOMPARE(read.toPlainText(), text);
}

void RtfWriterTest::fontNamesAreEscaped()
{
    QTextDocument doc;
    QTextCharFormat odd;
    // The name holds ";", which ends a font-table entry, braces and non-ASCII letters, all of
    // which must be escaped to survive.
    odd.setFontFamilies({QStringLiteral("Ünïcode; {Face}")});
    QTextCursor(&doc).insertText(QStringLiteral("x"), odd);
    QTextDocument read;
    QVERIFY(RtfReader::read(RtfWriter::write(doc), &read).ok);
    QCOMPARE(read.firstBlock().begin().fragment().charFormat().fontFamilies().toStringList(),
             QStringList{QStringLiteral("Ünïcode; {Face}")});
}

void RtfWriterTest::roundTripOfEditedHtml()
{
    // Content as a rich-text box holds it after the user formatted it or pasted HTML.
    QTextDocument original;
    original.setHtml(QStringLiteral(
        "<p align=center style='margin-top:12px'><span style='font-family:Georgia; font-size:14pt'>"
        "<b>Título</b> <i>itálico</i> <u>sublinhado</u> <s>riscado</s></span></p>"
        "<p align=justify style='margin-left:30px; text-indent:-15px'>Texto <span style='color:#336699'>"
        "azul</span> e x<sup>2</sup> H<sub>2</sub>O<br>nova linha</p><p></p>"
        "<p align=right><span style='font-variant:small-caps'>Fim</span></p>"));
    QTextDocument read;
    QVERIFY(RtfReader::read(RtfWriter::write(original), &read).ok);
    QCOMPARE(rtftest::describe(read), rtftest::describe(original));
}

void RtfWriterTest::eastAsianRunsNameTheirDoubleByteFont()
{
    // Without it word processors show CJK text in a face and size of their own choosing.
    QTextDocument doc;
    QTextCharFormat big;
    big.setFontPointSize(15);
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("latin "));
    cursor.insertText(QStringLiteral("日本語"), big);
    const QByteArray rtf = RtfWriter::write(doc);
    // 15 pt gives \fs30 and \afs30; \dbch\af0 names f0 as the double-byte font, and \loch follows
    // before the text.
    QVERIFY2(rtf.contains("{\\f0\\fs30\\dbch\\af0\\afs30\\loch \\u26085?"), rtf.constData());
    // Only the CJK run gets \dbch; the "latin " run has none.
    QCOMPARE(rtf.count("\\dbch"), 1);
}

QTEST_MAIN(RtfWriterTest)
#include "tst_rtfwriter.moc"
