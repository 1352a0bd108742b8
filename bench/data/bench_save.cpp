// Saving one edited series in a 10,000-series catalogue ordered by name, as the Save command
// does it: post the row, read the rows again with the saved row current, count them.

#include "DatabaseConnection.h"
#include "Dataset.h"
#include "DemoCatalogue.h"
#include "SeriesQueries.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString catalogue()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = qEnvironmentVariable("QUINDRELO_BENCH_CATALOGUE", folder.filePath("series.mdb"));
        if (!QFile::exists(file)) {
            DemoCatalogue::Options options;
            options.series = 10000;
            options.pictures = 2000;
            DemoCatalogue::writeSeriesDatabase(file, options);
        }
        return file;
    }();
    return path;
}

void BM_SaveEditedSeries(benchmark::State &state)
{
    DatabaseConnection connection("bench");
    connection.open(catalogue());
    Dataset series("qrySeries");
    series.setConnection(&connection);
    series.setLargeFields({"imagem", "texto"});
    series.setSQL(SeriesQueries::sortedText(SeriesQueries::SortAttribute::SeriesName, true));
    series.Open();
    series.Locate("PK", 5000);
    int year = 1990;
    for (auto _ : state) {
        series.Edit();
        series.FieldByName("ano").setValue(year++ % 2 ? 1990 : 1991);
        series.Post();
        series.Refresh();
        benchmark::DoNotOptimize(series.RecordCount());
    }
}

} // namespace

BENCHMARK(BM_SaveEditedSeries)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv); // the demo catalogue draws its pictures
    benchmark::Initialize(&argc, argv);
    catalogue();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
