/*
 * Builds a test document with varied paragraph and character formats, and renders any document as
 * comparable lines of text. buildFormattedDocument splits a sentence at spaces and spreads it over
 * four differently formatted paragraphs, giving each word a character format chosen by its
 * position, then ends with an empty paragraph. describe walks every block and fragment and turns
 * their formats into strings through describeBlock and describeChar. It merges neighbouring
 * fragments whose strings match, so two documents that look alike give equal lists even when their
 * fragments are split differently.
 */
#include "RtfTestSupport.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace rtftest {

QStringList languageSamples()
{
    // Words are separated by single spaces, which is what buildFormattedDocument splits on;
    // besides accented letters the samples carry typographic quotes, dashes and an ellipsis.
    return {
        QStringLiteral("Sinopse: a série acompanha a ação, o coração e as emoções de três irmãs — não perca!"),
        QStringLiteral("Die Serie über Größe, Mädchen und die Straße: spannend für Jüngere, heißt es."),
        QStringLiteral("The series follows a detective's “cold cases”… naïve café owners included."),
        QStringLiteral("La serie sigue a Begoña y a su ñandú: ¿quién ganó? ¡Acción en España!"),
        QStringLiteral("La série suit Hélène, où l'été à Noël devient une œuvre ; ça reste français."),
        QStringLiteral("La serie segue Niccolò: è già finita perché più città così vicine?"),
    };
}

void buildFormattedDocument(QTextDocument &doc, const QString &text)
{
    doc.clear();
    QTextCursor cursor(&doc);
    const QStringList words = text.split(QLatin1Char(' '));

    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                    Qt::AlignJustify};
    // The paragraph index picks the block format; paragraph 2, for example, is right-aligned with
    // left margin 24, first-line indent -8 (hanging), top margin 4 and no bottom margin.
    for (int para = 0; para < 4; ++para) {
        QTextBlockFormat bf;
        bf.setAlignment(aligns[para]);
        bf.setLeftMargin(para * 12);
        bf.setRightMargin(para == 3 ? 24 : 0);
        bf.setTextIndent(para == 2 ? -8 : para * 4);
        bf.setTopMargin(para * 2);
        bf.setBottomMargin(para == 1 ? 6 : 0);
        // A cleared document already holds one empty block, so the first paragraph takes it over;
        // inserting a block here would leave an empty paragraph at the top.
        if (para == 0)
            cursor.setBlockFormat(bf);
        else
            cursor.insertBlock(bf);

        for (int i = 0; i < words.size(); ++i) {
            // The twelve styles rotate across the words, shifted by three per paragraph: word 0 of
            // paragraph 1 gets style 3 (underline), and style 0 stays unformatted.
            const int style = (i + para * 3) % 12;
            QTextCharFormat cf;
            switch (style) {
            case 1: cf.setFontWeight(QFont::Bold); break;
            case 2: cf.setFontItalic(true); break;
            case 3: cf.setFontUnderline(true); break;
            case 4: cf.setFontStrikeOut(true); break;
            case 5: cf.setFontFamilies({QStringLiteral("Times New Roman")}); break;
            case 6: cf.setFontPointSize(17.5); break;
            case 7: cf.setForeground(QColor(200, 30, 40)); break;
            case 8: cf.setVerticalAlignment(QTextCharFormat::AlignSuperScript); break;
            case 9: cf.setVerticalAlignment(QTextCharFormat::AlignSubScript); break;
            case 10: cf.setFontCapitalization(QFont::SmallCaps); break;
            case 11:
                cf.setFontCapitalization(QFont::AllUppercase);
                cf.setFontWeight(QFont::Bold);
                cf.setFontItalic(true);
                cf.setForeground(QColor(0, 0, 255));
                cf.setFontFamilies({QStringLiteral("DejaVu Sans")});
                break;
            default: break;
            }
            cursor.insertText(words.at(i), cf);
            // Separators get an empty format so they never merge into a word's run; after words 4,
            // 9, 14, … a tab is used instead of a space.
            if (i + 1 < words.size())
                cursor.insertText(i % 5 == 4 ? QStringLiteral("\t") : QStringLiteral(" "),
                                  QTextCharFormat());
        }
        // A line break inside the paragraph.
        cursor.insertText(QString(QChar(QChar::LineSeparator)) + QStringLiteral("{braces} and \\"),
                          QTextCharFormat());
    }
    // An empty last paragraph must survive as well.
    cursor.insertBlock();
}

namespace {

// Unset family or size falls back to the document's default font, so a run without a face and one
// naming the default face describe alike. Only the first family counts, and any weight from
// DemiBold up reads as bold. A style-11 word gives DejaVu Sans, the default size, then
// bold,italic,#0000ff,caps.
QString describeChar(const QTextCharFormat &f, const QTextDocument &doc)
{
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    const QString family = families.isEmpty() ? doc.defaultFont().family() : families.first();
    const qreal size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize()
                                                                  : doc.defaultFont().pointSizeF();
    QStringList parts{family, QString::number(size)};
    if (f.fontWeight() >= QFont::DemiBold)
        parts << QStringLiteral("bold");
    if (f.fontItalic())
        parts << QStringLiteral("italic");
    if (f.fontUnderline())
        parts << QStringLiteral("underline");
    if (f.fontStrikeOut())
        parts << QStringLiteral("strike");
    if (f.foreground().style() != Qt::NoBrush)
        parts << f.foreground().color().name();
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        parts << QStringLiteral("super");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        parts << QStringLiteral("sub");
    if (f.fontCapitalization() == QFont::AllUppercase)
        parts << QStringLiteral("caps");
    if (f.fontCapitalization() == QFont::SmallCaps)
        parts << QStringLiteral("smallcaps");
    return parts.join(QLatin1Char(','));
}

// Only horizontal bits are kept, and an alignment with none of the justify, center or right bits,
// unset included, reads as left; paragraph 2 above gives [right left=24 right=0 first=-8 before=4
// after=0].
QString describeBlock(const QTextBlockFormat &f)
{
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    const char *align = (a & Qt::AlignJustify) ? "justify"
                        : (a & Qt::AlignHCenter) ? "center"
                        : (a & Qt::AlignRight)   ? "right"
                                                 : "left";
    return QStringLiteral("[%1 left=%2 right=%3 first=%4 before=%5 after=%6]")
        .arg(QLatin1String(align))
        .arg(f.leftMargin())
        .arg(f.rightMargin())
        .arg(f.textIndent())
        .arg(f.topMargin())
        .arg(f.bottomMargin());
}

} // namespace

QStringList describe(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line = describeBlock(block.blockFormat());
        // describeChar never returns an empty string, because it always joins a family and a size
        // with a comma, so the first fragment of each block always gets a tag.
        QString lastFormat;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString format = describeChar(fragment.charFormat(), doc);
            // Adjacent fragments of the same effective format are one run.
            if (format != lastFormat)
                line += QStringLiteral(" <%1>").arg(format);
            line += fragment.text();
            lastFormat = format;
        }
        // The trailing empty paragraph still gives a line, holding only its block format.
        lines << line;
    }
    return lines;
}

} // namespace rtftest
