// Time and memory of the record check over enriched records, for 100k and 1M records.
//   build/release/bench/check_bench [records]
// The records are made in memory (GeneratedRecords.h) and completed from small references, as
// after an import and the enrichment, so the check finds a few problems as it would on real files.

#include "BenchSupport.h"
#include "GeneratedRecords.h"
#include "check/RecordCheck.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int runs = 5;

void measure(int records) {
    store::References references;
    store::RecordTable storage;
    bench::fillEnrichedRecords(references, storage, records);

    const long peakBefore = bench::peakKilobytes();
    check::CheckOutcome outcome;
    const bench::RunTimes times = bench::timeRuns(
        runs, [&] { outcome = check::checkRecords(storage, references, QDate(2026, 12, 16), true); });
    const long peakAfter = bench::peakKilobytes();
    std::printf(
        "%9d records: check best %7.1f ms, median %7.1f ms, processor time %7.1f ms; peak memory grown "
        "by %.1f bytes/record; %d records with an error, %d with a warning\n",
        records, times.bestMs, times.medianMs, times.bestProcessorMs,
        (peakAfter - peakBefore) * 1024.0 / records, outcome.recordsWithError, outcome.recordsWithWarning);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    return bench::measureAskedCounts(app.arguments(), measure);
}
