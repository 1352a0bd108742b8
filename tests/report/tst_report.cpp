/*
 * These tests build a five-series catalogue in two new database files and write it through
 * CatalogueReport as PDF and as HTML, then read both back. The PDF's text comes from pdftotext and
 * its page count from pdfinfo, and the HTML is parsed again by QTextDocument. The expected order
 * of names comes from the same sorted, filtered query the report is handed. StatisticsText's
 * wording of totals and chart bars is checked on hand-set figures. The PDF checks are skipped when
 * the poppler tools are not found.
 */
#include "data/CatalogueSchema.h"
#include "data/DatabaseConnection.h"
#include "data/SeriesQueries.h"
#include "lang/LanguageDispatcher.h"
#include "report/CatalogueReport.h"
#include "report/StatisticsText.h"

#include "TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using SeriesQueries::SortAttribute;

namespace {

// A name and an RTF synopsis full of markup characters. The HTML must show them as text; the
// synopsis's two RTF escapes must come out as the accented letters checked for in "été".
const QString Hostile = QStringLiteral("<script>alert('x')</script> & Co");
const QByteArray HostileSynopsis = "{\\rtf1\\ansi Before <img src=x onerror=alert(1)> after \\'e9t\\'e9.\\par}";

// A solid block of colour stored as BMP bytes; the HTML check expects every picture re-encoded as
// PNG.
QByteArray bitmap(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encodedImage(image, "BMP");
}

// A synopsis of many numbered paragraphs, far longer than half a page.
QByteArray longSynopsis()
{
    // 300 paragraphs, numbered so that the PDF check can tell where the synopsis was cut.
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 1; i <= 300; ++i)
        rtf += "Paragraph number " + QByteArray::number(i) + " of a long story.\\par ";
    return rtf + "}";
}

// This waits up to a minute and returns only standard output. A program that fails to start gives
// an empty string, which makes pages() return -1.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// The printable catalogue over a real catalogue: the PDF read back with poppler's tools, the
// HTML parsed again.
class ReportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    DatabaseConnection m_series{QStringLiteral("report-series")};
    DatabaseConnection m_forgen{QStringLiteral("report-forgen")};
    QString m_pdftotext, m_pdfinfo;

    CatalogueReport::Catalogue catalogue(const QString &filter = {}) const
    {
        // The false flag is the descending name sort, the same query namesInOrder runs, so report
        // and test agree on the order.
        return {m_series.database(), m_forgen.database(), SeriesQueries::filteredSortedText(SortAttribute::SeriesName, false, filter)};
    }

    int pages(const QString &pdf) const
    {
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(m_pdfinfo, {pdf}));
        // pdfinfo prints a "Pages:" line; without it the count is -1, which matches no
        // expectation.
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    // Where each name stands in the text, in order; -1 for a name missing or out of order.
    static QList<qsizetype> placesInOrder(const QString &text, const QStringList &names)
    {
        QList<qsizetype> places;
        qsizetype from = 0;
        for (const QString &name : names) {
            // Each name is searched from just past the previous match. For the text "B A" with
            // names [A, B], A is found at 2 and B is then searched from 3, giving -1. A missing
            // name leaves the starting point where it was.
            const qsizetype at = text.indexOf(name, from);
            places << at;
            if (at >= 0)
                from = at + name.size();
        }
        return places;
    }

    // The series names in the grid's order for the descending name sort.
    QStringList namesInOrder(const QString &filter = {}) const
    {
        QStringList names;
        QSqlQuery query(m_series.database());
        // The statement list is joined with newlines and run as one query, the same text the
        // report receives.
        query.exec(SeriesQueries::filteredSortedText(SortAttribute::SeriesName, false, filter).join('\n'));
        while (query.next())
            names << query.value("nome_serie").toString();
        return names;
    }

private slots:
    void initTestCase()
    {
        // Each file is created from its schema statements before it is opened.
        DatabaseConnection::createFile(m_folder.filePath("series.mdb"), CatalogueSchema::seriesStatements());
        DatabaseConnection::createFile(m_folder.filePath("forgen.mdb"), CatalogueSchema::forgenStatements());
        m_series.open(m_folder.filePath("series.mdb"));
        m_forgen.open(m_folder.filePath("forgen.mdb"));
        struct Series
        {
            QString name;
            QString genres;
            QVariant year, episodes, duration;
            QByteArray picture, synopsis;
        };
        // The rows cover the cases the reports must handle. There are a missing picture and
        // synopsis (Bravo), a null year and episode count with no genre (Charlie), a synopsis that
        // is plain text rather than RTF (Delta), and pictures larger than 300 on a side (640×480,
        // 300×600).
        const QList<Series> rows = {
            {"Alpha Station", "Drama,Crime", 1999, 10, 50, bitmap(Qt::red, {640, 480}), "{\\rtf1\\ansi A station in space.\\par}"},
            {"Bravo Lane", "Comédia", 2000, 12, 25, {}, {}},
            {"Charlie Falls", "", QVariant(), QVariant(), 40, bitmap(Qt::blue, {40, 30}), longSynopsis()},
            {"Delta Ridge", "Drama", 2010, 8, 60, bitmap(Qt::green, {300, 600}), "Plain text synopsis."},
            {Hostile, "Terror", 1985, 6, 45, bitmap(Qt::black, {100, 100}), HostileSynopsis},
        };
        for (const Series &row : rows) {
            QSqlQuery insert(m_series.database());
            insert.prepare("insert into serie (nome_serie, genero, ano, episodios, duracao, iFormato, imagem, texto)"
                           " values (?, ?, ?, ?, ?, 1, ?, ?)");
            // An empty picture or synopsis is bound as a typed null so the column holds NULL
            // rather than an empty value; RTF is stored as a Latin-1 string.
            for (const QVariant &value : {QVariant(row.name), QVariant(row.genres), row.year, row.episodes, row.duration,
                                          row.picture.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(row.picture),
                                          row.synopsis.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(QString::fromLatin1(row.synopsis))})
                insert.addBindValue(value);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        // findExecutable returns an empty string when a tool is absent, which leads the PDF slot
        // to skip.
        m_pdftotext = QStandardPaths::findExecutable("pdftotext");
        m_pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    }

    // Two series to a page, every name in the grid's order, the totals and the page numbers in
    // the report's language; a synopsis too long for its half page is cut there.
    void pdfHoldsEverySeriesInOrder_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("words");
        // Episodes 10 + 12 + 8 + 6 = 36, leaving out Charlie's null. Five series at two a page
        // gives (5 + 1) / 2 = 3 pages. The stored "Comédia" appears as the English "Comedy".
        QTest::newRow("all, English") << "" << int(LanguageDispatcher::English)
                                      << QStringList{"Series catalogue", "5 series", "Episodes: 36 (1 series without a value left out)",
                                                     "Page 1 of 3", "Page 3 of 3", "Genres", "Comedy"};
        // Three of the five names hold "al" once case is ignored, so (3 + 1) / 2 = 2 pages.
        QTest::newRow("filtered, German") << "al" << int(LanguageDispatcher::German)
                                          << QStringList{"Serienkatalog", "3 von 5 Serien", "Seite 2 von 2", "Handlung"};
        // No series matches, yet one page is still written.
        QTest::newRow("none") << "qxqx" << int(LanguageDispatcher::English) << QStringList{"0 of 5 series", "Page 1 of 1"};
    }

    void pdfHoldsEverySeriesInOrder()
    {
        QFETCH(QString, filter);
        QFETCH(int, language);
        QFETCH(QStringList, words);
        if (m_pdftotext.isEmpty() || m_pdfinfo.isEmpty())
            QSKIP("poppler-utils (pdftotext, pdfinfo) is not installed");
        const QString pdf = m_folder.filePath("catalogue.pdf");
        CatalogueReport::Options options;
        options.language = language;
        const int written = CatalogueReport::writePdf(catalogue(filter), pdf, options);
        const QStringList names = namesInOrder(filter);
        QCOMPARE(written, names.size());
        QCOMPARE(pages(pdf), std::max<int>(1, int(names.size() + 1) / 2));

        // Newlines become spaces, so a name broken across lines is still found as one phrase.
        const QString text = run(m_pdftotext, {"-enc", "UTF-8", pdf, "-"}).replace('\n', ' ');
        for (const qsizetype place : placesInOrder(text, names))
            QVERIFY2(place >= 0, qPrintable(names.join(", ") + "\n" + text));
        for (const QString &word : words)
            QVERIFY2(text.contains(word), qPrintable(word + "\n" + text));
        // Charlie's synopsis is cut within its half page: the first paragraph is there, the last
        // is gone, and an ellipsis marks the cut.
        if (names.contains("Charlie Falls")) {
            QVERIFY(text.contains("Paragraph number 1 of a long story."));
            QVERIFY(!text.contains("Paragraph number 300 "));
            QVERIFY(text.contains(QString::fromUtf8("…")));
        }
    }

    // One page that any browser reads: every name there, escaped; the pictures inlined as PNG.
    void htmlIsSelfContainedAndEscaped()
    {
        CatalogueReport::Options options;
        options.language = LanguageDispatcher::French;
        const QString file = m_folder.filePath("catalogue.html");
        // writeHtml returns the number of series written, all 5 with no filter.
        QCOMPARE(CatalogueReport::writeHtml(catalogue(), file, options), 5);
        QFile read(file);
        QVERIFY(read.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(read.readAll());

        QVERIFY(html.startsWith("<!DOCTYPE html>"));
        QVERIFY(html.contains("<html lang=\"fr\">"));
        QVERIFY2(!html.contains("<script", Qt::CaseInsensitive), "a hostile name became markup");
        QVERIFY2(!html.contains("<img src=x", Qt::CaseInsensitive), "a hostile synopsis became markup");
        // Either form of the escaped apostrophe is accepted, provided '<', '>' and '&' are
        // escaped.
        QVERIFY(html.contains("&lt;script&gt;alert(&#x27;x&#x27;)&lt;/script&gt; &amp; Co")
                || html.contains("&lt;script&gt;alert('x')&lt;/script&gt; &amp; Co"));
        // No picture is loaded from a server or a file; every picture must be inlined.
        QVERIFY(!html.contains("src=\"http") && !html.contains("src=\"file"));

        const QRegularExpression inlined(QStringLiteral("src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\""));
        int pictures = 0;
        for (const QRegularExpressionMatch &match : inlined.globalMatch(html)) {
            const QImage image = QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG");
            QVERIFY(!image.isNull());
            QVERIFY(image.width() <= 300 && image.height() <= 300);
            ++pictures;
        }
        // Four of the five series have pictures, Bravo none, and each comes out as a PNG of at
        // most 300 on a side.
        QCOMPARE(pictures, 4);

        // Parsing the HTML again turns the entities back into characters, so the names and the
        // synopsis compare as they were stored.
        QTextDocument parsed;
        parsed.setHtml(html);
        const QString text = parsed.toPlainText();
        for (const qsizetype place : placesInOrder(text, namesInOrder()))
            QVERIFY2(place >= 0, qPrintable(text));
        for (const char *word : {"Catalogue de séries", "Imprimé le", "5 séries", "Genres", "Comédie", "Before <img src=x onerror=alert(1)> after été."})
            QVERIFY2(text.contains(QString::fromUtf8(word)), word);
    }

    // The totals in words: the filter's share, the series without a value named apart.
    void totalsInWords()
    {
        CatalogueStatistics::Figures figures;
        figures.catalogueSeries = 300;
        figures.series = 46;
        // 36 h 20 min appears as "1 days and 12 hours": 36 hours is a day and 12 hours, and the 20
        // minutes are dropped.
        figures.minutes = 36 * 60 + 20;
        figures.withoutViewingTime = 3;
        // The share is given as "46 of 300" only while the filter leaves out some series; at 300
        // of 300 just the count is given.
        QCOMPARE(StatisticsText::seriesCounted(figures, LanguageDispatcher::English), "46 of 300 series");
        QCOMPARE(StatisticsText::seriesCounted(figures, LanguageDispatcher::Portuguese), "46 de 300 séries");
        const QStringList totals = StatisticsText::totals(figures, LanguageDispatcher::English);
        QCOMPARE(totals.value(0), "Seasons: 0");
        QCOMPARE(totals.value(2), "Viewing time: 1 days and 12 hours (3 series without a value left out)");
        figures.series = 300;
        QCOMPARE(StatisticsText::seriesCounted(figures, LanguageDispatcher::German), "300 Serien");
    }

    // Stored genre and format names of any language show in the chosen one.
    void barsInTheChosenLanguage()
    {
        CatalogueStatistics::Figures figures;
        // "Acção" and "Action" are one genre, so 3 + 2 make a bar of 5. "Eigenes Genre" has no
        // translation and keeps its stored name, and the series without a genre come last.
        figures.genres = {{"Drama", 4}, {"Acção", 3}, {"Action", 2}, {"Eigenes Genre", 1}};
        figures.withoutGenre = 2;
        const QList<StatisticsText::Bar> genres = StatisticsText::bars(figures, StatisticsText::Chart::Genres, LanguageDispatcher::English);
        // Names of two languages show as one bar, which the chart's axis needs (one bar a label).
        QCOMPARE(genres, (QList<StatisticsText::Bar>{{"Action", 5}, {"Drama", 4}, {"Eigenes Genre", 1}, {"no genre", 2}}));
        const auto satisfaction = StatisticsText::bars(figures, StatisticsText::Chart::Satisfaction, LanguageDispatcher::Portuguese);
        // Satisfaction always has five bars, even though no satisfaction figures were set, whereas
        // decades with no figures give no bars at all.
        QCOMPARE(satisfaction.size(), 5);
        QCOMPARE(satisfaction.first().label, QString::fromUtf8("Muito Pobre (5–20)"));
        QCOMPARE(StatisticsText::bars(figures, StatisticsText::Chart::Decades, LanguageDispatcher::English).size(), 0);
    }
};

QTEST_MAIN(ReportTest)
#include "tst_report.moc"
