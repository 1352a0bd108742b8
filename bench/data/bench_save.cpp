// Saving one edited series in a 10,000-series catalogue ordered by name, as the Save command
// does it: post the row, read the rows again with the saved row current, count them. With
// --compare, alternated with SQLite's own API doing the same: the UPDATE (synchronous FULL, as the
// program's connection), the query text the dataset runs, and the count.

#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/SeriesQueries.h"
#include "Alternation.h"
#include "LargeCatalogue.h"
#include "SqliteFloor.h"

namespace {

// The series dataset of the large catalogue, ordered by name, on the series numbered 5000.
struct SavedSeries
{
    SavedSeries()
        : series("qrySeries")
    {
        connection.open(largeCatalogue());
        series.setConnection(&connection);
        series.setLargeFields({"imagem", "texto"});
        series.setSQL(SeriesQueries::sortedText(SeriesQueries::SortAttribute::SeriesName, true));
        series.Open();
        series.Locate("PK", 5000);
    }

    // The Save command: the year changed, the row posted, the rows read again, counted.
    void save()
    {
        series.Edit();
        series.FieldByName("ano").setValue(year++ % 2 ? 1990 : 1991);
        series.Post();
        series.Refresh();
        benchmark::DoNotOptimize(series.RecordCount());
    }

    DatabaseConnection connection{"bench"};
    Dataset series;
    int year = 0;
};

void BM_SaveEditedSeries(benchmark::State &state)
{
    SavedSeries saved;
    for (auto _ : state)
        saved.save();
}

void compareWithFloor()
{
    SavedSeries saved;
    SqliteFloor floor(largeCatalogue(), SqliteFloor::Folding::BuiltInOnly, SqliteFloor::Access::ReadWrite);
    floor.execute(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL"));
    const QString text = saved.series.selectText();
    int year = 0;
    alternation::compare("save one series vs sqlite3", {[] {}, [&] { saved.save(); }},
                         {[] {}, [&] {
                              floor.execute(QStringLiteral("UPDATE serie SET ano = %1 WHERE PK = 5000").arg(year++ % 2 ? 1990 : 1991));
                              floor.run(text);
                              floor.run(QStringLiteral("SELECT count(*) FROM serie"));
                          }});
}

} // namespace

BENCHMARK(BM_SaveEditedSeries)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runDataBenchmarks(argc, argv, compareWithFloor);
}
