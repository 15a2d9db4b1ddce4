#pragma once

#include "store/RecordTable.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QVariant>

// What a grid shows over a record the check found a problem with: the problems in words, and
// whether one of them is an error (or all are warnings).
struct RecordNote {
    QString text;
    bool error = false;
};

// A grid's view of a record table. Rendering is a model reset over a snapshot of the table:
// the copy shares the rows, so it costs no cells, and the view asks only for the cells it
// shows, so a million rows appear at once. Between renders the grid shows the snapshot, never
// the table itself, which a worker thread may be changing. The snapshot a render replaces is
// dropped on a pool thread.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows the table as it is now. Call it only while no worker writes the table.
    void render(const RecordTable& table);

    // Marks the records with a problem: their rows take `errorBackground` or `warningBackground`
    // and show their note as the tooltip. Empty notes take the marks away.
    void setRowNotes(const QHash<QString, RecordNote>& notesByRecordNumber, const QVariant& errorBackground,
                     const QVariant& warningBackground);

    // Pixel width of a column: 10 per character of its caption, whatever the cells hold.
    static int columnWidth(int column);
    // "Всего записей: N" for the status strip under the grid.
    QString countText() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    RecordTable shown_;
    QHash<QString, RecordNote> notes_; // by record number
    QVariant errorBackground_;
    QVariant warningBackground_;
};
