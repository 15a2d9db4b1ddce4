#pragma once

#include "store/RecordTable.h"

#include <QAbstractTableModel>
#include <QHash>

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

    // Marks the records with a problem: their rows take `background` and show their note as
    // the tooltip. Empty notes take the marks away.
    void setRowNotes(const QHash<QString, QString>& notesByRecordNumber, const QVariant& background);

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
    QHash<QString, QString> notes_; // by record number
    QVariant noteBackground_;
};
