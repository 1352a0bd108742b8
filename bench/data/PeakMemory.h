#pragma once

// What the data benchmarks without a display share: the process's peak memory, and their main().

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

inline double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

inline int runBenchmarksWithoutDisplay(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
