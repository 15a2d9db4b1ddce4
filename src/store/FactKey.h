#pragma once

// A record's identity as sixteen bytes, kept on disk: the export journal stores the key of every
// record a package carried and finds records sent before by it. The fact is the one the check's
// repeats compare (RecordIdentity.h), read the same way: SNILS by its digits, dates as days, sums
// as numbers, other values without the blanks around them.

#include "store/RecordTable.h"

#include <QByteArrayView>
#include <QDate>

#include <array>
#include <compare>
#include <vector>

namespace store {

struct FactKey {
    std::array<unsigned char, 16> bytes{};

    friend auto operator<=>(const FactKey&, const FactKey&) = default;
};

// The key of the fact a record states, as read on `today` (a date with a short year depends on
// it). Unlike RecordFact it leaves out the recipient's surname, name and patronymic: a recipient
// is the digits of the SNILS, and a name written differently must not make a sent record new.
FactKey factKey(const RecordRow& record, QDate today);
// The keys of the table's rows from `firstRow` on, by row, both cores sharing the work.
std::vector<FactKey> factKeys(const RecordTable& table, int firstRow, QDate today);

// MurmurHash3 x64-128 of `bytes` with seed 0, its two halves written little-endian: the same
// sixteen bytes on every platform, run and byte order, as stored keys require.
FactKey murmur3x64Hash128(QByteArrayView bytes);

} // namespace store
