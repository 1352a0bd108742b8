// RTF written by other programs (the shared corpus, with the texts their own projects expect).
// The corpus lies beside the project and is never copied into it; without it these tests skip.

#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString corpusDir()
{
    // The macro must expand to a string literal, which is joined to the suffix at compile time.
    return QStringLiteral(QUINDRELO_SHARED_DIR "/corpus/rtf");
}

QString collapsed(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

QTextCharFormat formatOf(QTextDocument &doc, const QString &text)
{
    // indexOf is case-sensitive, and it works on the stored text, not on the text as displayed.
    const qsizetype at = doc.toPlainText().indexOf(text);
    if (at < 0)
        return QTextCharFormat();
    QTextCursor cursor(&doc);
    // A cursor's charFormat is that of the character before it, so the position one past the match
    // start yields the format of its first character. When the text is not found, a default format
    // comes back and the checks on it fail.
    cursor.setPosition(int(at) + 1);
    return cursor.charFormat();
}

QTextBlockFormat blockOf(QTextDocument &doc, const QString &text)
{
    return doc.find(text).block().blockFormat();
}

} // namespace

class RtfCorpusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recoveredText_data();
    void recoveredText();
    void wordFormatting();
    void wordPadHyperlinkStyles();
    void justifiedAndRightAligned();
    void roundTripKeepsCorpusText_data();
    void roundTripKeepsCorpusText();

private:
    QByteArray load(const QString &name);
    QTextDocument *read(const QString &name);
};

void RtfCorpusTest::initTestCase()
{
    // Skipping in initTestCase skips every test of this object.
    if (!QFile::exists(corpusDir() + QStringLiteral("/SOURCES.md")))
        QSKIP("the shared RTF corpus is not there");
}

QByteArray RtfCorpusTest::load(const QString &name)
{
    QFile file(corpusDir() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

QTextDocument *RtfCorpusTest::read(const QString &name)
{
    // The document is owned by the test object. A failed read only warns, so later checks report
    // what went wrong.
    auto *doc = new QTextDocument(this);
    const RtfReadResult result = RtfReader::read(load(name), doc);
    if (!result.ok)
        qWarning() << name << result.error;
    return doc;
}

void RtfCorpusTest::recoveredText_data()
{
    QTest::addColumn<QString>("file");
    // An empty list skips the check, but a list holding one empty string expects the text to be
    // exactly one empty paragraph, as in the image row.
    QTest::addColumn<QStringList>("paragraphs");   // exact text, paragraph by paragraph (empty: not checked)
    QTest::addColumn<QStringList>("contains");     // after white space is collapsed
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("pandoc unicode") << "pandoc-unicode.rtf"
                                    << QStringList{QStringLiteral("“hi”‘hi’\uF0B7αä")} << QStringList()
                                    << QStringList();
    QTest::newRow("pandoc word formatting")
        << "pandoc-formatting-word.rtf" << QStringList()
        << QStringList{QStringLiteral("This is a test of FORMATTING. This is hidden: . Small Caps bold "
                                      "italics bold and italics underlined strikeout xsuperscript "
                                      "xsubscript")}
        << QStringList{QStringLiteral("secret"), QStringLiteral("Accent"), QStringLiteral("504b03"),
                       QStringLiteral("Normal")};
    QTest::newRow("pandoc image") << "pandoc-image-pict.rtf" << QStringList{QString()} << QStringList()
                                  << QStringList{QStringLiteral("ffd8")};
    QTest::newRow("wordpad czech, cp1250 from the font table")
        << "tika-testRTFWordPadCzechCharacters.rtf" << QStringList()
        << QStringList{QStringLiteral("Článek týdne"), QStringLiteral("Část svitku s textem Knihy Izajáš"),
                       QStringLiteral("starověké židovské náboženské texty"),
                       QStringLiteral("př.\u2009n.\u2009l.")}
        << QStringList{QStringLiteral("Èl"), QStringLiteral("Msftedit")};
    QTest::newRow("wordpad table") << "tika-testRTFTableCellSeparation.rtf" << QStringList()
                                   << QStringList{QStringLiteral("a b c d ä ë ö ü")} << QStringList();
    QTest::newRow("wptools hyperlink and styles")
        << "tika-testRTFHyperlinkAndStyles.rtf" << QStringList()
        << QStringList{QStringLiteral("10”Flour Tortilla"), QStringLiteral("Caesar DIP: Dip, Caesar.doc"),
                       QStringLiteral("Blackening spice: Blackening Spice.doc"),
                       QStringLiteral("Method Procedure Text")}
        << QStringList{QStringLiteral("HYPERLINK"), QStringLiteral("SAUCES"), QStringLiteral("WPTools"),
                       QStringLiteral("Default Paragraph Font")};
    // Each unpaired surrogate becomes one replacement character; the mismatched pair gives two.
    QTest::newRow("invalid unicode")
        << "tika-testRTFInvalidUnicode.rtf" << QStringList()
        << QStringList{QStringLiteral("Unpaired hi \uFFFD here"), QStringLiteral("Unpaired lo \uFFFD here"),
                       QStringLiteral("Mismatched pair \uFFFD\uFFFD here")}
        << QStringList();
    QTest::newRow("libreoffice invalid hex") << "lo-invalid-hex.rtf" << QStringList{QStringLiteral("xřx")}
                                             << QStringList() << QStringList();
    QTest::newRow("libreoffice bin skipping") << "lo-bin-skipping.rtf" << QStringList{QStringLiteral("text")}
                                              << QStringList() << QStringList{QStringLiteral("MUST NOT")};
    QTest::newRow("rtfpipe italics")
        << "rtfpipe-italics_plain.rtf"
        << QStringList{QStringLiteral("This is a sample photo cutline."),
                       QStringLiteral("Joe Collins THE LOCAL GAZETTE"), QStringLiteral("Lorems"),
                       QStringLiteral("As an excuse for italics, The Local Gazette will appear in this sentence."),
                       QStringLiteral("This text."), QStringLiteral("Nineteen catfish downtown."), QString()}
        << QStringList() << QStringList();
}

void RtfCorpusTest::recoveredText()
{
    QFETCH(QString, file);
    QFETCH(QStringList, paragraphs);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, absent);

    const QByteArray data = load(file);
    // Checks three views of the same file: the RTF check, the plain text from the raw bytes, and
    // the text of a read document, which must equal that plain text.
    QVERIFY(looksLikeRtf(data));
    const QString text = rtfToPlainText(data);
    QTextDocument doc;
    QVERIFY(RtfReader::read(data, &doc).ok);
    QCOMPARE(rtfDocumentText(doc), text);

    if (!paragraphs.isEmpty())
        QCOMPARE(text.split(QLatin1Char('\n')), paragraphs);
    const QString flat = collapsed(text);
    for (const QString &part : contains)
        QVERIFY2(flat.contains(part), qPrintable(QStringLiteral("missing «%1» in «%2»").arg(part, flat)));
    for (const QString &part : absent)
        QVERIFY2(!text.contains(part), qPrintable(QStringLiteral("unexpected «%1»").arg(part)));
}

void RtfCorpusTest::wordFormatting()
{
    QTextDocument *doc = read(QStringLiteral("pandoc-formatting-word.rtf"));
    // The document holds this word in lower case under an all-caps format. The recoveredText row
    // still expects FORMATTING, so rtfDocumentText applies the capitalization while toPlainText
    // does not.
    QCOMPARE(formatOf(*doc, QStringLiteral("formatting")).fontCapitalization(), QFont::AllUppercase);
    QCOMPARE(formatOf(*doc, QStringLiteral("Small Caps")).fontCapitalization(), QFont::SmallCaps);
    QCOMPARE(formatOf(*doc, QStringLiteral("bold")).fontWeight(), int(QFont::Bold));
    QVERIFY(formatOf(*doc, QStringLiteral("italics")).fontItalic());
    // Starts at "and", whose run must be both bold and italic.
    const QTextCharFormat both = formatOf(*doc, QStringLiteral("and italics"));
    QVERIFY(both.fontItalic());
    QCOMPARE(both.fontWeight(), int(QFont::Bold));
    QVERIFY(formatOf(*doc, QStringLiteral("underlined")).fontUnderline());
    QVERIFY(formatOf(*doc, QStringLiteral("strikeout")).fontStrikeOut());
    QCOMPARE(formatOf(*doc, QStringLiteral("superscript")).verticalAlignment(),
             QTextCharFormat::AlignSuperScript);
    QCOMPARE(formatOf(*doc, QStringLiteral("subscript")).verticalAlignment(),
             QTextCharFormat::AlignSubScript);
    const QTextCharFormat body = formatOf(*doc, QStringLiteral("This is a test"));
    QCOMPARE(body.fontPointSize(), 12.0);
    // Plain body text must still carry an explicit family and a 12-point size.
    QVERIFY(!body.fontFamilies().toStringList().isEmpty());
}

void RtfCorpusTest::wordPadHyperlinkStyles()
{
    QTextDocument *doc = read(QStringLiteral("tika-testRTFHyperlinkAndStyles.rtf"));
    const QTextCharFormat dip = formatOf(*doc, QStringLiteral("DIP"));
    QCOMPARE(dip.fontWeight(), int(QFont::Bold));
    QVERIFY(dip.fontItalic());
    QCOMPARE(dip.fontFamilies().toStringList(), QStringList{QStringLiteral("Times New Roman")});
    QCOMPARE(dip.fontPointSize(), 14.0);
    // The italic run must end with DIP and not spill into the text after it.
    QVERIFY(!formatOf(*doc, QStringLiteral(": Dip")).fontItalic());
    // The colour table has no automatic entry: \cf3 is its fourth colour, blue.
    const QTextCharFormat link = formatOf(*doc, QStringLiteral("Dip, Caesar.doc"));
    QCOMPARE(link.foreground().color(), QColor(0, 0, 255));
    QVERIFY(link.fontUnderline());
    QCOMPARE(link.fontWeight(), int(QFont::Bold));
    // No colour is set on plain text, so the reader leaves the foreground unset rather than
    // filling in black.
    QCOMPARE(formatOf(*doc, QStringLiteral("Ripped")).foreground().style(), Qt::NoBrush);
}

void RtfCorpusTest::justifiedAndRightAligned()
{
    QTextDocument *doc = read(QStringLiteral("rtfpipe-italics_plain.rtf"));
    QCOMPARE(blockOf(*doc, QStringLiteral("sample photo")).alignment(), Qt::AlignJustify);
    const QTextBlockFormat gazette = blockOf(*doc, QStringLiteral("Joe Collins"));
    QCOMPARE(gazette.alignment(), Qt::AlignRight);
    QCOMPARE(formatOf(*doc, QStringLiteral("Joe Collins")).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatOf(*doc, QStringLiteral("Joe Collins")).fontPointSize(), 7.0);
    const QTextBlockFormat lorems = blockOf(*doc, QStringLiteral("Lorems"));
    QCOMPARE(lorems.alignment(), Qt::AlignJustify);
    // An indent expected as 200/15, about 13.33, so the reader divides the RTF value by 15.
    QCOMPARE(lorems.textIndent(), 200 / 15.0);
    QVERIFY(formatOf(*doc, QStringLiteral("The Local Gazette")).fontItalic());
    QVERIFY(!formatOf(*doc, QStringLiteral("will appear")).fontItalic());
    QCOMPARE(formatOf(*doc, QStringLiteral("Lorems")).fontPointSize(), 12.5);
}

void RtfCorpusTest::roundTripKeepsCorpusText_data()
{
    QTest::addColumn<QString>("file");
    // One row per .rtf file found in the corpus at run time, named after the file.
    for (const QString &name : QDir(corpusDir()).entryList({QStringLiteral("*.rtf")}, QDir::Files))
        QTest::newRow(qPrintable(name)) << name;
}

void RtfCorpusTest::roundTripKeepsCorpusText()
{
    QFETCH(QString, file);
    QTextDocument *doc = read(file);
    QTextDocument again;
    // Written to RTF and read back; only the text is compared, not the formats.
    QVERIFY(RtfReader::read(RtfWriter::write(*doc), &again).ok);
    QCOMPARE(rtfDocumentText(again), rtfDocumentText(*doc));
}

QTEST_MAIN(RtfCorpusTest)
#include "tst_rtfcorpus.moc"
