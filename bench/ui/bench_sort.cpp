// A sort command of the main window on a large catalogue: 10,000 series, 2,000 of them with a
// 64 KB picture and a synopsis. One iteration is the whole command as the user sees it: the
// series query closed, given its new text and opened, the grid and the detail controls showing
// the first row, the changed parts of the window painted. With --compare, the command alternated
// with SQLite running the query text it ran (built-in NOCASE) and reading every value: through its
// C API in this process, and in the sqlite3 shell timed by its own `.timer`.

#include "WindowRun.h"

#include "data/Dataset.h"

#include <QAction>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Made and ended inside main(), while the application object exists.
std::unique_ptr<WindowRun> g_run;

WindowRun &run()
{
    return *g_run;
}

void BM_SortCommand(benchmark::State &state)
{
    MainWindow &window = *run().window;
    QAction *command = window.findChild<QAction *>(state.range(0) == 0 ? "AtNumber" : "AtNomeSerie");
    for (auto _ : state) {
        command->trigger();
        QCoreApplication::processEvents(); // paints what changed, as the event loop would
    }
    state.counters["rows"] = run().data->qrySeries->RecordCount();
}

void compareWithFloor()
{
    MainWindow &window = *run().window;
    SqliteFloor floor = run().floor(SqliteFloor::Folding::BuiltInOnly);
    for (const char *name : {"AtNumber", "AtNomeSerie"}) {
        QAction *command = window.findChild<QAction *>(name);
        QString text;
        alternation::compare(std::string("sort command ") + name + " vs sqlite3",
                             {[] {}, [&] {
                                  command->trigger();
                                  QCoreApplication::processEvents();
                                  text = run().data->qrySeries->selectText();
                              }},
                             {[] {}, [&] { floor.run(text); }});
        const QString database = run().data->qrySeries->connection()->path();
        alternation::compare(std::string("sort command ") + name + " vs the sqlite3 shell",
                             {[] {}, [&] {
                                  command->trigger();
                                  QCoreApplication::processEvents();
                              }},
                             {{}, {}, [&](int runs) { return sqliteshell::timedRuns(database, text, runs); }});
    }
}

} // namespace

// "min" over repetitions sits beside sqlite3's best of ten.
BENCHMARK(BM_SortCommand)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double> &times) { return *std::min_element(times.begin(), times.end()); });

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv, largeCatalogue(), g_run, compareWithFloor);
}
