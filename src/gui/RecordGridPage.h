#pragma once

#include <QVariant>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace store {
class RecordNotes;
class RecordOrderModel;
class RecordTable;
class RecordTableModel;
} // namespace store

namespace gui {

class RecordGrid;

// The objectNames of one grid tab's controls.
struct RecordGridPageNames {
    const char* page;
    const char* grid;
    const char* search;
    const char* strip;
    const char* count;
    const char* nextProblem;
    const char* message;
};

// A tab of records: a search field, the grid, and under it a strip with the count and the button
// to the next record with a problem. The grid shows the records in the order the operator chose
// (sorted by a column, only those holding the search text); a new render keeps that order.
class RecordGridPage : public QWidget {
    Q_OBJECT

public:
    RecordGridPage(const RecordGridPageNames& names, bool resizableColumns, QWidget* parent = nullptr);

    // Shows the table anew: captions, widths from the captions, the count. Call it only while no
    // worker writes the table.
    void render(const store::RecordTable& table);
    void setRowNotes(const std::shared_ptr<const store::RecordNotes>& notes, const QVariant& errorBackground,
                     const QVariant& warningBackground);
    bool holdsRecords() const;
    // Selects the next record with a problem after the current one, in the grid's order, going
    // round past the last; says so in the strip when there is none.
    void goToNextProblem();
    RecordGrid* grid() const { return grid_; }

private:
    void search();
    void showCount();

    store::RecordTableModel* records_;
    store::RecordOrderModel* order_;
    RecordGrid* grid_;
    QLineEdit* search_;
    QLabel* count_;
    QLabel* message_;
    QPushButton* nextProblem_;
    QTimer* searchPause_;
};

} // namespace gui
