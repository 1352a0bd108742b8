// The printable catalogue of 1,000 series, every one with a 148 x 148 picture and a synopsis:
// the PDF as the program writes it (two series a page, thumbnails, synopses cut to their half
// page), its time, pages and the process's peak memory, beside Qt's own QTextDocument::print of
// the same catalogue's HTML page (its pictures as resources of the document) to a PDF writer.
// Run each on its own (--benchmark_filter=Pdf, =QtPrint) for the peak memory of each alone;
// bench/scripts/report-pdf.sh does so.

#include "cli/DemoCatalogue.h"
#include "data/DatabaseConnection.h"
#include "data/SeriesQueries.h"
#include "report/CatalogueReport.h"
#include "../data/PeakMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

struct Catalogue
{
    QTemporaryDir folder;
    DatabaseConnection series{QStringLiteral("bench-series")};
    DatabaseConnection forgen{QStringLiteral("bench-forgen")};

    Catalogue()
    {
        DemoCatalogue::Options options;
        options.series = 1000;
        options.pictures = 1000;
        DemoCatalogue::writeSeriesDatabase(folder.filePath("series.mdb"), options);
        DemoCatalogue::writeForgenDatabase(folder.filePath("forgen.mdb"));
        series.open(folder.filePath("series.mdb"));
        forgen.open(folder.filePath("forgen.mdb"));
    }

    CatalogueReport::Catalogue report() const
    {
        return {series.database(), forgen.database(), SeriesQueries::sortedText(SeriesQueries::SortAttribute::Number, true)};
    }
};

std::unique_ptr<Catalogue> g_catalogue;

// The pages of a PDF file as its page objects count them.
int pdfPages(const QString &file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf.readAll()).count(page));
}

void pageCounters(benchmark::State &state, const QString &pdf, qint64 nanoseconds)
{
    const int pages = pdfPages(pdf);
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = pages ? nanoseconds / 1e6 / double(state.iterations()) / pages : 0;
    state.counters["MB_file"] = QFileInfo(pdf).size() / 1e6;
    state.counters["MB_peak"] = peakMegabytes();
}

void BM_CataloguePdf(benchmark::State &state)
{
    const QString target = g_catalogue->folder.filePath("catalogue.pdf");
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        CatalogueReport::writePdf(g_catalogue->report(), target, {});
    pageCounters(state, target, clock.nsecsElapsed());
}

// The same page as Qt lays it out: the HTML page, its inlined pictures handed to the document
// as resources (QTextDocument does not read data: addresses), printed whole.
void BM_QtPrintOfTheSameHtml(benchmark::State &state)
{
    QString html = CatalogueReport::html(g_catalogue->report(), {});
    QList<QImage> pictures;
    static const QRegularExpression inlined(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"));
    QString page;
    qsizetype last = 0;
    for (const QRegularExpressionMatch &match : inlined.globalMatch(html)) {
        page += html.mid(last, match.capturedStart() - last) + QStringLiteral("picture:%1").arg(pictures.size());
        pictures << QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG");
        last = match.capturedEnd();
    }
    page += html.mid(last);
    html.clear();
    const QString target = g_catalogue->folder.filePath("qt.pdf");
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        QTextDocument document;
        for (qsizetype i = 0; i < pictures.size(); ++i)
            document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture:%1").arg(i)), pictures[i]);
        document.setHtml(page);
        QPdfWriter writer(target);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        document.print(&writer);
    }
    pageCounters(state, target, clock.nsecsElapsed());
}

} // namespace

BENCHMARK(BM_CataloguePdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QtPrintOfTheSameHtml)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_catalogue = std::make_unique<Catalogue>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_catalogue.reset();
    return 0;
}
