// A sort command of the main window on a large catalogue: 10,000 series, 2,000 of them with a
// 64 KB picture and a synopsis. One iteration is the whole command as the user sees it: the
// series query closed, given its new text and opened, the grid and the detail controls showing
// the first row, the changed parts of the window painted.

#include "app/Startup.h"
#include "app/UserNotifier.h"
#include "cli/DemoCatalogue.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class SilentNotifier : public UserNotifier
{
public:
    void notify(Icon, const QString &, const QString &text) override { qWarning("%s", qPrintable(text)); }
};

// The program folder: QUINDRELO_BENCH_FOLDER (sealed files of `quindrelo-cli demo`), or a new one.
QString programFolder()
{
    static QTemporaryDir scratch;
    static const QString folder = [] {
        const QString given = qEnvironmentVariable("QUINDRELO_BENCH_FOLDER");
        if (!given.isEmpty())
            return given;
        DemoCatalogue::Options options;
        options.series = 10000;
        options.pictures = 2000;
        DemoCatalogue::writeSealedCatalogue(scratch.path(), options, false);
        return scratch.path();
    }();
    return folder;
}

// One run of the program on the folder, its window shown.
struct Run
{
    SilentNotifier notifier;
    Startup startup{programFolder(), notifier};
    std::unique_ptr<DataModule> data;
    std::unique_ptr<MainWindow> window;

    Run()
    {
        if (startup.prepare({}))
            qFatal("the program folder cannot be opened");
        data = std::make_unique<DataModule>(programFolder(), notifier);
        window = std::make_unique<MainWindow>(*data, programFolder(), notifier);
        window->show();
        QCoreApplication::processEvents();
    }
};

// Made and ended inside main(), while the application object exists.
std::unique_ptr<Run> g_run;

Run &run()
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

} // namespace

// "min" over repetitions sits beside sqlite3's best of ten.
BENCHMARK(BM_SortCommand)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double> &times) { return *std::min_element(times.begin(), times.end()); });

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_run = std::make_unique<Run>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_run.reset();
    return 0;
}
