// Opening the series dataset of a large catalogue: 10,000 series, 2,000 of them with a 64 KB
// picture and a synopsis. Reports the time per open and the process's peak memory; with
// --compare, the open in number and in name order alternated with SQLite running the same query
// text (its built-in NOCASE for the name) and reading every value: through its C API in this
// process, and in the sqlite3 shell timed by its own `.timer`.

#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/SeriesQueries.h"
#include "Alternation.h"
#include "LargeCatalogue.h"
#include "SqliteFloor.h"
#include "SqliteShellFloor.h"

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

void compareWithFloor()
{
    DatabaseConnection connection("bench");
    connection.open(largeCatalogue());
    SqliteFloor floor(largeCatalogue(), SqliteFloor::Folding::BuiltInOnly);
    Dataset series("qrySeries");
    series.setConnection(&connection);
    series.setLargeFields({"imagem", "texto"});
    for (const auto attribute : {SeriesQueries::SortAttribute::Number, SeriesQueries::SortAttribute::SeriesName}) {
        series.Close();
        series.setSQL(SeriesQueries::sortedText(attribute, true));
        series.Open();
        const QString text = series.selectText();
        alternation::compare("open by " + SeriesQueries::column(attribute).toStdString() + " vs sqlite3",
                             {[&] { series.Close(); }, [&] {
                                  series.Open();
                                  benchmark::DoNotOptimize(series.FieldByName("imagem").AsBytes());
                              }},
                             {[] {}, [&] { floor.run(text); }});
        alternation::compare("open by " + SeriesQueries::column(attribute).toStdString() + " vs the sqlite3 shell",
                             {[&] { series.Close(); }, [&] {
                                  series.Open();
                                  benchmark::DoNotOptimize(series.FieldByName("imagem").AsBytes());
                              }},
                             {{}, {}, [&](int runs) { return sqliteshell::timedRuns(largeCatalogue(), text, runs); }});
    }
}

} // namespace

BENCHMARK(BM_OpenSeriesDataset)
    ->Arg(int(SeriesQueries::SortAttribute::Number))
    ->Arg(int(SeriesQueries::SortAttribute::SeriesName))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runDataBenchmarks(argc, argv, compareWithFloor);
}
