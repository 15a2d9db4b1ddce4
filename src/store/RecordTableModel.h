#pragma once

#include "store/RecordTable.h"

#include <QAbstractTableModel>
#include <QVariant>

#include <memory>
#include <optional>

namespace store {

// What a grid shows over a record the check found a problem with: the problems in words, and
// whether one of them is an error (or all are warnings).
struct RecordNote {
    QString text;
    bool error = false;
};

// The notes of the records a check found problems with, by record number. A note is made when
// a grid asks for it: a million records with problems hold no million texts.
class RecordNotes {
public:
    virtual ~RecordNotes() = default;
    // The note of the record of that number, if it has one; its text only when `withText`: the
    // grid asks for the tint of every cell it paints, for the text only under the pointer.
    virtual std::optional<RecordNote> noteOf(QByteArrayView recordNumber, bool withText) const = 0;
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
    // and show their note as the tooltip. No notes take the marks away.
    void setRowNotes(std::shared_ptr<const RecordNotes> notes, const QVariant& errorBackground,
                     const QVariant& warningBackground);

    // Pixel width of a column: 10 per character of its caption, whatever the cells hold.
    static int columnWidth(int column);
    // "Всего записей: N" for the status strip under the grid.
    QString countText() const;
    // The table the grid shows, for reading its values without data().
    const RecordTable& shown() const { return shown_; }
    // Whether the record of that row has a note.
    bool hasNote(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    RecordTable shown_;
    std::shared_ptr<const RecordNotes> notes_;
    QVariant errorBackground_;
    QVariant warningBackground_;
};

} // namespace store
