/*
 * Builds and writes the rows of the record and reference tables and holds each row to its table's
 * fixed width: short input is padded with empty cells, and input that is too wide throws
 * std::logic_error.
 */
#include "store/RecordTable.h"

#include "config/ProgramConstants.h"

#include <stdexcept>

namespace store {

namespace {

const TextRow& emptyRecordCells() {
    static const TextRow empty(storageDataColCount);
    return empty;
}

} // namespace

void ReferenceTable::appendRow(const QStringList& cells) {
    if (cells.size() > width_)
        throw std::logic_error("reference row wider than its table");
    QStringList full = cells;
    while (full.size() < width_)
        full.append(QString());
    rows_.append(TextRow::fromStrings(full));
}

RecordRow::RecordRow() : own_(emptyRecordCells()) {}

RecordRow::RecordRow(TextRow ownCells) : own_(std::move(ownCells)) {
    if (own_.width() != storageDataColCount)
        throw std::logic_error("record row must have 42 cells");
}

void RecordRow::setUtf8(int column, QByteArrayView value) {
    // A linked column is read from the reference row first, so a value written to the own cell
    // would stay hidden.
    Q_ASSERT((org_.isNull() || store::organisationCell(column) < 0) &&
             (measure_.isNull() || store::measureCell(column) < 0));
    own_.setUtf8(column, value);
}

void RecordRow::setText(int column, const QString& value) {
    setUtf8(column, value.toUtf8());
}

// The returned reference holds only until the table next grows, which may move the rows.
RecordRow& RecordTable::appendRow() {
    rows_.emplace_back();
    return rows_.back();
}

void RecordTable::appendRow(const QStringList& cells) {
    QStringList full = cells;
    while (full.size() < storageDataColCount)
        full.append(QString());
    rows_.emplace_back(TextRow::fromStrings(full));
}

void RecordTable::clear() {
    // QList::clear() may keep the capacity; the swap gives it up.
    QList<RecordRow>().swap(rows_);
}

} // namespace store
