#pragma once

// Ours beside its floor in one process, alternated (A B A B ...) so that whatever else the machine
// does falls on both alike, timed in processor time. Each pair times each side as the median of a
// few runs; the figure is the median of the pairs' ratios with their spread, printed as the
// comparison's last line:
//   LABEL: ratio MEDIAN [MIN-MAX] over N pairs

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

namespace alternation {

struct Side
{
    std::function<void()> prepare = [] {}; // untimed, before each run
    std::function<void()> run;
    // For a side that times itself (another process's own timer): the seconds of `runs` runs.
    std::function<std::vector<double>(int runs)> selfTimed = {};
};

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The process's processor time (user and system): both sides run on this one thread, and what the
// rest of the machine does weighs far less on it than on the wall clock.
inline double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double secondsOf(const Side &side)
{
    side.prepare();
    const double start = processorSeconds();
    side.run();
    return processorSeconds() - start;
}

// The pairs to run: QUINDRELO_BENCH_PAIRS, else `fallback` (at least 5).
inline int pairsWanted(int fallback = 7)
{
    const char *given = std::getenv("QUINDRELO_BENCH_PAIRS");
    return std::max(5, given ? std::atoi(given) : fallback);
}

// Runs the comparison and prints a line per pair on standard error and the summary on standard
// output; returns the median ratio.
inline double compare(const std::string &label, const Side &ours, const Side &floor, int runsPerSide = 5)
{
    const int pairs = pairsWanted();
    secondsOf(ours); // warm both: caches, prepared statements, the page cache
    if (floor.selfTimed)
        floor.selfTimed(1);
    else
        secondsOf(floor);
    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        std::vector<double> a, b;
        if (floor.selfTimed) { // its runs come together: ours first, then the floor's
            for (int i = 0; i < runsPerSide; ++i)
                a.push_back(secondsOf(ours));
            b = floor.selfTimed(runsPerSide);
        } else {
            for (int i = 0; i < runsPerSide; ++i) {
                a.push_back(secondsOf(ours));
                b.push_back(secondsOf(floor));
            }
        }
        const double oursSeconds = median(a), floorSeconds = median(b);
        ratios.push_back(oursSeconds / floorSeconds);
        std::fprintf(stderr, "%s: pair %d: ours %.2f ms, floor %.2f ms\n", label.c_str(), pair + 1, oursSeconds * 1e3,
                     floorSeconds * 1e3);
    }
    const double result = median(ratios);
    std::printf("%s: ratio %.2f [%.2f-%.2f] over %d pairs\n", label.c_str(), result,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()), pairs);
    std::fflush(stdout);
    return result;
}

} // namespace alternation
