// The statistics window on a large catalogue (10,000 series, 2,000 with a 64 KB picture): one
// iteration reads every figure again and draws the five charts anew, as the window does after a
// keystroke in the search box; and the figures alone, the part bench/scripts/stats-vs-sqlite3.sh
// compares with the sqlite3 shell.

#include "WindowRun.h"
#include "data/CatalogueService.h"
#include "data/CatalogueStatistics.h"
#include "data/DatabaseConnection.h"
#include "ui/stats/StatisticsWindow.h"

#include <QAction>

namespace {

std::unique_ptr<WindowRun> g_run;

void BM_StatisticsWindowRefresh(benchmark::State &state)
{
    g_run->window->findChild<QAction *>(QStringLiteral("ActionStatistics"))->trigger();
    StatisticsWindow *window = g_run->window->statisticsWindow();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window->refresh();
        QCoreApplication::processEvents(); // the charts painted, as the event loop would
    }
    state.counters["series"] = double(window->figures().series);
    window->hide();
}

void BM_FiguresAlone(benchmark::State &state)
{
    DataModule &data = *g_run->data;
    for (auto _ : state) {
        const auto figures = CatalogueStatistics::compute(data.FDConnectionSeries->database(), data.FDConnectionFG->database());
        benchmark::DoNotOptimize(figures.series);
    }
}

} // namespace

BENCHMARK(BM_StatisticsWindowRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiguresAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv, largeCatalogue(), g_run);
}
