// Time and memory of the record check over enriched records, for 100k and 1M records.
//   build/release/bench/check_bench [records]
// The records are made in memory (GeneratedRecords.h) and completed from small references, as
// after an import and the enrichment, so the check finds a few problems as it would on real files.

#include "GeneratedRecords.h"
#include "base/Log.h"
#include "check/RecordCheck.h"
#include "refs/Enrichment.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int runs = 5;

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void measure(int records) {
    store::References references;
    bench::fillReferences(references);
    store::RecordTable storage;
    bench::fillRecords(storage, references, records);
    base::Log log;
    refs::enrich(storage, references, log);

    const long peakBefore = peakKilobytes();
    std::vector<double> times;
    double bestProcessorTime = 1e300;
    check::CheckOutcome outcome;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const std::clock_t processorStart = std::clock();
        timer.start();
        outcome = check::checkRecords(storage, references, QDate(2026, 12, 16), true);
        times.push_back(timer.nsecsElapsed() / 1e6);
        bestProcessorTime =
            std::min(bestProcessorTime, double(std::clock() - processorStart) * 1000 / CLOCKS_PER_SEC);
    }
    const long peakAfter = peakKilobytes();
    std::sort(times.begin(), times.end());
    std::printf(
        "%9d records: check best %7.1f ms, median %7.1f ms, processor time %7.1f ms; peak memory grown "
        "by %.1f bytes/record; %d records with an error, %d with a warning\n",
        records, times.front(), times[runs / 2], bestProcessorTime,
        (peakAfter - peakBefore) * 1024.0 / records, outcome.recordsWithError, outcome.recordsWithWarning);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1) {
        measure(args[1].toInt());
        return 0;
    }
    measure(100000);
    measure(1000000);
    return 0;
}
