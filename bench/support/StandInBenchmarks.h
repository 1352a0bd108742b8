#pragma once

#include "LookupServer.h"

#include "lang/LanguageTables.h"

#include <benchmark/benchmark.h>

#include <memory>

// Runs the benchmarks named on the command line against a loopback stand-in for the show
// database, kept in `server` while they run; the application object must exist already.
inline int runAgainstStandIn(std::unique_ptr<LookupServer> &server, int argc, char **argv)
{
    ProgramText::setTexts(&LanguageTables::programMessage);
    server = std::make_unique<LookupServer>();
    if (!server->begin())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server.reset();
    return 0;
}
