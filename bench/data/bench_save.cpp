// Saving one edited series in a 10,000-series catalogue ordered by name, as the Save command
// does it: post the row, read the rows again with the saved row current, count them.

#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/SeriesQueries.h"
#include "LargeCatalogue.h"

namespace {

void BM_SaveEditedSeries(benchmark::State &state)
{
    DatabaseConnection connection("bench");
    connection.open(largeCatalogue());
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
    return runDataBenchmarks(argc, argv);
}
