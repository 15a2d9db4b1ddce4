// The export journal at 100k and 1M records a package:
//   build/release/bench/journal_bench [records]
// adds five packages of that many records to a new journal (the time of each add: sorting the
// records, the transaction, the commit), then looks up as many keys, half of them sent, against
// the five packages, and says the bytes a record takes on disk. It also times the record key of
// that many records, which an export works out for every record it looks up or writes.

#include "journal/ExportJournal.h"
#include "journal/JournalFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int packageCount = 5;
constexpr int lookupRuns = 3;

store::FactKey keyOf(qint64 n) {
    return store::murmur3x64Hash128(QByteArray::number(n));
}

std::vector<journal::SentRecord> packageRecords(int package, int records) {
    std::vector<journal::SentRecord> result;
    result.reserve(static_cast<size_t>(records));
    for (int i = 0; i < records; ++i)
        result.push_back({keyOf(qint64(package) * records + i), QUuid::createUuid()});
    return result;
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

// Every second key was sent, in one of the packages; the others never were.
std::vector<store::FactKey> askedKeys(int records) {
    std::vector<store::FactKey> keys;
    keys.reserve(static_cast<size_t>(records));
    const qint64 sentCount = qint64(packageCount) * records;
    for (int i = 0; i < records; ++i)
        keys.push_back(i % 2 == 0 ? keyOf((qint64(i) * 7919) % sentCount) : keyOf(sentCount + i));
    return keys;
}

void addPackages(const QString& path, int records) {
    journal::ExportJournal journal = journal::ExportJournal::open(path);
    for (int package = 0; package < packageCount; ++package) {
        const std::vector<journal::SentRecord> sent = packageRecords(package, records);
        QElapsedTimer timer;
        timer.start();
        journal.makeFinal(journal.addPending(entryOf(package, records), journal::PackageRecords(sent)));
        std::printf("  add package %d of %d records: %lld ms\n", package + 1, records, timer.elapsed());
    }
}

void lookUp(const QString& path, int records) {
    QElapsedTimer timer;
    timer.start();
    const journal::ExportJournal journal = journal::ExportJournal::open(path);
    std::printf("  open a journal of %lld records: %lld ms\n", qint64(packageCount) * records,
                timer.elapsed());
    const std::vector<store::FactKey> keys = askedKeys(records);
    qint64 best = -1;
    for (int run = 0; run < lookupRuns; ++run) {
        timer.start();
        const journal::KeyLookup lookup = journal.lookup(keys);
        const qint64 elapsed = timer.elapsed();
        best = best < 0 ? elapsed : std::min(best, elapsed);
        const auto found = std::count_if(lookup.packageOfKey.begin(), lookup.packageOfKey.end(),
                                         [](int package) { return package >= 0; });
        if (found != records / 2)
            std::printf("  lookup found %lld of %d sent keys\n", static_cast<long long>(found), records / 2);
    }
    std::printf("  lookup of %d keys against %lld records: best of %d %lld ms\n", records,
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
    table.appendRow(cells);
    store::RecordRow& record = table.row(0);
    const QDate today(2026, 12, 17);
    unsigned char mixed = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < records; ++i) {
        record.setUtf8(Col_Poluchatel_SNILS, QByteArray::number(11223344500LL + i));
        mixed ^= store::factKey(record, today).bytes[0];
    }
    std::printf("  record keys of %d records: %lld ms (%d)\n", records, timer.elapsed(), mixed);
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
