#pragma once

// A record's identity as sixteen bytes, kept on disk: the export journal stores the key of every
// record a package carried and finds records sent before by it. The fact is the one the check's
// repeats compare (RecordIdentity.h), read the same way: SNILS by its digits, dates as days, sums
// as numbers, other values without the blanks around them.

#include "store/RecordTable.h"

#include <QByteArrayView>
#include <QDate>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <compare>
#include <numeric>
#include <optional>
#include <vector>

namespace store {

struct FactKey {
    std::array<unsigned char, 16> bytes{};

    friend auto operator<=>(const FactKey&, const FactKey&) = default;
};

// The order of keys as their bytes (memcmp's order), read as two big-endian words: sorting and
// merging millions of keys spends its time comparing them, and a call of memcmp each time
// doubled it.
struct KeyOrder {
    quint64 high;
    quint64 low;

    friend auto operator<=>(const KeyOrder&, const KeyOrder&) = default;
};

inline KeyOrder keyOrder(const void* keyBytes) {
    const auto* bytes = static_cast<const unsigned char*>(keyBytes);
    return {qFromBigEndian<quint64>(bytes), qFromBigEndian<quint64>(bytes + 8)};
}

inline KeyOrder keyOrder(const FactKey& key) {
    return keyOrder(key.bytes.data());
}

// Keys are hashes, spread evenly over their first two bytes: placed in buckets by those bytes,
// a million keys leave a handful to a bucket, which a plain sort orders at once. Several times
// quicker than one sort of them all.
inline constexpr size_t keyBucketCount = size_t(1) << 16;

inline size_t keyBucketOf(const KeyOrder& order) {
    return static_cast<size_t>(order.high >> 48);
}

// Where each bucket begins when the keys `orderOf(0..count-1)` are placed by bucket; the entry
// after the last bucket is `count`.
template <class OrderOf> std::vector<size_t> keyBucketStarts(size_t count, OrderOf orderOf) {
    std::vector<size_t> starts(keyBucketCount + 1);
    for (size_t i = 0; i < count; ++i)
        ++starts[keyBucketOf(orderOf(i)) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    return starts;
}

// Sorts the entries by the key `orderOf(entry)` gives, a bucket at a time.
template <class Entry, class OrderOf> void sortByKey(std::vector<Entry>& entries, OrderOf orderOf) {
    const std::vector<size_t> starts =
        keyBucketStarts(entries.size(), [&](size_t i) { return orderOf(entries[i]); });
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    std::vector<Entry> placed(entries.size());
    for (const Entry& entry : entries)
        placed[next[keyBucketOf(orderOf(entry))]++] = entry;
    const auto less = [&](const Entry& a, const Entry& b) { return orderOf(a) < orderOf(b); };
    for (size_t bucket = 0; bucket < keyBucketCount; ++bucket)
        std::sort(placed.begin() + static_cast<std::ptrdiff_t>(starts[bucket]),
                  placed.begin() + static_cast<std::ptrdiff_t>(starts[bucket + 1]), less);
    entries.swap(placed);
}

// The key of the fact a record states, as read on `today` (a date with a short year depends on
// it). Unlike RecordFact it leaves out the recipient's surname, name and patronymic: a recipient
// is the digits of the SNILS, and a name written differently must not make a sent record new.
FactKey factKey(const RecordRow& record, QDate today);
// The keys of `rowCount` rows of the table from `firstRow` on, by row, both cores sharing the work.
std::vector<FactKey> factKeys(const RecordTable& table, int firstRow, int rowCount, QDate today);

// What is kept of a sent record beside its key, so that a later record of the same recipient,
// organisation, measure and period can be told apart: one that corrects the sum or the decision
// date, or one whose recipient's personal data differ. Personal data are kept as digests only.
struct RecordDetails {
    static constexpr qint8 noSum = -1;
    static constexpr int noDate = 0;
    enum PersonValue { Surname, Name, Patronymic, BirthDate, personValueCount };

    // The recipient (the digits of the SNILS), the organisation, the measure and the period.
    quint64 subject = 0;
    qint64 sumUnits = 0;
    qint8 sumScale = noSum;      // the sum is sumUnits * 10^-sumScale; noSum when it is no number
    qint32 decisionDay = noDate; // yyyymmdd; noDate when it is no date
    std::array<quint32, personValueCount> person{};

    bool sameValues(const RecordDetails& other) const {
        return sumUnits == other.sumUnits && sumScale == other.sumScale && decisionDay == other.decisionDay;
    }
};

// The keys and the details of a table's records, by row, from one reading of each record, both
// cores sharing the work.
struct KeysAndDetails {
    std::vector<FactKey> keys;
    std::vector<RecordDetails> details;
};
KeysAndDetails factKeysAndDetails(const RecordTable& table, QDate today);

// The keys and details of a table's records, worked out when they are first asked for: a journal
// that holds no package to compare them with needs them only for the entry of the next package,
// which is written while that package goes to the disk. The table must stay as it is while they
// are used.
class RecordKeys {
public:
    RecordKeys(const RecordTable& records, QDate today);

    size_t count() const { return static_cast<size_t>(records_.rowCount()); }
    const std::vector<FactKey>& keys() const { return all().keys; }
    const std::vector<RecordDetails>& details() const { return all().details; }

private:
    const KeysAndDetails& all() const;

    const RecordTable& records_;
    QDate today_;
    mutable std::optional<KeysAndDetails> all_;
};

// MurmurHash3 x64-128 of `bytes` with seed 0, its two halves written little-endian: the same
// sixteen bytes on every platform, run and byte order, as stored keys require.
FactKey murmur3x64Hash128(QByteArrayView bytes);

} // namespace store
