#pragma once

// What the window benchmarks share: a program folder holding a large sealed catalogue, and one
// run of the program on it with its main window shown.

#include "app/Startup.h"
#include "app/UserNotifier.h"
#include "cli/DemoCatalogue.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "ui/MainWindow.h"

#include "Alternation.h"
#include "SqliteFloor.h"
#include "SqliteShellFloor.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

class SilentNotifier : public UserNotifier
{
public:
    void notify(Icon, const QString &, const QString &text) override { qWarning("%s", qPrintable(text)); }
};

// The program folder: QUINDRELO_BENCH_FOLDER (sealed files of `quindrelo-cli demo`), or a new one
// holding the catalogue `options` describe.
inline QString benchProgramFolder(const DemoCatalogue::Options &options)
{
    static QTemporaryDir scratch;
    static const QString folder = [&] {
        const QString given = qEnvironmentVariable("QUINDRELO_BENCH_FOLDER");
        if (!given.isEmpty())
            return given;
        DemoCatalogue::writeSealedCatalogue(scratch.path(), options, false);
        return scratch.path();
    }();
    return folder;
}

// One run of the program on the folder, its window shown.
struct WindowRun
{
    explicit WindowRun(const QString &folder)
        : startup(folder, notifier)
    {
        if (startup.prepare({}))
            qFatal("the program folder cannot be opened");
        data = std::make_unique<DataModule>(folder, notifier);
        window = std::make_unique<MainWindow>(*data, folder, notifier);
        window->show();
        QCoreApplication::processEvents();
    }

    SilentNotifier notifier;
    Startup startup;
    std::unique_ptr<DataModule> data;
    std::unique_ptr<MainWindow> window;

    // The floor of the window's queries: SQLite's own API on the run's work copy of the series.
    SqliteFloor floor(SqliteFloor::Folding folding) const { return SqliteFloor(data->qrySeries->connection()->path(), folding); }
};

// The catalogue the sort and filter benchmarks run on: 10,000 series, 2,000 of them with a 64 KB
// picture and a synopsis.
inline DemoCatalogue::Options largeCatalogue()
{
    DemoCatalogue::Options options;
    options.series = 10000;
    options.pictures = 2000;
    return options;
}

// The benchmarks' main: the application (offscreen), the catalogue written before the clock
// starts, `run` made for the benchmarks and ended while the application still exists. With
// --compare as the first argument it runs `compare` instead of the benchmarks.
inline int runWindowBenchmarks(int argc, char **argv, const DemoCatalogue::Options &catalogue,
                               std::unique_ptr<WindowRun> &run, const std::function<void()> &compare = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bool comparing = compare && argc > 1 && qstrcmp(argv[1], "--compare") == 0;
    if (!comparing)
        benchmark::Initialize(&argc, argv);
    run = std::make_unique<WindowRun>(benchProgramFolder(catalogue));
    if (comparing) {
        compare();
        run.reset();
        return 0;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    run.reset();
    return 0;
}
