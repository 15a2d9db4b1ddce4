/*
 * Serves a grid from its own snapshot of a record table and tints the records that have notes. A
 * render swaps the snapshot inside a model reset and hands the old one to a pool thread. Cells are
 * then read from the snapshot, and notes are looked up by the number in the record's cell, not by
 * its position. The notes stay through a render and apply to the new snapshot until they are
 * replaced.
 */
#include "store/RecordTableModel.h"

#include "config/ProgramConstants.h"

#include <QThreadPool>

#include <utility>

namespace store {

namespace {

// Drops a table on a pool thread. A snapshot that a worker has since written holds the only
// reference to each of its rows, and dropping it touches every row: some tens of milliseconds
// at a million records, which the window's thread would otherwise spend unable to repaint.
void dropElsewhere(RecordTable table) {
    if (table.isEmpty())
        return;
    // The table is emptied in the job's body, so the rows are released while the job runs on the
    // pool thread.
    QThreadPool::globalInstance()->start([table = std::move(table)]() mutable { table = RecordTable(); });
}

} // namespace

void RecordTableModel::render(const RecordTable& table) {
    beginResetModel();
    // The swap lies between the reset signals, so views never see the row count change outside a
    // reset. The old snapshot is kept in a local, to be dropped after the views have been told.
    RecordTable previous = std::exchange(shown_, table);
    endResetModel();
    dropElsewhere(std::move(previous));
}

int RecordTableModel::columnWidth(int column) {
    return 10 * static_cast<int>(recordCaptions[column].size());
}

QString RecordTableModel::countText() const {
    return QStringLiteral("Всего записей: ") + QString::number(shown_.rowCount());
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_.rowCount();
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : storageDataColCount;
}

void RecordTableModel::setRowNotes(std::shared_ptr<const RecordNotes> notes, const QVariant& errorBackground,
                                   const QVariant& warningBackground) {
    // With no notes before or after, no cell changes its look and no repaint is asked for.
    if (!notes_ && !notes)
        return;
    notes_ = std::move(notes);
    errorBackground_ = errorBackground;
    warningBackground_ = warningBackground;
    // An empty table has no last row: its index would be row -1.
    if (shown_.rowCount() > 0)
        emit dataChanged(index(0, 0), index(shown_.rowCount() - 1, storageDataColCount - 1),
                         {Qt::BackgroundRole, Qt::ToolTipRole});
}

bool RecordTableModel::hasNote(int row) const {
    return notes_ && notes_->noteOf(shown_.cellUtf8(row, Col_NomerZapisi), false).has_value();
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return shown_.cell(index.row(), index.column());
    if ((role != Qt::ToolTipRole && role != Qt::BackgroundRole) || !notes_)
        return QVariant();
    // The text is asked for only for a tooltip; a background needs just the error flag.
    const std::optional<RecordNote> note =
        notes_->noteOf(shown_.cellUtf8(index.row(), Col_NomerZapisi), role == Qt::ToolTipRole);
    if (!note)
        return QVariant();
    if (role == Qt::ToolTipRole)
        return note->text;
    return note->error ? errorBackground_ : warningBackground_;
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < storageDataColCount ? recordCaptions[section].toString()
                                                             : QVariant();
    // Rows are numbered by position from 1, whatever number the record's own cell holds.
    return section + 1;
}

} // namespace store
