// Time and memory of the summary by organisation and measure over enriched records, for 100k and
// 1M records.
//   build/release/bench/summary_bench [records]
// The records are made in memory (GeneratedRecords.h) and completed from small references, as
// after an import and the enrichment; one in ten is marked as sent in an earlier package, as the
// journal would find it.

#include "BenchSupport.h"
#include "GeneratedRecords.h"
#include "export/SelectionSummary.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

namespace {

constexpr int runs = 5;

void measure(int records) {
    store::References references;
    store::RecordTable storage;
    bench::fillEnrichedRecords(references, storage, records);
    exports::PastExports sentBefore(static_cast<size_t>(records));
    for (size_t row = 0; row < sentBefore.size(); row += 10)
        sentBefore[row] = exports::PastExport::Sent;

    const long peakBefore = bench::peakKilobytes();
    exports::SelectionSummary summary;
    const bench::RunTimes times = bench::timeRuns(runs, [&] {
        summary = exports::summariseRecords(storage, references, sentBefore, QDate(2026, 12, 18));
    });
    const long peakAfter = bench::peakKilobytes();
    std::printf("%9d records: summary best %7.1f ms, median %7.1f ms, processor time %7.1f ms; peak memory "
                "grown by %.1f bytes/record; %zu rows, %d recipients, %d left out, sum %s\n",
                records, times.bestMs, times.medianMs, times.bestProcessorMs,
                double(peakAfter - peakBefore) * 1024.0 / records, summary.rows.size(),
                summary.total.recipients, summary.total.leftOutCount(), qPrintable(summary.total.sum.text()));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    return bench::measureAskedCounts(app.arguments(), measure);
}
