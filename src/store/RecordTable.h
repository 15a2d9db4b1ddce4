#pragma once

#include "config/ProgramConstants.h"
#include "store/TextRow.h"

#include <QList>

#include <vector>

namespace store {

// A table of reference rows (organisations: 8 cells, measures: 16 cells).
class ReferenceTable {
public:
    explicit ReferenceTable(int width) : width_(width) {}

    int width() const { return width_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    const TextRow& row(int index) const { return rows_[index]; }
    QString cell(int row, int column) const { return rows_[row].text(column); }

    // Appends a row of the table's width; missing cells stay empty, extra cells are an error.
    void appendRow(const QStringList& cells);
    void clear() { rows_.clear(); }

private:
    int width_;
    QList<TextRow> rows_;
};

// Where a record column comes from when the record is linked to a reference row: the cell of
// the reference row, or -1 when the column is not a reference column.
constexpr int organisationCell(int column) {
    if (column == Col_ONMSZ_sprOrg_name)
        return sprOrg_Name;
    if (column >= Col_ONMSZ_sprOrg_ECP_CodeRUV && column <= Col_ONMSZ_sprOrg_ECP_REGION)
        return column - Col_ONMSZ_sprOrg_ECP_CodeRUV + sprOrg_ECP_CodeRUV;
    return -1;
}

constexpr int measureCell(int column) {
    if (column == Col_Mera_sprMera_Name)
        return sprMera_Name;
    if (column >= Col_Mera_sprMera_ECP_Name &&
        column <= Col_Mera_sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory)
        return column - Col_Mera_sprMera_ECP_Name + sprMera_ECP_Name;
    return -1;
}

// One record of 42 cells. The record's own cells live in one text block; once the record
// is completed from the references, the reference columns are read from the shared
// reference rows instead of being copied into each of a million records.
class RecordRow {
public:
    RecordRow();
    explicit RecordRow(TextRow ownCells);

    // Inline: the package and the checks read some twenty cells of each of a million records,
    // mostly by constant columns, for which the reference tests fold away.
    QByteArrayView utf8(int column) const {
        if (!org_.isNull()) {
            if (const int cell = store::organisationCell(column); cell >= 0)
                return org_.utf8(cell);
        }
        if (!measure_.isNull()) {
            if (const int cell = store::measureCell(column); cell >= 0)
                return measure_.utf8(cell);
        }
        return own_.utf8(column);
    }
    QString text(int column) const { return QString::fromUtf8(utf8(column)); }
    bool isEmpty(int column) const { return utf8(column).isEmpty(); }

    // Writes one of the record's own cells (not a reference column).
    void setText(int column, const QString& value);
    void setUtf8(int column, QByteArrayView value);

    // Takes the organisation columns (name, РУВ, ИНН, КПП, ОГРН, ОКТМО, region) from an
    // organisation reference row, or the measure columns from a measure reference row.
    void linkOrganisation(const TextRow& organisationRow) { org_ = organisationRow; }
    void linkMeasure(const TextRow& measureRow) { measure_ = measureRow; }

    const TextRow& ownCells() const { return own_; }
    // The reference rows the record reads its reference columns from; null rows until linked.
    const TextRow& organisationRow() const { return org_; }
    const TextRow& measureRow() const { return measure_; }

private:
    TextRow own_;
    TextRow org_;
    TextRow measure_;
};

// An ordered table of records (storageData, selectData). A copy shares the rows until either
// table is written, so the window can keep a snapshot of a table a worker goes on to change.
class RecordTable {
public:
    int rowCount() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }

    const RecordRow& row(int index) const { return rows_[index]; }
    RecordRow& row(int index) { return rows_[index]; }
    QString cell(int row, int column) const { return rows_[row].text(column); }
    QByteArrayView cellUtf8(int row, int column) const { return rows_[row].utf8(column); }
    void setCell(int row, int column, const QString& value) { rows_[row].setText(column, value); }

    // Appends a row of 42 empty cells and returns it for filling.
    RecordRow& appendRow();
    // Appends a copy of a row; the copy shares the row's text until either is written.
    void appendRow(RecordRow row) { rows_.push_back(std::move(row)); }
    // Appends a row from 42 cell texts (tests, dumps).
    void appendRow(const QStringList& cells);

    void reserve(int count) { rows_.reserve(rows_.size() + count); }
    // Drops the rows from `count` on (an import that failed takes back what it appended).
    void truncate(int count) { rows_.resize(count); }
    void clear();

private:
    QList<RecordRow> rows_;
};

// The two reference tables the records are completed from.
struct References {
    ReferenceTable organisations{sprOrgColCount};
    ReferenceTable measures{sprMeraColCount};
};

} // namespace store
