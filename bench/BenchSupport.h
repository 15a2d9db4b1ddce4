#pragma once

// What the benchmarks that measure a number of records share: the peak memory so far, the
// timing of repeated runs, and the record counts to measure.

#include <QElapsedTimer>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace bench {

// The largest resident size of this process so far.
inline long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct RunTimes {
    double bestMs = 0;
    double medianMs = 0;
    double bestProcessorMs = 0; // of the whole process, every thread
    double medianProcessorMs = 0;
};

// Times `run` `runs` times; `before`, when given, is done before each run, outside the timing.
inline RunTimes timeRuns(int runs, const std::function<void()>& run,
                         const std::function<void()>& before = {}) {
    std::vector<double> times;
    std::vector<double> processorTimes;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        const std::clock_t processorStart = std::clock();
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        processorTimes.push_back(double(std::clock() - processorStart) * 1000 / CLOCKS_PER_SEC);
    }
    std::sort(times.begin(), times.end());
    std::sort(processorTimes.begin(), processorTimes.end());
    const size_t median = times.size() / 2;
    return {times.front(), times[median], processorTimes.front(), processorTimes[median]};
}

// Measures the record count given as the first argument, or 100k and then 1M records.
inline int measureAskedCounts(const QStringList& arguments, const std::function<void(int records)>& measure) {
    if (arguments.size() > 1) {
        measure(arguments[1].toInt());
        return 0;
    }
    measure(100'000);
    measure(1'000'000);
    return 0;
}

} // namespace bench
