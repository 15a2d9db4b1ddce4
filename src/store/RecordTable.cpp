#include "store/RecordTable.h"

#include "config/U_config.h"

#include <stdexcept>

namespace {

// Where a record column comes from when the record is linked to a reference row:
// the cell of the reference row, or -1 when the column is not a reference column.
int organisationCell(int column) {
    if (column == Col_ONMSZ_sprOrg_name)
        return sprOrg_Name;
    if (column >= Col_ONMSZ_sprOrg_ECP_CodeRUV && column <= Col_ONMSZ_sprOrg_ECP_REGION)
        return column - Col_ONMSZ_sprOrg_ECP_CodeRUV + sprOrg_ECP_CodeRUV;
    return -1;
}

int measureCell(int column) {
    if (column == Col_Mera_sprMera_Name)
        return sprMera_Name;
    if (column >= Col_Mera_sprMera_ECP_Name &&
        column <= Col_Mera_sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory)
        return column - Col_Mera_sprMera_ECP_Name + sprMera_ECP_Name;
    return -1;
}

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

QByteArrayView RecordRow::utf8(int column) const {
    if (!org_.isNull()) {
        if (const int cell = organisationCell(column); cell >= 0)
            return org_.utf8(cell);
    }
    if (!mera_.isNull()) {
        if (const int cell = measureCell(column); cell >= 0)
            return mera_.utf8(cell);
    }
    return own_.utf8(column);
}

void RecordRow::setUtf8(int column, QByteArrayView value) {
    Q_ASSERT((org_.isNull() || organisationCell(column) < 0) && (mera_.isNull() || measureCell(column) < 0));
    own_.setUtf8(column, value);
}

void RecordRow::setText(int column, const QString& value) {
    setUtf8(column, value.toUtf8());
}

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
    QList<RecordRow>().swap(rows_);
}
