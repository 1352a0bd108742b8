#pragma once

// One run of the program on a program folder, its window shown, for the window benchmarks.

#include "app/Startup.h"
#include "app/UserNotifier.h"
#include "cli/DemoCatalogue.h"
#include "data/DataModule.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

class SilentNotifier : public UserNotifier
{
public:
    void notify(Icon, const QString &, const QString &text) override { qWarning("%s", qPrintable(text)); }
};

// Seals a catalogue of 10,000 series, 2,000 with a picture, into a program folder; `adjust` may
// change the catalogue's options.
template <typename Adjust> void writeBenchCatalogue(const QString &folder, Adjust adjust)
{
    DemoCatalogue::Options options;
    options.series = 10000;
    options.pictures = 2000;
    adjust(options);
    DemoCatalogue::writeSealedCatalogue(folder, options, false);
}

// The program folder: QUINDRELO_BENCH_FOLDER (sealed files of `quindrelo-cli demo`), or a new
// one written once per run by writeBenchCatalogue.
template <typename Adjust> QString benchProgramFolder(Adjust adjust)
{
    static QTemporaryDir scratch;
    static const QString folder = [&] {
        const QString given = qEnvironmentVariable("QUINDRELO_BENCH_FOLDER");
        if (!given.isEmpty())
            return given;
        writeBenchCatalogue(scratch.path(), adjust);
        return scratch.path();
    }();
    return folder;
}

struct BenchWindow
{
    SilentNotifier notifier;
    QString folder;
    Startup startup;
    std::unique_ptr<DataModule> data;
    std::unique_ptr<MainWindow> window;

    explicit BenchWindow(const QString &programFolder)
        : folder(programFolder)
        , startup(programFolder, notifier)
    {
        if (startup.prepare({}))
            qFatal("the program folder cannot be opened");
        data = std::make_unique<DataModule>(folder, notifier);
        window = std::make_unique<MainWindow>(*data, folder, notifier);
        window->show();
        QCoreApplication::processEvents();
    }
};

// The benchmarks' main: `window` is made before the benchmarks run and ended after them, while
// the application object exists.
inline int runWindowBenchmarks(int argc, char **argv, std::unique_ptr<BenchWindow> &window,
                               const std::function<QString()> &programFolder)
{
    benchmark::Initialize(&argc, argv);
    window = std::make_unique<BenchWindow>(programFolder());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window.reset();
    return 0;
}
