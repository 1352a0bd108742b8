/*
 * Builds the printed catalogue from shared HTML pieces: the heading, each series' picture cell and
 * field rows, and a synopsis read from RTF or plain text into a QTextDocument. For paper, paint
 * uses PageWriter to lay out pages of two slots, drawing each series' document into its slot and
 * cutting overflow at a whole line. writePdf paints into a memory buffer and writes the file only
 * after painting succeeds. For HTML, writeHtmlPieces streams the page one series at a time to a
 * callback. html() collects the pieces into a string, and writeHtml writes them to a QSaveFile and
 * commits only if every write succeeded.
 */
#include "report/CatalogueReport.h"

#include "app/DurableFile.h"
#include "app/UserError.h"
#include "data/CatalogueListing.h"
#include "data/CatalogueStatistics.h"
#include "data/FormatVocabulary.h"
#include "data/GenreVocabulary.h"
#include "data/SeriesQueries.h"
#include "lang/LanguageTables.h"
#include "report/StatisticsText.h"
#include "rtf/RtfLimits.h"
#include "rtf/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSaveFile>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace CatalogueReport {

namespace {

using CatalogueStatistics::Figures;

// The thumbnail's box, in CSS pixels (1/96 inch); the picture itself is kept at twice that, so
// that paper shows it sharp.
constexpr int ThumbnailBox = 150;
// The stored picture is at most 300 by 300 pixels and is shown within 150 by 150.
constexpr int PictureScale = 2;
// Sets both the page count in paint and how each page's space is split into slots.
constexpr int SeriesPerPage = 2;
constexpr qreal BodyPoints = 9.5;
constexpr qreal MarginMillimetres = 15;

QString text(const char *name, int language)
{
    return LanguageTables::reportText(QLatin1String(name), language);
}

// The picture scaled into the thumbnail's box at twice its size; null when it is no picture.
QImage thumbnail(const QByteArray &picture)
{
    // A null image makes every caller leave out the picture cell and resource.
    if (picture.isEmpty())
        return {};
    QImage image = QImage::fromData(picture);
    if (image.isNull())
        return {};
    // A 600×400 picture is scaled to 300×200, while a 200×100 one stays as it is because it
    // already fits.
    const int box = ThumbnailBox * PictureScale;
    if (image.width() > box || image.height() > box)
        image = image.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGB32);
}

// A small picture shows at its own size, a larger one fills the box.
QSize shownSize(const QImage &image)
{
    // A 300×200 thumbnail shows as 150×100, and a 120×80 one stays 120×80. For 300×1, the scaled
    // height rounds to 0, and expandedTo raises it to 1.
    const QSize box(ThumbnailBox, ThumbnailBox);
    if (image.width() <= box.width() && image.height() <= box.height())
        return image.size();
    return image.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// What half a page can show of a synopsis, with room to spare: the rest would be cut anyway.
constexpr RtfReadLimits PaperLimits{20'000, 500, 1'000};

// The synopsis as a document of its own, read within the window's bounds, or tighter ones.
std::unique_ptr<QTextDocument> synopsisDocument(const QByteArray &rtf, std::optional<RtfReadLimits> tighter = std::nullopt)
{
    // Null means "no synopsis" to both outputs, which then also leave out its caption. Empty input
    // gives null, and so do a failed read and an empty result.
    if (rtf.isEmpty())
        return nullptr;
    auto document = std::make_unique<QTextDocument>();
    const rtf::DisplayLimits display;
    const RtfReadLimits limits = tighter.value_or(RtfReadLimits{display.characters, display.paragraphs, display.longestWord});
    // Data that does not look like RTF is decoded as UTF-8 and read as plain text under the same
    // limits.
    RtfReadResult read = looksLikeRtf(rtf) ? RtfReader::read(rtf, document.get(), limits)
                                           : RtfReader::readPlainText(QString::fromUtf8(rtf), document.get(), limits);
    if (!read.ok || document->isEmpty())
        return nullptr;
    return document;
}

QString number(const QVariant &value, int language)
{
    // A null value gives an empty string, which fieldRows drops as an empty field.
    return value.isNull() ? QString() : StatisticsText::locale(language).toString(value.toLongLong());
}

// The fields of a series as caption and value rows, the empty ones left out.
QString fieldRows(const CatalogueListing::Series &series, int language)
{
    QString satisfaction;
    // For example, 73 shows as "73 %" plus the word for band (73−1)/20 = 3. Values 5..100 map to
    // bands 0..4 (20→0, 21→1, 100→4). Values outside that range show only the percentage.
    if (!series.satisfaction.isNull()) {
        const int value = series.satisfaction.toInt();
        satisfaction = QStringLiteral("%1 %").arg(value);
        if (value >= 5 && value <= 100)
            satisfaction += QStringLiteral(" — ") + StatisticsText::satisfactionWord((value - 1) / 20, language);
    }
    QStringList genres;
    // Stored genres are comma-separated. Empty parts are dropped, and each name is trimmed before
    // it is translated.
    for (const QString &genre : series.genres.split(QLatin1Char(','), Qt::SkipEmptyParts))
        genres << GenreVocabulary::shown(genre.trimmed(), language);
    // The array's order is the order of the rows. Each first element is the name of the caption's
    // report text.
    const std::pair<const char *, QString> fields[] = {
        {"Number", QString::number(series.key)},
        {"OriginalName", series.originalName},
        {"Genres", genres.join(QStringLiteral(", "))},
        {"Format", series.format.isEmpty() ? QString() : FormatVocabulary::shown(series.format, language)},
        {"Year", series.year.isNull() ? QString() : series.year.toString()},
        {"Producer", series.producer},
        {"Seasons", number(series.seasons, language)},
        {"Episodes", number(series.episodes, language)},
        {"Duration", series.duration.isNull() ? QString() : text("Minutes", language).arg(number(series.duration, language))},
        {"Satisfaction", satisfaction},
    };
    QString rows;
    for (const auto &[caption, value] : fields) {
        // Number never drops out, since QString::number always gives digits.
        if (value.isEmpty())
            continue;
        // Both caption and value are HTML-escaped, so stored text cannot inject markup.
        rows += QStringLiteral("<tr><td class=\"caption\" style=\"color:#555555; padding-right:8px\">%1</td><td>%2</td></tr>")
                    .arg(text(caption, language).toHtmlEscaped(), value.toHtmlEscaped());
    }
    return rows;
}

// One series: the thumbnail beside its name and fields. The synopsis follows separately, as each
// output carries it its own way.
QString seriesHtml(const CatalogueListing::Series &series, const QImage &picture, const QString &pictureSource, int language)
{
    QString cell;
    // The cell's width is the box plus 12, which leaves room for the 10px right padding.
    // pictureSource is the resource name "picture" on paper and a PNG data URL in HTML.
    if (!picture.isNull()) {
        const QSize size = shownSize(picture);
        cell = QStringLiteral("<td width=\"%1\" valign=\"top\" style=\"padding-right:10px\"><img src=\"%2\" width=\"%3\" height=\"%4\" alt=\"\"></td>")
                   .arg(ThumbnailBox + 12)
                   .arg(pictureSource)
                   .arg(size.width())
                   .arg(size.height());
    }
    // A multi-argument arg() substitutes all three values in one pass, so a "%1" inside a series
    // name is kept literally and not replaced again.
    return QStringLiteral("<table class=\"series\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>%1<td valign=\"top\">"
                          "<h2 style=\"margin-top:0\">%2</h2><table cellspacing=\"0\" cellpadding=\"1\">%3</table></td></tr></table>")
        .arg(cell, series.name.toHtmlEscaped(), fieldRows(series, language));
}

QString synopsisCaption(int language)
{
    return QStringLiteral("<p style=\"margin-top:8px; margin-bottom:2px\"><b>%1</b></p>").arg(text("Synopsis", language).toHtmlEscaped());
}

// The heading of the first page: the title, the date, how many series and their totals.
QString headingHtml(const Figures &figures, const Options &options)
{
    const int language = options.language;
    QString totals;
    // Each total goes on its own line below the bold series count.
    for (const QString &line : StatisticsText::totals(figures, language))
        totals += QStringLiteral("<br>") + line.toHtmlEscaped();
    return QStringLiteral("<h1 style=\"margin-bottom:2px\">%1</h1><p style=\"margin-top:0\">%2<br><b>%3</b>%4</p>")
        .arg(text("Title", language).toHtmlEscaped(),
             text("PrintedOn", language).arg(StatisticsText::locale(language).toString(options.printedAt.date(), QLocale::LongFormat)).toHtmlEscaped(),
             StatisticsText::seriesCounted(figures, language).toHtmlEscaped(), totals);
}

Figures figuresOf(const Catalogue &catalogue)
{
    // The figures use the query's filter line, so the heading's counts and totals cover the same
    // series that are listed.
    return CatalogueStatistics::compute(catalogue.series, catalogue.forgen, SeriesQueries::whereLine(catalogue.query));
}

// Paper: documents laid out for the device, so that points are points and pictures keep their size.
class PageWriter
{
public:
    // The area is the device's paintable size in device pixels, which for QPdfWriter and QPrinter
    // lies inside the page margins.
    PageWriter(QPagedPaintDevice &device, int language)
        : m_device(device)
        , m_language(language)
        , m_area(0, 0, device.width(), device.height())
    {
        // Carlito is tried first, and the other families are fallbacks.
        m_font.setFamilies({QStringLiteral("Carlito"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        m_font.setPointSizeF(BodyPoints);
        // Letter spacing keeps the shaper from joining "ti" or "ff" into ligatures, which text
        // extraction (search, copy, screen readers) reads as other characters or none.
        m_font.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
        m_gap = points(10);
    }

    // Converts points to device pixels. At the PDF's 300 dpi, 10 points are 10 × 300 / 72 ≈ 41.7
    // pixels.
    qreal points(qreal value) const { return value * m_device.logicalDpiY() / 72.0; }

    std::unique_ptr<QTextDocument> document(const QString &html) const
    {
        auto doc = std::make_unique<QTextDocument>();
        // Laying out against the device makes the points of setPointSizeF and the HTML match the
        // painted size.
        doc->documentLayout()->setPaintDevice(&m_device);
        doc->setDefaultFont(m_font);
        doc->setDocumentMargin(0);
        doc->setTextWidth(m_area.width());
        doc->setHtml(html);
        return doc;
    }

    // The page's footer: the title at the left, the page's number at the right.
    void footer(QPainter &painter, int page, int pages) const
    {
        QFont font = m_font;
        font.setPointSizeF(BodyPoints - 1.5);
        painter.setFont(font);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        const QRectF line(0, m_area.height() - footerHeight(), m_area.width(), footerHeight());
        painter.drawLine(line.topLeft(), line.topRight());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom, text("Title", m_language));
        painter.drawText(line, Qt::AlignRight | Qt::AlignBottom,
                         text("Page", m_language).arg(StatisticsText::locale(m_language).toString(page),
                                                      StatisticsText::locale(m_language).toString(pages)));
    }

    // The band is 15.5 points, the footer font plus room for the rule.
    qreal footerHeight() const { return points(BodyPoints + 6); }

    // Draws the document into the slot; what does not fit is cut at a line and marked.
    void draw(QPainter &painter, QTextDocument &doc, const QRectF &slot) const
    {
        bool cut = false;
        // Reserves about one and a half body lines at the bottom for the "…" mark. cut starts
        // false because fittingHeight only ever sets it.
        const qreal height = fittingHeight(doc, slot.height() - points(BodyPoints * 1.6), cut);
        painter.save();
        painter.translate(slot.topLeft());
        // The clip ends just above the first line left out, so that it is not drawn at all.
        doc.drawContents(&painter, QRectF(0, 0, slot.width(), cut ? height - 1 : slot.height()));
        if (cut) {
            painter.setFont(m_font);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(0, height, slot.width(), points(BodyPoints * 1.6)), Qt::AlignLeft | Qt::AlignTop,
                             QStringLiteral("…"));
        }
        painter.restore();
    }

    const QRectF &area() const { return m_area; }
    qreal gap() const { return m_gap; }

private:
    // The height of the whole lines that fit in `limit`; cut tells whether any line was left out.
    static qreal fittingHeight(QTextDocument &doc, qreal limit, bool &cut)
    {
        if (doc.size().height() <= limit)
            return doc.size().height();
        qreal bottom = 0;
        QAbstractTextDocumentLayout *layout = doc.documentLayout();
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const QRectF box = layout->blockBoundingRect(block);
            const QTextLayout *lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const qreal lineBottom = box.top() + line.y() + line.height();
                if (lineBottom > limit) {
                    cut = true;
                    return bottom;
                }
                bottom = std::max(bottom, lineBottom);
            }
        }
        return bottom;
    }

    QPagedPaintDevice &m_device;
    int m_language;
    QRectF m_area;
    QFont m_font;
    qreal m_gap = 0;
};

} // namespace

// Works from the listing in its query order, series by series.
int paint(const Catalogue &catalogue, QPagedPaintDevice &device, const Options &options)
{
    CatalogueListing listing(catalogue.series, catalogue.forgen, catalogue.query);
    const Figures figures = figuresOf(catalogue);
    const int language = options.language;
    PageWriter writer(device, language);
    QPainter painter;
    // A failed begin() and a failed newPage() both raise the same named text, which writePdf
    // recognises.
    if (!painter.begin(&device))
        throw UserError(ProgramText("ReportPagesNotDrawn"));
    const auto count = listing.count();
    // Pages hold two series each, rounded up: 5 series give 3 pages. An empty catalogue still gets
    // one page with the heading and footer.
    const int pages = std::max<int>(1, int((count + SeriesPerPage - 1) / SeriesPerPage));
    const QRectF area = writer.area();
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device.newPage())
            throw UserError(ProgramText("ReportPagesNotDrawn"));
        qreal top = 0;
        // Only the first page carries the heading. Its height plus a gap pushes that page's slots
        // down, so first-page slots are shorter.
        if (page == 0) {
            const auto heading = writer.document(headingHtml(figures, options));
            heading->drawContents(&painter);
            top = heading->size().height() + writer.gap();
        }
        const qreal bottom = area.height() - writer.footerHeight() - writer.gap();
        // Two slots with one gap between them fill the space from top to the footer's gap.
        const qreal slotHeight = (bottom - top - writer.gap()) / SeriesPerPage;
        for (int slot = 0; slot < SeriesPerPage; ++slot) {
            const qsizetype index = qsizetype(page) * SeriesPerPage + slot;
            // Stops early on a last page that holds a single series.
            if (index >= count)
                break;
            const CatalogueListing::Series series = listing.at(index);
            const QImage picture = thumbnail(series.picture);
            const auto synopsis = synopsisDocument(series.synopsis, PaperLimits);
            // The name "picture" must match the resource registered on the document below.
            QString html = seriesHtml(series, picture, QStringLiteral("picture"), language);
            if (synopsis)
                html += synopsisCaption(language);
            const auto doc = writer.document(html);
            if (!picture.isNull())
                doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture")), picture);
            if (synopsis) {
                // The synopsis goes into a new block after the field table, as a fragment that
                // keeps its own formatting.
                QTextCursor end(doc.get());
                end.movePosition(QTextCursor::End);
                end.insertBlock(QTextBlockFormat(), QTextCharFormat());
                end.insertFragment(QTextDocumentFragment(synopsis.get()));
            }
            const QRectF box(0, top + slot * (slotHeight + writer.gap()), area.width(), slotHeight);
            writer.draw(painter, *doc, box);
            // Draws a separator only between two series that are both on this page.
            if (slot + 1 < SeriesPerPage && index + 1 < count) {
                painter.setPen(QColor(0xbb, 0xbb, 0xbb));
                const qreal y = box.bottom() + writer.gap() / 2;
                painter.drawLine(QPointF(0, y), QPointF(area.width(), y));
            }
        }
        writer.footer(painter, page + 1, pages);
    }
    painter.end();
    return int(count);
}

// The whole PDF is built in memory, so a failure while painting leaves the target file untouched.
int writePdf(const Catalogue &catalogue, const QString &target, const Options &options)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    int count = 0;
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(MarginMillimetres, MarginMillimetres, MarginMillimetres, MarginMillimetres),
                           QPageLayout::Millimeter);
        // This resolution fixes the device pixels per point used by PageWriter::points.
        pdf.setResolution(300);
        pdf.setTitle(text("Title", options.language));
        pdf.setCreator(QStringLiteral("Quindrelo"));
        try {
            count = paint(catalogue, pdf, options);
        } catch (const UserError &error) {
            // Only the page-drawing failure is re-worded to name the target file. Other user
            // errors, such as an unreadable catalogue, pass unchanged.
            if (error.text().name() != QLatin1String("ReportPagesNotDrawn"))
                throw;
            throw UserError(ProgramText("ReportNotWritten", {ProgramText::path(target), error.text()}));
        }
    }
    buffer.close();
    durable::writeFile(target, buffer.data());
    return count;
}

namespace {

// The HTML page piece by piece, a series at a time, so that a large catalogue never stands whole
// in memory. Returns the number of series.
int writeHtmlPieces(const Catalogue &catalogue, const Options &options, const std::function<void(const QString &)> &piece)
{
    CatalogueListing listing(catalogue.series, catalogue.forgen, catalogue.query);
    const Figures figures = figuresOf(catalogue);
    const int language = options.language;
    piece(QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n<title>%2</title>\n"
                         "<style>\nbody { font-family: Carlito, Calibri, 'Liberation Sans', sans-serif; font-size: 10pt;"
                         " max-width: 60em; margin: 2em auto; }\n"
                         "article { border-top: 1px solid #bbb; padding: 1em 0; break-inside: avoid; }\n"
                         "h1 { font-size: 18pt; } h2 { font-size: 13pt; }\n"
                         "td.caption { color: #555; padding-right: 8px; }\n"
                         "</style>\n</head>\n<body>\n<header>%3</header>\n")
              .arg(StatisticsText::languageCode(language), text("Title", language).toHtmlEscaped(), headingHtml(figures, options)));
    for (qsizetype i = 0; i < listing.count(); ++i) {
        const CatalogueListing::Series series = listing.at(i);
        const QImage picture = thumbnail(series.picture);
        QString source;
        // The thumbnail is encoded as PNG into a base64 data URL, so the page needs no separate
        // picture files.
        if (!picture.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            source = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        }
        QString article = QStringLiteral("<article>\n") + seriesHtml(series, picture, source, language) + QLatin1Char('\n');
        // Without tighter limits, the synopsis is read within the display limits and is not cut to
        // fit half a page.
        if (const auto synopsis = synopsisDocument(series.synopsis)) {
            // Qt writes the document's own markup, every text of it escaped; only its body is taken.
            const QString whole = synopsis->toHtml();
            // Takes the text between the end of the body tag and the last closing body tag. If
            // either is missing, the synopsis and its caption are both left out.
            const qsizetype open = whole.indexOf(QLatin1Char('>'), whole.indexOf(QLatin1String("<body")));
            const qsizetype close = whole.lastIndexOf(QLatin1String("</body>"));
            if (open >= 0 && close > open)
                article += synopsisCaption(language) + QStringLiteral("<div class=\"synopsis\">") + whole.mid(open + 1, close - open - 1)
                    + QStringLiteral("</div>\n");
        }
        piece(article + QStringLiteral("</article>\n"));
    }
    piece(QStringLiteral("</body>\n</html>\n"));
    return int(listing.count());
}

} // namespace

QString html(const Catalogue &catalogue, const Options &options, int *seriesCount)
{
    QString page;
    // The lambda captures page by reference and grows it piece by piece.
    const int count = writeHtmlPieces(catalogue, options, [&](const QString &piece) { page += piece; });
    if (seriesCount)
        *seriesCount = count;
    return page;
}

int writeHtml(const Catalogue &catalogue, const QString &target, const Options &options)
{
    // An irregular target is rejected before QSaveFile touches anything.
    if (const ProgramText problem = durable::irregularTarget(target); !problem.isEmpty())
        throw UserError(durable::cannotWrite(target, problem));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw UserError(durable::cannotWrite(target, ProgramText::verbatim(file.errorString())));
    // Holds the first write failure. Later pieces are still generated but are not written.
    ProgramText problem;
    const int count = writeHtmlPieces(catalogue, options, [&](const QString &piece) {
        if (problem.isEmpty()) {
            const QByteArray bytes = piece.toUtf8();
            problem = durable::write(file, bytes.constData(), bytes.size());
        }
    });
    // Commits only when every piece was written. Otherwise the QSaveFile is dropped uncommitted,
    // and the target keeps its old content.
    if (problem.isEmpty())
        problem = durable::commit(file);
    if (!problem.isEmpty())
        throw UserError(durable::cannotWrite(target, problem));
    return count;
}

} // namespace CatalogueReport
