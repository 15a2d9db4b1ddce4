// The export journal at 100k and 1M records a package:
//   build/release/bench/journal_bench [records]
// adds five packages of that many records to a new journal (the time of each add: sorting the
// records and their details, the transaction, the commit), then looks up as many keys with their
// details, half of them sent and a quarter correcting sent ones, against the five packages, and
// says the bytes a record takes on disk. It also times the record keys of that many records (an
// import works them out to compare files), and their keys and details (an export, for every record
// it looks up or writes).

#include "journal/ExportJournal.h"
#include "journal/JournalFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

namespace {

constexpr int packageCount = 5;
constexpr int lookupRuns = 3;

store::FactKey keyOf(qint64 n) {
    return store::murmur3x64Hash128(QByteArray::number(n));
}

// The details of record n: its subject is n's, its sum n kopecks more than `sumShift`.
store::RecordDetails detailsOf(qint64 n, qint64 sumShift = 0) {
    store::RecordDetails details;
    details.subject = qHash(n, 1);
    details.sumUnits = n + sumShift;
    details.sumScale = 2;
    details.decisionDay = 20240115;
    details.person = {1, 2, 3, 4};
    return details;
}

// The records of a package as the selection gives them, rows 0 to records - 1, written backwards
// as a package jumps about.
struct PackageSource {
    std::vector<store::FactKey> keys;
    std::vector<store::RecordDetails> details;
    std::vector<int> rows;
    std::vector<QUuid> decisions;
};

PackageSource packageSource(int package, int records) {
    PackageSource source;
    for (int i = 0; i < records; ++i) {
        const qint64 n = qint64(package) * records + i;
        source.keys.push_back(keyOf(n));
        source.details.push_back(detailsOf(n));
        source.rows.push_back(records - 1 - i);
        source.decisions.push_back(QUuid::createUuid());
    }
    return source;
}

journal::PackageEntry entryOf(int package, int records) {
    journal::PackageEntry entry;
    entry.fileName = QStringLiteral("пакет %1.csv").arg(package);
    entry.folder = QStringLiteral("Выгрузки");
    entry.writtenAt = QDateTime(QDate(2026, 12, 17), QTime(12, package));
    entry.supplierCode = QStringLiteral("1234");
    entry.account = QStringLiteral("оператор");
    entry.programVersion = QStringLiteral("1.0.0");
    entry.decisions = records;
    entry.sha256 = QString(64, u'0');
    entry.sourceFiles = {QStringLiteral("Получатели.csv")};
    return entry;
}

// Every second key was sent, in one of the packages; of the others, every second corrects the sum
// of a sent record, and the rest were never sent.
struct Asked {
    std::vector<store::FactKey> keys;
    std::vector<store::RecordDetails> details;
};

Asked askedRecords(int records) {
    Asked asked;
    const qint64 sentCount = qint64(packageCount) * records;
    for (int i = 0; i < records; ++i) {
        const qint64 sent = (qint64(i) * 7919) % sentCount;
        asked.keys.push_back(i % 2 == 0 ? keyOf(sent) : keyOf(sentCount + i));
        asked.details.push_back(i % 2 == 0   ? detailsOf(sent)
                                : i % 4 == 1 ? detailsOf(sent, 100)
                                             : detailsOf(sentCount + i));
    }
    return asked;
}

void addPackages(const QString& path, int records) {
    journal::ExportJournal journal = journal::ExportJournal::open(path);
    for (int package = 0; package < packageCount; ++package) {
        const PackageSource source = packageSource(package, records);
        // An export puts the details in order while the package is written, before it needs them.
        const journal::DetailsInSubjectOrder details(source.details);
        QElapsedTimer timer;
        timer.start();
        journal.makeFinal(
            journal.addPending(entryOf(package, records),
                               journal::PackageRecords(source.keys, details, source.rows, source.decisions)));
        std::printf("  add package %d of %d records: %lld ms\n", package + 1, records, timer.elapsed());
    }
}

void lookUp(const QString& path, int records) {
    QElapsedTimer timer;
    timer.start();
    const journal::ExportJournal journal = journal::ExportJournal::open(path);
    std::printf("  open a journal of %lld records: %lld ms\n", qint64(packageCount) * records,
                timer.elapsed());
    const Asked asked = askedRecords(records);
    qint64 best = -1;
    for (int run = 0; run < lookupRuns; ++run) {
        timer.start();
        const journal::KeyLookup lookup = journal.lookup(
            asked.keys.size(), [&] { return std::span<const store::FactKey>(asked.keys); },
            [&] { return std::span<const store::RecordDetails>(asked.details); });
        const qint64 elapsed = timer.elapsed();
        best = best < 0 ? elapsed : std::min(best, elapsed);
        const auto found = std::count_if(lookup.packageOfKey.begin(), lookup.packageOfKey.end(),
                                         [](int package) { return package >= 0; });
        if (found != records / 2 || lookup.corrections.size() != size_t(records / 4))
            std::printf("  lookup found %lld of %d sent keys, %zu of %d corrections\n",
                        static_cast<long long>(found), records / 2, lookup.corrections.size(), records / 4);
    }
    std::printf("  lookup of %d keys with details against %lld records: best of %d %lld ms\n", records,
                qint64(packageCount) * records, lookupRuns, best);
}

void timeRecordKeys(int records) {
    store::RecordTable table;
    QStringList cells(storageDataColCount);
    cells[Col_Mera_EGISSO_IdentifikatorLMSZ] = u"1a7e2c10-0b1d-4c55-9a37-000000000001"_qs;
    cells[Col_ONMSZ_EGISSO_KodONMSZ] = u"4501"_qs;
    cells[Col_Mera_DataResheniyaONaznachenii] = u"15.01.2024"_qs;
    cells[Col_Mera_DataNachalaDeystviya] = u"01.02.2024"_qs;
    cells[Col_Mera_DataOkonchaniyaDeistviya] = u"31.12.2024"_qs;
    cells[Col_Mera_Summa] = u"1234,50"_qs;
    cells[Col_Poluchatel_Family] = u"Иванова"_qs;
    cells[Col_Poluchatel_Name] = u"Мария"_qs;
    cells[Col_Poluchatel_BirthDate] = u"12.03.1984"_qs;
    for (int i = 0; i < records; ++i) {
        cells[Col_Poluchatel_SNILS] = QString::number(11223344500LL + i);
        table.appendRow(cells);
    }
    const QDate today(2026, 12, 17);
    QElapsedTimer timer;
    timer.start();
    const std::vector<store::FactKey> keys = store::factKeys(table, 0, records, today);
    const qint64 keysTime = timer.restart();
    const store::KeysAndDetails both = store::factKeysAndDetails(table, today);
    std::printf("  record keys of %d records: %lld ms, keys and details: %lld ms (%d %d)\n", records,
                keysTime, timer.elapsed(), keys.back().bytes[0], int(both.details.back().subject & 1));
}

void run(int records) {
    std::printf("%d records a package:\n", records);
    QTemporaryDir folder;
    const QString path = folder.filePath(journal::journalFileName());
    addPackages(path, records);
    const qint64 bytes = QFileInfo(path).size();
    std::printf("  journal file: %lld bytes, %.1f bytes a record\n", bytes,
                double(bytes) / (double(packageCount) * records));
    lookUp(path, records);
    timeRecordKeys(records);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc > 1) {
        run(std::atoi(argv[1]));
        return 0;
    }
    run(100'000);
    run(1'000'000);
    return 0;
}
