#pragma once

// Which reference row a record's organisation or measure is. Two rows of one reference may share
// a name and still be two organisations (or measures), each with its own codes: records are
// grouped, counted and checked by the row they were completed from, never by the name they show.

#include "store/RecordTable.h"

#include <QByteArrayView>
#include <QHash>

#include <utility>
#include <vector>

namespace store {

class ReferenceRowOf {
public:
    static ReferenceRowOf organisations(const References& references);
    static ReferenceRowOf measures(const References& references);

    // The index in the reference table of the row the record was completed from. A record not
    // completed, but carrying a name of the reference in its own cells, is taken for the first row
    // of that name. -1 when the record names no row of the reference.
    int rowOf(const RecordRow& record) const;

    // Whether another row of the reference has the row's name: the name alone does not tell them
    // apart.
    bool sharesName(int row) const { return sharesName_[static_cast<size_t>(row)]; }
    // The key records are completed by: the ЕГИССО code of an organisation, the ЛМСЗ identifier of
    // a measure.
    QByteArrayView code(int row) const { return table_->row(row).utf8(keyCell); }
    QString name(int row) const { return table_->cell(row, nameCell); }
    int rowCount() const { return table_->rowCount(); }
    // The record's column that shows the name.
    int nameColumn() const { return nameColumn_; }

private:
    ReferenceRowOf(const ReferenceTable& table, int nameColumn, const TextRow& (RecordRow::*linked)() const);

    // Both references hold their name in the first cell and their key in the second.
    static constexpr int nameCell = 0;
    static constexpr int keyCell = 1;

    const ReferenceTable* table_;
    int nameColumn_;
    const TextRow& (RecordRow::*linked_)() const;
    // The rows by where their blocks lie, in an open-addressing table of twice their number or
    // more: a record's row is found by a product of an address, as fast as the exports walk them.
    struct BlockSlot {
        quintptr block = 0; // no row's block lies at 0
        int row = -1;
    };
    size_t slotOf(quintptr block) const;
    std::vector<BlockSlot> byBlock_;
    int slotShift_ = 0;
    QHash<QByteArrayView, int> firstByName_;
    std::vector<bool> sharesName_;
};

// The rows of a reference that share their name with another row, a list for each such name, in
// the order of their first rows.
std::vector<std::vector<int>> rowsSharingNames(const ReferenceTable& table, int nameCell);

} // namespace store
