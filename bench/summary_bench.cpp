// Time and memory of the summary by organisation and measure over enriched records, for 100k and
// 1M records.
//   build/release/bench/summary_bench [records]
// The records are made in memory (GeneratedRecords.h) and completed from small references, as
// after an import and the enrichment; one in ten is marked as sent in an earlier package, as the
// journal would find it.

#include "GeneratedRecords.h"
#include "base/Log.h"
#include "export/SelectionSummary.h"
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
    std::vector<bool> sentBefore(static_cast<size_t>(records));
    for (size_t row = 0; row < sentBefore.size(); row += 10)
        sentBefore[row] = true;

    const long peakBefore = peakKilobytes();
    std::vector<double> times;
    double bestProcessorTime = 1e300;
    exports::SelectionSummary summary;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const std::clock_t processorStart = std::clock();
        timer.start();
        summary = exports::summariseRecords(storage, references, sentBefore, QDate(2026, 12, 18));
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        bestProcessorTime =
            std::min(bestProcessorTime, double(std::clock() - processorStart) * 1000 / CLOCKS_PER_SEC);
    }
    const long peakAfter = peakKilobytes();
    std::sort(times.begin(), times.end());
    std::printf("%9d records: summary best %7.1f ms, median %7.1f ms, processor time %7.1f ms; peak memory "
                "grown by %.1f bytes/record; %zu rows, %d recipients, %d left out, sum %s\n",
                records, times.front(), times[runs / 2], bestProcessorTime,
                double(peakAfter - peakBefore) * 1024.0 / records, summary.rows.size(),
                summary.total.recipients, summary.total.leftOutCount(), qPrintable(summary.total.sum.text()));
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
