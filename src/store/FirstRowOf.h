#pragma once

// Finding the first row of a table with each key, in one pass: the exports group records by
// their organisation, measure and recipient in order of first appearance.

#include "store/RecordTable.h"

#include <QHash>

#include <vector>

// The first row of a table holding each key, found as the rows are offered in order. An
// open-addressing table of row numbers with a part of their key's hash: the keys stay in the
// rows, and a row is only read again when the hashes agree.
//
// A Key has `quint64 hash(const RecordRow&) const` and `bool same(const RecordRow&, const
// RecordRow&) const`; rows that are the same have equal hashes.
template <typename Key> class FirstRowOf {
public:
    FirstRowOf(const RecordTable& table, Key key) : table_(table), key_(key) {
        size_t capacity = 16;
        while (capacity < 2 * static_cast<size_t>(table.rowCount()))
            capacity *= 2;
        slots_.assign(capacity, Slot{});
    }

    // The first row up to `row` whose key equals the key of `row` (`row` itself when none).
    int firstOf(int row) {
        const RecordRow& record = table_.row(row);
        const quint64 hash = key_.hash(record);
        const auto check = static_cast<quint32>(hash >> 32);
        const size_t mask = slots_.size() - 1;
        for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.row == noRow) {
                slot = {row, check};
                return row;
            }
            if (slot.check == check && key_.same(table_.row(slot.row), record))
                return slot.row;
        }
    }

private:
    static constexpr int noRow = -1;
    struct Slot {
        int row = noRow;
        quint32 check = 0;
    };
    const RecordTable& table_;
    Key key_;
    std::vector<Slot> slots_;
};

// A cell's text as written.
struct CellText {
    int column;

    quint64 hash(const RecordRow& row) const { return qHash(row.utf8(column)); }
    bool same(const RecordRow& a, const RecordRow& b) const { return a.utf8(column) == b.utf8(column); }
};
