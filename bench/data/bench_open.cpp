// Opening the series dataset of a large catalogue: 10,000 series, 2,000 of them with a 64 KB
// picture and a synopsis. Reports the time per open and the process's peak memory.

#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/SeriesQueries.h"
#include "LargeCatalogue.h"

#include <sys/resource.h>

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_OpenSeriesDataset(benchmark::State &state)
{
    DatabaseConnection connection("bench");
    connection.open(largeCatalogue());
    Dataset series("qrySeries");
    series.setConnection(&connection);
    series.setLargeFields({"imagem", "texto"});
    series.setSQL(SeriesQueries::sortedText(static_cast<SeriesQueries::SortAttribute>(state.range(0)), true));
    for (auto _ : state) {
        series.Close();
        series.Open();
        benchmark::DoNotOptimize(series.FieldByName("imagem").AsBytes()); // the first row is shown
    }
    state.counters["rows"] = series.RecordCount();
    state.counters["peak_MB"] = peakMegabytes();
}

} // namespace

BENCHMARK(BM_OpenSeriesDataset)
    ->Arg(int(SeriesQueries::SortAttribute::Number))
    ->Arg(int(SeriesQueries::SortAttribute::SeriesName))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runDataBenchmarks(argc, argv);
}
