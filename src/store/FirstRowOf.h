#pragma once

// Finding the first row of a table with each key, in one pass: the exports group records by
// their organisation, measure and recipient in order of first appearance.

#include "base/Prefetch.h"
#include "store/RecordTable.h"

#include <QHash>

#include <array>
#include <vector>

namespace store {

// The first row of a table holding each key, found as the rows are offered in order. An
// open-addressing table of row numbers with a part of their key's hash: the keys stay in the
// rows, and a row is only read again when the hashes agree.
//
// The slots and the texts of a million rows lie far beyond the processor's caches, and waiting
// for each doubles the time of a walk: while rows are offered one after another, the text of a
// row some steps ahead is asked for, and the hash of a row a few steps ahead is worked out early
// and its slot asked for, so that both have arrived when the row's turn comes.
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
        const quint64 hash = hashOf(row);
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
    // The hash of `row`, worked out ahead when it was in the window; the rows further on are
    // prepared while the rows come one after another.
    quint64 hashOf(int row) {
        const Ahead& ahead = ahead_[row % lookAhead];
        const quint64 hash = ahead.row == row ? ahead.hash : key_.hash(table_.row(row));
        if (row == next_) {
            if (row + 2 * lookAhead < table_.rowCount())
                prefetchText(table_.row(row + 2 * lookAhead));
            if (row + lookAhead < table_.rowCount())
                prepare(row + lookAhead);
        }
        next_ = row + 1;
        return hash;
    }

    // A record's own text is some 250 bytes: its first four lines of cache are asked for, without
    // reading its size, which would wait for the first.
    static void prefetchText(const RecordRow& record) {
        const auto* text = static_cast<const char*>(record.ownCells().blockAddress());
        for (int line = 0; text != nullptr && line < 4; ++line)
            base::prefetch(text + 64 * line);
    }

    void prepare(int row) {
        const quint64 hash = key_.hash(table_.row(row));
        ahead_[row % lookAhead] = {row, hash};
        base::prefetch(&slots_[static_cast<size_t>(hash) & (slots_.size() - 1)]);
    }

    static constexpr int noRow = -1;
    static constexpr int lookAhead = 8;
    struct Slot {
        int row = noRow;
        quint32 check = 0;
    };
    struct Ahead {
        int row = noRow;
        quint64 hash = 0;
    };
    const RecordTable& table_;
    Key key_;
    std::vector<Slot> slots_;
    std::array<Ahead, lookAhead> ahead_{};
    int next_ = 0;
};

// A cell's text as written.
struct CellText {
    int column;

    quint64 hash(const RecordRow& row) const { return qHash(row.utf8(column)); }
    bool same(const RecordRow& a, const RecordRow& b) const { return a.utf8(column) == b.utf8(column); }
};

} // namespace store
