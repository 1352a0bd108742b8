#pragma once

// The catalogue the data benchmarks work on: 10,000 series, 2,000 of them with a 64 KB picture
// and a synopsis, written once per run (or taken from QUINDRELO_BENCH_CATALOGUE).

#include "cli/DemoCatalogue.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

inline QString largeCatalogue()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = qEnvironmentVariable("QUINDRELO_BENCH_CATALOGUE", folder.filePath("series.mdb"));
        if (!QFile::exists(file)) {
            DemoCatalogue::Options options;
            options.series = 10000;
            options.pictures = 2000;
            DemoCatalogue::writeSeriesDatabase(file, options);
        }
        return file;
    }();
    return path;
}

// Writes the catalogue before the clock starts, then runs the benchmarks, or `compare` when
// --compare is the first argument.
inline int runDataBenchmarks(int argc, char **argv, const std::function<void()> &compare = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv); // the demo catalogue draws its pictures
    if (compare && argc > 1 && qstrcmp(argv[1], "--compare") == 0) {
        largeCatalogue();
        compare();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    largeCatalogue();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
