#pragma once

// The window benchmarks' run: the program started on a large catalogue (10,000 series, 2,000 of
// them with a 64 KB picture and a synopsis), its window shown.

#include "app/Startup.h"
#include "app/UserNotifier.h"
#include "cli/DemoCatalogue.h"
#include "data/DataModule.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

class SilentNotifier : public UserNotifier
{
public:
    void notify(Icon, const QString &, const QString &text) override { qWarning("%s", qPrintable(text)); }
};

// The program folder: QUINDRELO_BENCH_FOLDER (sealed files of `quindrelo-cli demo`), or a new one.
inline QString benchProgramFolder()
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
struct WindowRun
{
    SilentNotifier notifier;
    Startup startup{benchProgramFolder(), notifier};
    std::unique_ptr<DataModule> data;
    std::unique_ptr<MainWindow> window;

    WindowRun()
    {
        if (startup.prepare({}))
            qFatal("the program folder cannot be opened");
        data = std::make_unique<DataModule>(benchProgramFolder(), notifier);
        window = std::make_unique<MainWindow>(*data, benchProgramFolder(), notifier);
        window->show();
        QCoreApplication::processEvents();
    }

    // Made and ended inside main(), while the application object exists.
    static std::unique_ptr<WindowRun> &current()
    {
        static std::unique_ptr<WindowRun> run;
        return run;
    }
};

// main() of a window benchmark.
inline int runWindowBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    WindowRun::current() = std::make_unique<WindowRun>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WindowRun::current().reset();
    return 0;
}
