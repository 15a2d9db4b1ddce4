#include "journal/ExportJournal.h"

#include "base/SideThread.h"
#include "journal/JournalError.h"
#include "journal/JournalFiles.h"
#include "journal/SqliteConnection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>

namespace journal {

namespace {

// A package's records are kept as blobs, not a row each: the keys sorted, 16 bytes each, and
// the decision identifiers in the same order, 16 bytes each; since the second version also the
// records' details (store::RecordDetails) sorted by their subject, 37 bytes each. That is one
// insert per package, and a lookup that merges each live package's blobs with the sorted keys
// and subjects asked for. An entry of the first version has no details: it tells records sent
// before, not corrections.
constexpr int schemaVersion = 2;
constexpr qsizetype entrySize = 16; // bytes of a record key, and of a decision identifier

const char* const schema = R"(
CREATE TABLE package (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- never reused: a lookup knows what came after it
    file_name TEXT NOT NULL,
    folder TEXT NOT NULL,
    written_at TEXT NOT NULL,
    supplier_code TEXT NOT NULL,
    account TEXT NOT NULL,
    program_version TEXT NOT NULL,
    decisions INTEGER NOT NULL,
    payments INTEGER NOT NULL,
    related_persons INTEGER NOT NULL,
    sha256 TEXT NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('pending', 'final', 'withdrawn')),
    withdrawn_at TEXT,
    withdrawn_by TEXT,
    record_count INTEGER NOT NULL
);
CREATE INDEX package_by_file_name ON package (file_name);
CREATE TABLE package_source (
    package_id INTEGER NOT NULL REFERENCES package (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    file_name TEXT NOT NULL,
    PRIMARY KEY (package_id, position)
) WITHOUT ROWID;
CREATE TABLE package_records (
    package_id INTEGER PRIMARY KEY REFERENCES package (id) ON DELETE CASCADE,
    record_keys BLOB NOT NULL,
    decision_ids BLOB NOT NULL
);
)";

// What the second version adds; a journal of the first version gets it when it is opened.
const char* const detailsSchema = R"(
CREATE TABLE package_details (
    package_id INTEGER PRIMARY KEY REFERENCES package (id) ON DELETE CASCADE,
    record_details BLOB NOT NULL
);
PRAGMA user_version = 2;
)";

PackageState stateOf(const QString& text) {
    if (text == u"final")
        return PackageState::Final;
    return text == u"withdrawn" ? PackageState::Withdrawn : PackageState::Pending;
}

QString timeText(const QDateTime& time) {
    return time.isValid() ? time.toString(Qt::ISODate) : QString();
}

QDateTime timeOf(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODate);
}

// The schema goes in under the write lock after a second look, as two instances may make or
// bring up to date a journal at once.
void completeSchema(const Connection& db) {
    WriteTransaction transaction(db);
    const qint64 version = db.queryInteger("PRAGMA user_version");
    if (version == 0)
        db.execute(schema);
    if (version < schemaVersion)
        db.execute(detailsSchema);
    transaction.commit();
}

// Reading the version reads the file's header and its first pages: a file that is no database,
// or one cut short, fails here before anything is written to it. Returns whether the file is
// still empty (new, or made by an instance that has not yet put the tables in) or of an older
// version. The version and
// the tables are read by one statement, so they are of one state of the file while another
// instance puts the tables in.
bool checkVersion(const Connection& db) {
    Statement query =
        db.prepare("SELECT user_version, (SELECT count(*) FROM sqlite_schema) FROM pragma_user_version");
    query.step();
    const qint64 version = query.integer(0);
    if (version > schemaVersion)
        throw JournalError(JournalError::Kind::NewerSchema, db.path());
    if (version != 0)
        return version < schemaVersion;
    if (query.integer(1) != 0)
        throw JournalError(JournalError::Kind::Damaged, db.path());
    return true;
}

// WAL lets instances read while one writes; the mode stays with the file once set. Setting it on a
// new file needs the file alone, and when two instances make the journal at once SQLite refuses
// one of them at once instead of waiting (each holds the read lock the other's switch waits for),
// so the switch is tried again until the busy timeout is over.
void switchToWal(const Connection& db, std::chrono::milliseconds busyTimeout) {
    const QDeadlineTimer deadline(busyTimeout);
    for (;;) {
        try {
            if (db.queryText("PRAGMA journal_mode = WAL").compare(u"wal", Qt::CaseInsensitive) == 0)
                return;
            throw JournalError(JournalError::Kind::Failed, db.path(),
                               QStringLiteral("файл не переходит в режим WAL"));
        } catch (const JournalError& error) {
            if (error.kind() != JournalError::Kind::Busy || deadline.hasExpired())
                throw;
        }
        QThread::msleep(5);
    }
}

void insertSources(const Connection& db, qint64 packageId, const QStringList& sourceFiles) {
    Statement insert =
        db.prepare("INSERT INTO package_source (package_id, position, file_name) VALUES (?, ?, ?)");
    for (qsizetype position = 0; position < sourceFiles.size(); ++position) {
        insert.bind(1, packageId).bind(2, position).bind(3, sourceFiles[position]).run();
    }
}

qint64 insertPackage(const Connection& db, const PackageEntry& entry, qint64 recordCount) {
    db.prepare("INSERT INTO package (file_name, folder, written_at, supplier_code, account, program_version, "
               "decisions, payments, related_persons, sha256, state, record_count) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?)")
        .bind(1, entry.fileName)
        .bind(2, entry.folder)
        .bind(3, timeText(entry.writtenAt))
        .bind(4, entry.supplierCode)
        .bind(5, entry.account)
        .bind(6, entry.programVersion)
        .bind(7, entry.decisions)
        .bind(8, entry.payments)
        .bind(9, entry.relatedPersons)
        .bind(10, entry.sha256)
        .bind(11, recordCount)
        .run();
    return db.lastInsertId();
}

using store::KeyOrder;

KeyOrder orderOf(const void* key) {
    return store::keyOrder(key);
}

// A key with where it stands among those it came with.
struct AskedKey {
    KeyOrder order;
    int index;
};

void writeKey(char* at, const KeyOrder& order) {
    qToBigEndian(order.high, at);
    qToBigEndian(order.low, at + 8);
}

// The identifier's sixteen bytes in RFC 4122 order, as QUuid::toRfc4122 gives them without
// allocating a QByteArray for each of a million records.
void writeUuid(char* at, const QUuid& uuid) {
    const auto bigEndian = [&at](quint64 value, int byteCount) {
        for (int i = byteCount - 1; i >= 0; --i)
            *at++ = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    bigEndian(uuid.data1, 4);
    bigEndian(uuid.data2, 2);
    bigEndian(uuid.data3, 2);
    std::memcpy(at, uuid.data4, 8);
}

QUuid readUuid(const char* at) {
    return QUuid::fromRfc4122(QByteArrayView(at, entrySize));
}

// A record's details in a blob: the subject big-endian, so that the bytes sort as the subjects do,
// then the sum, the decision day and the digests of personal data little-endian.
constexpr qsizetype detailsSize = 37;

void writeDetails(char* at, const store::RecordDetails& details) {
    qToBigEndian(details.subject, at);
    qToLittleEndian(details.sumUnits, at + 8);
    at[16] = static_cast<char>(details.sumScale);
    qToLittleEndian(details.decisionDay, at + 17);
    for (size_t i = 0; i < details.person.size(); ++i)
        qToLittleEndian(details.person[i], at + 21 + 4 * i);
}

quint64 subjectAt(const char* at) {
    return qFromBigEndian<quint64>(at);
}

store::RecordDetails readDetails(const char* at) {
    store::RecordDetails details;
    details.subject = subjectAt(at);
    details.sumUnits = qFromLittleEndian<qint64>(at + 8);
    details.sumScale = static_cast<qint8>(at[16]);
    details.decisionDay = qFromLittleEndian<qint32>(at + 17);
    for (size_t i = 0; i < details.person.size(); ++i)
        details.person[i] = qFromLittleEndian<quint32>(at + 21 + 4 * i);
    return details;
}

// A subject asked for with where it stands among those it came with.
struct AskedSubject {
    quint64 subject;
    int index;
};

// The records by their subjects, each with where it stands among those it came with.
std::vector<AskedSubject> inSubjectOrder(std::span<const store::RecordDetails> details) {
    std::vector<AskedSubject> order(details.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = {details[i].subject, static_cast<int>(i)};
    store::sortByKey(order, [](const AskedSubject& entry) { return store::KeyOrder{entry.subject, 0}; });
    return order;
}

// Compares the details of the records asked for with those of each package that keeps them, as
// the packages come in the order they were entered: notes the records that correct what a
// package carried and those sent as they stand under other personal data.
class DetailsMerge {
public:
    DetailsMerge(std::span<const store::RecordDetails> details, size_t keyCount)
        : details_(details), asked_(inSubjectOrder(details)), correctionOf_(keyCount, -1),
          personChanged_(keyCount, false) {}

    // `packageOfKey` holds what the keys of this package and those before it said.
    void merge(QByteArrayView blob, int package, const std::vector<int>& packageOfKey, KeyLookup& result) {
        const char* at = blob.data();
        const char* const end = at + (blob.size() / detailsSize) * detailsSize;
        for (const AskedSubject& asked : asked_) {
            while (at != end && subjectAt(at) < asked.subject)
                at += detailsSize;
            if (at == end)
                return;
            if (subjectAt(at) == asked.subject)
                compare(static_cast<size_t>(asked.index), at, end, package, packageOfKey, result);
        }
    }

    // The corrections are known once every package is read: a record sent as it stands in any
    // package corrects nothing.
    void finish(KeyLookup& result) const {
        for (const DetailMatch& candidate : candidates_) {
            if (result.packageOfKey[candidate.key] < 0)
                result.corrections.push_back(candidate);
        }
        std::sort(result.corrections.begin(), result.corrections.end(),
                  [](const DetailMatch& a, const DetailMatch& b) { return a.key < b.key; });
        std::sort(result.personChanges.begin(), result.personChanges.end(),
                  [](const DetailMatch& a, const DetailMatch& b) { return a.key < b.key; });
    }

private:
    // `run` is the first of the package's records with the subject asked for.
    void compare(size_t key, const char* run, const char* end, int package,
                 const std::vector<int>& packageOfKey, KeyLookup& result) {
        const store::RecordDetails& asked = details_[key];
        std::optional<store::RecordDetails> sameValues;
        for (const char* at = run; at != end && subjectAt(at) == asked.subject; at += detailsSize) {
            if (const store::RecordDetails sent = readDetails(at); sent.sameValues(asked)) {
                sameValues = sent;
                break;
            }
        }
        if (packageOfKey[key] >= 0) {
            if (sameValues && !personChanged_[key] && sameValues->person != asked.person) {
                personChanged_[key] = true;
                result.personChanges.push_back({key, package, *sameValues});
            }
        } else if (!sameValues && correctionOf_[key] < 0) {
            correctionOf_[key] = static_cast<int>(candidates_.size());
            candidates_.push_back({key, package, readDetails(run)});
        }
    }

    std::span<const store::RecordDetails> details_;
    std::vector<AskedSubject> asked_;
    std::vector<int> correctionOf_; // an index into candidates_, or -1
    std::vector<bool> personChanged_;
    std::vector<DetailMatch> candidates_;
};

// Marks the asked keys (sorted) that a package's sorted key blob holds and no earlier package did.
void mergePackage(QByteArrayView packageKeys, const std::vector<AskedKey>& asked, int packageIndex,
                  std::vector<int>& packageOfKey) {
    const char* at = packageKeys.data();
    const char* end = at + (packageKeys.size() / entrySize) * entrySize;
    for (const AskedKey& key : asked) {
        while (at != end && orderOf(at) < key.order)
            at += entrySize;
        if (at == end)
            return;
        if (orderOf(at) == key.order && packageOfKey[key.index] < 0)
            packageOfKey[key.index] = packageIndex;
    }
}

const char* const packageColumns =
    "SELECT id, file_name, folder, written_at, supplier_code, account, program_version, decisions, payments, "
    "related_persons, sha256, state, withdrawn_at, withdrawn_by, record_count FROM package ";

PackageEntry entryOf(const Statement& row) {
    PackageEntry entry;
    entry.id = row.integer(0);
    entry.fileName = row.text(1);
    entry.folder = row.text(2);
    entry.writtenAt = timeOf(row.text(3));
    entry.supplierCode = row.text(4);
    entry.account = row.text(5);
    entry.programVersion = row.text(6);
    entry.decisions = static_cast<int>(row.integer(7));
    entry.payments = static_cast<int>(row.integer(8));
    entry.relatedPersons = static_cast<int>(row.integer(9));
    entry.sha256 = row.text(10);
    entry.state = stateOf(row.text(11));
    entry.withdrawnAt = timeOf(row.text(12));
    entry.withdrawnBy = row.text(13);
    entry.recordCount = row.integer(14);
    return entry;
}

QHash<qint64, QStringList> sourcesByPackage(const Connection& db) {
    QHash<qint64, QStringList> sources;
    Statement query =
        db.prepare("SELECT package_id, file_name FROM package_source ORDER BY package_id, position");
    while (query.step())
        sources[query.integer(0)].append(query.text(1));
    return sources;
}

QString packagePath(const PackageEntry& entry) {
    return QDir::toNativeSeparators(QDir(entry.folder).filePath(entry.fileName));
}

std::vector<AskedKey> sortedAsked(std::span<const store::FactKey> keys) {
    std::vector<AskedKey> asked;
    asked.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        asked.push_back({orderOf(keys[i].bytes.data()), static_cast<int>(i)});
    store::sortByKey(asked, [](const AskedKey& key) { return key.order; });
    return asked;
}

// A package's key blob is sorted already.
std::vector<AskedKey> askedOfBlob(QByteArrayView keys) {
    std::vector<AskedKey> asked(static_cast<size_t>(keys.size() / entrySize));
    for (size_t i = 0; i < asked.size(); ++i)
        asked[i] = {orderOf(keys.data() + i * entrySize), static_cast<int>(i)};
    return asked;
}

// For each of `keyCount` keys, the earliest package not withdrawn entered after the package
// `afterId` that carried it. `sortAsked` gives the keys in the order of their bytes; it is called
// once a package is there to merge them with, and usually none is. With `details` (called the same
// way), the records' details are compared too. One statement reads one state of the file, whatever
// another instance writes meanwhile; ids are never reused, so the newest id read says what a later
// lookup may add.
KeyLookup lookupAfter(const Connection& db, size_t keyCount,
                      const std::function<std::vector<AskedKey>()>& sortAsked, qint64 afterId,
                      const std::function<std::span<const store::RecordDetails>()>& details = {}) {
    std::optional<std::vector<AskedKey>> asked;
    std::optional<DetailsMerge> detailsMerge;
    KeyLookup result;
    result.packageOfKey.assign(keyCount, -1);
    result.lastPackageId = afterId;
    // The blobs are read while the statement stands on their package, so of the same state of the
    // file; one buffer each serves every package.
    QByteArray keys;
    QByteArray packageDetails;
    Statement query =
        db.prepare("SELECT p.id, p.file_name, p.written_at, p.state, d.package_id IS NOT NULL "
                   "FROM package p JOIN package_records r ON r.package_id = p.id "
                   "LEFT JOIN package_details d ON d.package_id = p.id WHERE p.id > ? ORDER BY p.id");
    query.bind(1, afterId);
    while (query.step()) {
        const qint64 id = query.integer(0);
        result.lastPackageId = id;
        if (stateOf(query.text(3)) == PackageState::Withdrawn)
            continue;
        result.packages.push_back({id, query.text(1), timeOf(query.text(2))});
        if (!asked)
            asked = sortAsked();
        const int package = static_cast<int>(result.packages.size() - 1);
        db.readBlob("package_records", "record_keys", id, keys);
        mergePackage(keys, *asked, package, result.packageOfKey);
        if (!details || query.integer(4) == 0)
            continue;
        if (!detailsMerge)
            detailsMerge.emplace(details(), keyCount);
        db.readBlob("package_details", "record_details", id, packageDetails);
        detailsMerge->merge(packageDetails, package, result.packageOfKey, result);
    }
    if (detailsMerge)
        detailsMerge->finish(result);
    return result;
}

// Another instance may have journalled some of these records since this one looked them up: the
// package would send them twice.
void refuseRecordsSentAfter(const Connection& db, const PackageRecords& records, qint64 afterId) {
    const KeyLookup sent = lookupAfter(
        db, static_cast<size_t>(records.count()), [&] { return askedOfBlob(records.keys()); }, afterId);
    if (!sent.packages.empty()) {
        for (size_t key = 0; key < sent.packageOfKey.size(); ++key) {
            if (const SentIn* package = sent.sentIn(key))
                throw JournalError(JournalError::Kind::SentMeanwhile, db.path(), package->fileName);
        }
    }
}

bool isPending(const Connection& db, qint64 id) {
    Statement query = db.prepare("SELECT state FROM package WHERE id = ?");
    query.bind(1, id);
    return query.step() && stateOf(query.text(0)) == PackageState::Pending;
}

// Taken again as soon as a pending entry is committed. When another instance took the journal in
// that instant and keeps it past the busy timeout, the package is named without the lock: the
// entry is on the disk, and should that instance settle it meanwhile, makeFinal() says so.
std::unique_ptr<WriteTransaction> lockForNaming(const Connection& db) {
    try {
        return std::make_unique<WriteTransaction>(db);
    } catch (const JournalError& error) {
        if (error.kind() != JournalError::Kind::Busy)
            throw;
        return nullptr;
    }
}

// A record of a package as the blobs hold it, while its bucket is put in order.
struct BlobEntry {
    KeyOrder key;
    std::array<char, entrySize> decisionId;
};

// Writes the two blobs of `count` records, record i having the key `keyOf(i)` and the decision
// `decisionIdOf(i)`, in the order of the keys: each record goes straight to its key's bucket in
// both blobs, and then each bucket, a handful of records, is sorted where it lies.
template <class KeyOf, class DecisionIdOf>
std::pair<QByteArray, QByteArray> sortedBlobs(size_t count, KeyOf keyOf, DecisionIdOf decisionIdOf) {
    const std::vector<size_t> starts =
        store::keyBucketStarts(count, [&](size_t i) { return store::keyOrder(keyOf(i)); });
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    QByteArray keys(static_cast<qsizetype>(count) * entrySize, Qt::Uninitialized);
    QByteArray decisionIds(keys.size(), Qt::Uninitialized);
    for (size_t i = 0; i < count; ++i) {
        const store::FactKey& key = keyOf(i);
        const size_t slot = next[store::keyBucketOf(store::keyOrder(key))]++;
        std::memcpy(keys.data() + slot * entrySize, key.bytes.data(), entrySize);
        writeUuid(decisionIds.data() + slot * entrySize, decisionIdOf(i));
    }
    std::vector<BlobEntry> bucket;
    for (size_t b = 0; b < store::keyBucketCount; ++b) {
        bucket.clear();
        for (size_t slot = starts[b]; slot < starts[b + 1]; ++slot) {
            BlobEntry& entry = bucket.emplace_back(BlobEntry{orderOf(keys.data() + slot * entrySize), {}});
            std::memcpy(entry.decisionId.data(), decisionIds.data() + slot * entrySize, entrySize);
        }
        std::sort(bucket.begin(), bucket.end(),
                  [](const BlobEntry& x, const BlobEntry& y) { return x.key < y.key; });
        for (size_t i = 0; i < bucket.size(); ++i) {
            const size_t slot = starts[b] + i;
            writeKey(keys.data() + slot * entrySize, bucket[i].key);
            std::memcpy(decisionIds.data() + slot * entrySize, bucket[i].decisionId.data(), entrySize);
        }
    }
    return {keys, decisionIds};
}

} // namespace

DetailsInSubjectOrder::DetailsInSubjectOrder(std::span<const store::RecordDetails> detailsByRow) {
    const std::vector<AskedSubject> order = inSubjectOrder(detailsByRow);
    entries_.resize(static_cast<qsizetype>(order.size()) * detailsSize);
    rowOfEntry_.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        writeDetails(entries_.data() + static_cast<qsizetype>(i) * detailsSize,
                     detailsByRow[static_cast<size_t>(order[i].index)]);
        rowOfEntry_.push_back(order[i].index);
    }
}

QByteArray DetailsInSubjectOrder::blobOf(std::span<const int> rows) const {
    std::vector<bool> inPackage(rowOfEntry_.size());
    for (const int row : rows)
        inPackage[static_cast<size_t>(row)] = true;
    QByteArray blob(static_cast<qsizetype>(rows.size()) * detailsSize, Qt::Uninitialized);
    char* at = blob.data();
    for (size_t entry = 0; entry < rowOfEntry_.size(); ++entry) {
        if (!inPackage[static_cast<size_t>(rowOfEntry_[entry])])
            continue;
        std::memcpy(at, entries_.constData() + static_cast<qsizetype>(entry) * detailsSize, detailsSize);
        at += detailsSize;
    }
    return blob;
}

PackageRecords::PackageRecords(std::span<const store::FactKey> keysByRow,
                               const DetailsInSubjectOrder& details, std::span<const int> rows,
                               std::span<const QUuid> decisionIds) {
    // The details blob is taken on the second core meanwhile.
    base::SideThread detailsTaken([&] {
        if (!details.isEmpty())
            details_ = details.blobOf(rows);
    });
    std::tie(keys_, decisionIds_) = sortedBlobs(
        rows.size(),
        [&](size_t i) -> const store::FactKey& { return keysByRow[static_cast<size_t>(rows[i])]; },
        [&](size_t i) { return decisionIds[i]; });
    detailsTaken.join();
}

PackageRecords::PackageRecords(std::span<const SentRecord> records) {
    std::tie(keys_, decisionIds_) = sortedBlobs(
        records.size(), [&](size_t i) -> const store::FactKey& { return records[i].key; },
        [&](size_t i) { return records[i].decisionId; });
}

ExportJournal::ExportJournal(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
ExportJournal::ExportJournal(ExportJournal&&) noexcept = default;
ExportJournal::~ExportJournal() = default;

ExportJournal ExportJournal::open(const QString& path, std::chrono::milliseconds busyTimeout) {
    const bool exists = QFileInfo::exists(path);
    auto db = std::make_unique<Connection>(path, !exists, busyTimeout);
    const bool incomplete = checkVersion(*db);
    // A package's records are one blob of megabytes: large pages write it in an eighth of the
    // page writes. The size is taken by a new file only, before its first page is written.
    if (incomplete)
        db->execute("PRAGMA page_size = 32768");
    switchToWal(*db, busyTimeout);
    db->execute("PRAGMA foreign_keys = ON");
    if (incomplete)
        completeSchema(*db);
    return ExportJournal(std::move(db));
}

const QString& ExportJournal::path() const {
    return connection_->path();
}

SettleOutcome ExportJournal::settle() {
    const Connection& db = *connection_;
    std::vector<PackageEntry> pending;
    SettleOutcome outcome;
    Statement query =
        db.prepare((QByteArray(packageColumns) + "WHERE state != 'withdrawn' ORDER BY id").constData());
    while (query.step()) {
        PackageEntry entry = entryOf(query);
        if (entry.state == PackageState::Pending)
            pending.push_back(std::move(entry));
        else if (!QFileInfo::exists(packagePath(entry)))
            outcome.finalWithoutFile.append(packagePath(entry));
    }

    for (const PackageEntry& entry : pending) {
        const QString path = packagePath(entry);
        bool whole = fileSha256(path) == entry.sha256;
        try {
            // An instance naming this package holds the lock until its entry is final.
            WriteTransaction transaction(db);
            if (!isPending(db, entry.id))
                continue;
            whole = whole || fileSha256(path) == entry.sha256; // named while this one waited
            db.prepare(whole ? "UPDATE package SET state = 'final' WHERE id = ?"
                             : "DELETE FROM package WHERE id = ?")
                .bind(1, entry.id)
                .run();
            transaction.commit();
        } catch (const JournalError& error) {
            if (error.kind() != JournalError::Kind::Busy)
                throw;
            break; // still being written past the busy timeout: the next start settles the rest
        }
        (whole ? outcome.madeFinal : outcome.dropped).append(path);
    }
    return outcome;
}

qint64 ExportJournal::addPending(const PackageEntry& entry, const PackageRecords& records,
                                 std::optional<qint64> refuseSentAfter) {
    const Connection& db = *connection_;
    // Under the naming lock of an entry not yet ended, if there is one: that write goes in with this.
    const std::unique_ptr<WriteTransaction> transaction =
        namingLock_ ? std::move(namingLock_) : std::make_unique<WriteTransaction>(db);
    if (refuseSentAfter)
        refuseRecordsSentAfter(db, records, *refuseSentAfter);
    const qint64 id = insertPackage(db, entry, records.count());
    insertSources(db, id, entry.sourceFiles);
    db.prepare("INSERT INTO package_records (package_id, record_keys, decision_ids) VALUES (?, ?, ?)")
        .bind(1, id)
        .bindBlob(2, records.keys())
        .bindBlob(3, records.decisionIds())
        .run();
    if (!records.details().isEmpty())
        db.prepare("INSERT INTO package_details (package_id, record_details) VALUES (?, ?)")
            .bind(1, id)
            .bindBlob(2, records.details())
            .run();
    transaction->commit();
    namingLock_ = lockForNaming(db);
    return id;
}

bool ExportJournal::makeFinal(qint64 id) {
    connection_->prepare("UPDATE package SET state = 'final' WHERE id = ? AND state = 'pending'")
        .bind(1, id)
        .run();
    Statement query = connection_->prepare("SELECT state FROM package WHERE id = ?");
    query.bind(1, id);
    const bool final = query.step() && stateOf(query.text(0)) == PackageState::Final;
    endNaming();
    return final;
}

void ExportJournal::drop(qint64 id) {
    connection_->prepare("DELETE FROM package WHERE id = ?").bind(1, id).run();
    endNaming();
}

void ExportJournal::releaseNaming() noexcept {
    namingLock_.reset();
}

void ExportJournal::endNaming() {
    // Released even when the commit fails: the lock rolls back what it held.
    if (const std::unique_ptr<WriteTransaction> lock = std::move(namingLock_))
        lock->commit();
}

KeyLookup ExportJournal::lookup(std::span<const store::FactKey> keys) const {
    return lookup(keys.size(), [keys] { return keys; });
}

KeyLookup ExportJournal::lookup(size_t keyCount, const std::function<std::span<const store::FactKey>()>& keys,
                                const std::function<std::span<const store::RecordDetails>()>& details) const {
    return lookupAfter(
        *connection_, keyCount, [&] { return sortedAsked(keys()); }, 0, details);
}

std::vector<PackageEntry> ExportJournal::packages() const {
    const QHash<qint64, QStringList> sources = sourcesByPackage(*connection_);
    std::vector<PackageEntry> entries;
    Statement query = connection_->prepare((QByteArray(packageColumns) + "ORDER BY id DESC").constData());
    while (query.step()) {
        PackageEntry& entry = entries.emplace_back(entryOf(query));
        entry.sourceFiles = sources.value(entry.id);
        entry.fileFound = QFileInfo::exists(packagePath(entry));
    }
    return entries;
}

std::vector<SentRecord> ExportJournal::records(qint64 packageId) const {
    Statement query =
        connection_->prepare("SELECT record_keys, decision_ids FROM package_records WHERE package_id = ?");
    query.bind(1, packageId);
    std::vector<SentRecord> records;
    if (!query.step())
        return records;
    const QByteArrayView keys = query.blob(0);
    const QByteArrayView decisionIds = query.blob(1);
    const qsizetype count = std::min(keys.size(), decisionIds.size()) / entrySize;
    records.resize(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        SentRecord& record = records[static_cast<size_t>(i)];
        std::memcpy(record.key.bytes.data(), keys.data() + i * entrySize, entrySize);
        record.decisionId = readUuid(decisionIds.data() + i * entrySize);
    }
    return records;
}

PackageEntry ExportJournal::withdraw(const QString& fileName, const QDateTime& at, const QString& account) {
    const Connection& db = *connection_;
    WriteTransaction transaction(db);
    Statement query = db.prepare(
        (QByteArray(packageColumns) + "WHERE file_name = ? AND state != 'pending' ORDER BY id DESC")
            .constData());
    query.bind(1, fileName);
    if (!query.step())
        throw JournalError(JournalError::Kind::UnknownPackage, db.path(), fileName);
    PackageEntry entry = entryOf(query);
    if (entry.state == PackageState::Withdrawn)
        throw JournalError(JournalError::Kind::AlreadyWithdrawn, db.path(), fileName);
    db.prepare("UPDATE package SET state = 'withdrawn', withdrawn_at = ?, withdrawn_by = ? WHERE id = ?")
        .bind(1, timeText(at))
        .bind(2, account)
        .bind(3, entry.id)
        .run();
    transaction.commit();
    entry.state = PackageState::Withdrawn;
    entry.withdrawnAt = at;
    entry.withdrawnBy = account;
    return entry;
}

QStringList ExportJournal::verify() const {
    QStringList problems;
    Statement query = connection_->prepare("PRAGMA integrity_check");
    while (query.step())
        problems.append(query.text(0));
    if (problems == QStringList{QStringLiteral("ok")})
        return {};
    return problems;
}

} // namespace journal
