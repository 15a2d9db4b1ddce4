// Time of loading a large measures workbook and of completing a million records from the
// references.
//   /usr/bin/python3 bench/make_measures_workbook.py /tmp/measures.xlsx 20000
//   build/release/bench/refs_bench /tmp/measures.xlsx [records=1000000]

#include "base/Log.h"
#include "refs/Enrichment.h"
#include "refs/ReferenceLoading.h"
#include "store/RecordTable.h"
#include "xlsx/XlsxReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Times the stages that lead from a measures workbook to completed records, each stage using what
// the one before left behind. The sheet is read, its rows are taken into the references, and the
// whole loading is then timed again as one operation. Organisations and records are made in memory
// only after that, and the enrichment runs over them. The order in main therefore matters: the
// records take their measure identifiers from the loaded table, and the memory reading before the
// enrichment must already include them.
constexpr int organisationCount = 60;
constexpr int runs = 5;

qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm is the resident size in pages, counted here as 4096 bytes each. An
    // unopened file or a missing field gives 0.
    return status.readAll().split(' ').value(1).toLongLong() * 4096;
}

// The best and the median of a few runs, in milliseconds of wall-clock time, and the best in
// milliseconds of processor time (what the figure would be on a machine with nothing else to do).
void report(const char* what, const std::function<void()>& run) {
    // Nothing is undone between runs, so each run starts from what the previous one left in the
    // variables its lambda captures.
    std::vector<double> times;
    std::vector<double> processorTimes;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const std::clock_t processorStart = std::clock();
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed() / 1e6);
        processorTimes.push_back(double(std::clock() - processorStart) * 1000 / CLOCKS_PER_SEC);
    }
    std::sort(times.begin(), times.end());
    // Only the wall times are sorted, so their best is at the front and their median at index 2 of
    // 5; the least processor time has to be searched for.
    std::printf("%-40s best %7.1f ms, median %7.1f ms, processor time %7.1f ms\n", what, times.front(),
                times[runs / 2], *std::min_element(processorTimes.begin(), processorTimes.end()));
}

void fillOrganisations(store::ReferenceTable& sprOrg) {
    for (int i = 0; i < organisationCount; ++i) {
        // Codes 4500 to 4559, the range fillRecords draws from.
        const QString code = QString::number(4500 + i);
        sprOrg.appendRow({QStringLiteral("ГБУ АО «Комплексный центр социального обслуживания № %1»").arg(i),
                          code, QStringLiteral("29001%1").arg(i), QStringLiteral("2901012345"),
                          QStringLiteral("290101001"), QStringLiteral("1022900000000"),
                          QStringLiteral("11701000"), QStringLiteral("29")});
    }
}

// Records spread over all organisations and measures; every 50th has a key no reference holds.
void fillRecords(store::RecordTable& storage, const store::ReferenceTable& sprMera, int records) {
    storage.reserve(records);
    for (int i = 0; i < records; ++i) {
        // Index 61 gives 4501, while 0, 50 and 100 give 9999, which is outside the codes of
        // fillOrganisations. Only the organisation misses; the measure identifier is taken from a
        // row of the table.
        const QByteArray organisation = QByteArray::number(i % 50 ? 4500 + i % organisationCount : 9999);
        // The row number is a remainder by the row count, so the table must hold at least one
        // measure. The copy in a local keeps the bytes alive for the view in cells.
        const QByteArray measure =
            sprMera.row(i % sprMera.rowCount()).utf8(sprMera_Egisso_LMSZ_Id).toByteArray();
        const QByteArray number = QByteArray::number(i + 1);
        const QByteArray snils = QByteArray::number(10000000000LL + i * 7919LL);
        // The six empty views hold the places of cells left blank, so that the dates and sums
        // after them land in their own columns.
        QByteArrayView cells[storageDataColCount] = {number,
                                                     snils,
                                                     "Константинопольская",
                                                     "Александра",
                                                     "Владимировна",
                                                     "Ж",
                                                     "12.03.1987",
                                                     {},
                                                     {},
                                                     {},
                                                     {},
                                                     {},
                                                     {},
                                                     "15.01.2024",
                                                     "01.02.2024",
                                                     "31.12.2024",
                                                     "12345,67",
                                                     "12345,67"};
        cells[Col_ONMSZ_EGISSO_KodONMSZ] = organisation;
        cells[Col_Mera_EGISSO_IdentifikatorLMSZ] = measure;
        storage.appendRow(store::RecordRow(store::TextRow::fromUtf8(cells)));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: refs_bench MEASURES_WORKBOOK [records]\n");
        return 2;
    }
    const int records = args.size() > 2 ? args[2].toInt() : 1000000;

    store::References references;
    store::RecordTable storage;
    QList<QStringList> sheet;
    report("reading the sheet",
           [&] { sheet = xlsx::readSheetRectangle(args[1], QStringLiteral("Спр_МерыЕгиссоЕЦП")); });
    // Works on the sheet left by the last reading run, so this figure has no file reading in it.
    // Each run gets a new log, so messages do not pile up from run to run.
    report("taking the rows (fill and log)", [&] {
        base::Log log;
        refs::takeMeasures(sheet, references.measures, log);
    });
    report("loading the references (read, fill, log)", [&] {
        base::Log log;
        refs::loadReferences(QString(), args[1], references, log);
    });
    std::printf("%d measures loaded\n", references.measures.rowCount());
    // Added after the timed loading, which is handed the same references, so no loading run starts
    // with these rows in place.
    fillOrganisations(references.organisations);

    fillRecords(storage, references.measures, records);
    // Read once the records exist, so their own memory is not counted as growth.
    const qint64 beforeEnrichment = residentBytes();
    // Declared outside the timed lambda because its lines are printed at the end. It gathers the
    // messages of all five runs, and its memory is part of the growth reported.
    base::Log log;
    // Runs after the first meet records that have already been through the enrichment.
    report("enrichment", [&] { refs::enrich(storage, references, log); });
    std::printf("%d records; memory grown by the enrichment: %.1f bytes/record\n", records,
                double(residentBytes() - beforeEnrichment) / records);
    // Prints the last eight lines; with fewer, the negative start makes mid return the whole list.
    for (const QString& line : log.lines().mid(log.lines().size() - 8))
        std::printf("  %s\n", line.toUtf8().constData());
    return 0;
}
