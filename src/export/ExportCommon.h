#pragma once

// What the exports share: finding the first row of equal texts in one pass, the counts they
// log before writing, and the stamp of a run.

#include "base/Log.h"
#include "base/TimeAndChance.h"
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

// Records that an export leaves out, or treats apart, for one reason: reported in one warning
// line with their count and the numbers of the first hundred.
class LeftOut {
public:
    void add(const RecordRow& row);
    void report(Log& log, const QString& reason) const;
    int count() const { return count_; }

private:
    QStringList numbers_;
    int count_ = 0;
};

// What the selection holds: distinct organisations, measures and recipients.
struct SelectionCounts {
    int organisations = 0;
    int measures = 0;
    int recipients = 0;
};

// Whether a record stands in the selection twice: two rows with one record number.
bool hasRepeatedRecordNumbers(const RecordTable& selection);

// Logs the counts both exports start with. Returns the error text when a record stands in the
// selection twice, empty when it may be written.
QString reviewSelection(const SelectionCounts& counts, bool repeatedRecordNumbers, Log& log);

// Why an export of an empty selection writes nothing, and what the operator does about it.
QString emptySelectionError();

// When an export ran, as it names its file or folder: 2026-12-15_14-05-09.
QString runStamp(const TimeAndChance& chance);

} // namespace exports
