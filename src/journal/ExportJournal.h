#pragma once

// The export journal: an SQLite file beside the export folder that records every package written
// and the identity of every record it carried, so that records sent before are known in later
// runs and a package withdrawn after the platform refused it frees its records.
//
// A package file and its entry are one act. The export adds the entry as pending (with all its
// records, in one transaction) before it renames its temporary file to the package's name, and
// makes it final after; settle(), run at every start, makes final each pending entry whose file
// is on disk with the recorded hash and drops the others. A kill at any moment therefore leaves
// neither a package the journal does not know nor an entry without its package. From the pending
// entry to the final one the exporting instance keeps the journal locked for writing, so that
// another instance starting meanwhile waits for the name instead of dropping the entry of a
// package that is being named.
//
// Several instances share the file: it is in WAL mode and every write waits up to the busy
// timeout for another instance's. One ExportJournal is one connection, used by one thread at a
// time. Every failure is a JournalError.

#include "store/FactKey.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace journal {

class Connection;
class WriteTransaction;

enum class PackageState { Pending, Final, Withdrawn };

struct PackageEntry {
    qint64 id = 0; // given by the journal
    QString fileName;
    QString folder;
    QDateTime writtenAt;
    QString supplierCode;
    QString account;
    QString programVersion;
    int decisions = 0;
    int payments = 0;
    int relatedPersons = 0;
    QString sha256; // of the package file, lower-case hex
    QStringList sourceFiles;
    PackageState state = PackageState::Pending;
    QDateTime withdrawnAt;
    QString withdrawnBy;
    qint64 recordCount = 0;
    bool fileFound = true; // whether the package file is where it was written, when listed
};

// One record a package carried.
struct SentRecord {
    store::FactKey key;
    QUuid decisionId;
};

// The details of a table's records in the order of their subjects, as a package's details blob
// keeps them, worked out ahead of the package (while it is written): the package's blob is then the
// part of it the package carries, taken in one pass.
class DetailsInSubjectOrder {
public:
    DetailsInSubjectOrder() = default; // no details: a package keeps none
    explicit DetailsInSubjectOrder(std::span<const store::RecordDetails> detailsByRow);

    bool isEmpty() const { return rowOfEntry_.empty(); }
    // The blob of the table's rows `rows`.
    QByteArray blobOf(std::span<const int> rows) const;

private:
    QByteArray entries_;          // every row's details, in the order of their subjects
    std::vector<int> rowOfEntry_; // the row of each entry
};

// A package's records as the journal keeps them: the record keys in the order of their bytes and
// the decision identifier of each in the same order, sixteen bytes each, and the records' details
// in the order of their subjects. Made once a package; the blobs are shared, not copied, by every
// entry made of them.
class PackageRecords {
public:
    PackageRecords() = default;
    // Record i is the row rows[i] of a table, with the key keysByRow[rows[i]], and went out under
    // decisionIds[i]; `details` are those of the table's rows (none are kept when it is empty).
    PackageRecords(std::span<const store::FactKey> keysByRow, const DetailsInSubjectOrder& details,
                   std::span<const int> rows, std::span<const QUuid> decisionIds);
    // Records without details, as the first version of the journal kept them.
    explicit PackageRecords(std::span<const SentRecord> records);

    qint64 count() const { return keys_.size() / 16; }
    const QByteArray& keys() const { return keys_; }
    const QByteArray& decisionIds() const { return decisionIds_; }
    const QByteArray& details() const { return details_; } // empty: none kept

private:
    QByteArray keys_;
    QByteArray decisionIds_;
    QByteArray details_;
};

// What settle() did, as the packages' paths, for the log; and the packages the journal holds as
// sent whose files are not where they were written (a power cut may take a new folder with them).
struct SettleOutcome {
    QStringList madeFinal;
    QStringList dropped;
    QStringList finalWithoutFile;
};

// The package a record was first sent in.
struct SentIn {
    qint64 packageId = 0;
    QString fileName;
    QDateTime writtenAt;
};

// A record looked up that a live package carried with other values.
struct DetailMatch {
    size_t key = 0;            // which of the keys looked up
    int package = -1;          // an index into KeyLookup::packages
    store::RecordDetails sent; // the record as that package carried it
};

// For each key looked up, the earliest package not withdrawn that carried it.
struct KeyLookup {
    std::vector<SentIn> packages;
    std::vector<int> packageOfKey; // an index into packages, or -1 for a key never sent
    qint64 lastPackageId = 0;      // the newest package the lookup saw, withdrawn or not
    // When details were looked up too, against the packages that keep details: records never
    // sent as they stand whose recipient, organisation, measure and period a package carried with
    // another sum or decision date; and records sent as they stand whose recipient's personal
    // data differ from what their earliest package carried. At most one of each for a key.
    std::vector<DetailMatch> corrections;
    std::vector<DetailMatch> personChanges;

    const SentIn* sentIn(size_t key) const {
        return packageOfKey[key] < 0 ? nullptr : &packages[static_cast<size_t>(packageOfKey[key])];
    }
};

class ExportJournal {
public:
    static constexpr std::chrono::milliseconds defaultBusyTimeout{5000};

    // Opens the journal, making it with its tables when the file is missing. A file that is damaged,
    // no journal, or of a newer version is refused and left as it is: it holds what was sent.
    static ExportJournal open(const QString& path,
                              std::chrono::milliseconds busyTimeout = defaultBusyTimeout);

    ExportJournal(ExportJournal&&) noexcept;
    // Not assigned: the naming lock of the journal replaced would outlive its connection.
    ExportJournal& operator=(ExportJournal&&) = delete;
    ~ExportJournal();

    const QString& path() const;

    SettleOutcome settle();

    // Records a package about to be renamed into place, with its records; `entry.id` and
    // `entry.state` are ignored. Returns the entry's id. The journal stays locked for writing
    // until the entry is made final or dropped, or releaseNaming() is called.
    // With `refuseSentAfter` (a lookup's lastPackageId), a record that a package entered since
    // that lookup carried refuses the entry with a JournalError: another instance sent it meanwhile.
    qint64 addPending(const PackageEntry& entry, const PackageRecords& records,
                      std::optional<qint64> refuseSentAfter = std::nullopt);
    // After the rename. False when the entry is gone: another instance's start dropped it while
    // the file was not yet there (the caller may add it again).
    bool makeFinal(qint64 id);
    // When the rename failed.
    void drop(qint64 id);
    // Unlocks the journal when an export stopped between its pending entry and its name in a way
    // that told neither; the entry stays pending for the next start to settle.
    void releaseNaming() noexcept;

    // Pending entries count as sent: another instance is writing that package now.
    KeyLookup lookup(std::span<const store::FactKey> keys) const;
    // The same for `keyCount` keys, which `keys` gives only when a package is there to compare
    // them with: most lookups of a new journal need none. With `details` (of the same records,
    // given the same way), also the corrections and the changes of personal data.
    KeyLookup lookup(size_t keyCount, const std::function<std::span<const store::FactKey>()>& keys,
                     const std::function<std::span<const store::RecordDetails>()>& details = {}) const;

    // Every package, newest first, without its records.
    std::vector<PackageEntry> packages() const;
    // The records of a package with their decision identifiers, in the order of their keys; none
    // for an id the journal does not hold.
    std::vector<SentRecord> records(qint64 packageId) const;

    // Withdraws the package of that file name; its records count as not sent from then on.
    PackageEntry withdraw(const QString& fileName, const QDateTime& at, const QString& account);

    // SQLite's integrity check: the problems it names, none for a sound file.
    QStringList verify() const;

private:
    explicit ExportJournal(std::unique_ptr<Connection> connection);
    // Commits what was written under the naming lock and lets other instances write again.
    void endNaming();

    std::unique_ptr<Connection> connection_;
    std::unique_ptr<WriteTransaction> namingLock_; // from a pending entry to its end; released first
};

} // namespace journal
