#pragma once

// What the exports share: finding the first row of equal texts in one pass.

#include "store/RecordTable.h"

#include <QHash>
#include <QString>

#include <vector>

namespace exports {

// The first row of a table holding each text of one column, found as the rows are offered
// in order. An open-addressing table of row numbers with a part of their text's hash: the
// texts stay in the rows, and a row is only read when the hashes agree.
class FirstRowOfText {
public:
    FirstRowOfText(const RecordTable& table, int column) : table_(table), column_(column) {
        size_t capacity = 16;
        while (capacity < 2 * static_cast<size_t>(table.rowCount()))
            capacity *= 2;
        slots_.assign(capacity, Slot{});
    }

    // The first row up to `row` whose cell equals the cell of `row` (`row` itself when none).
    int firstOf(int row) {
        const QByteArrayView text = table_.cellUtf8(row, column_);
        const quint64 hash = qHash(text);
        const auto check = static_cast<quint32>(hash >> 32);
        const size_t mask = slots_.size() - 1;
        for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.row == noRow) {
                slot = {row, check};
                return row;
            }
            if (slot.check == check && table_.cellUtf8(slot.row, column_) == text)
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
    int column_;
    std::vector<Slot> slots_;
};

} // namespace exports
