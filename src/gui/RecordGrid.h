#pragma once

#include <QTableView>

class QAction;

namespace gui {

// A grid of records. The record-number column stays in view when the grid scrolls right: a
// second view lies over the left edge, shows only that column, shares the model and the
// selection and scrolls up and down with the grid. A cell whose text is cut shows the whole
// text as its tooltip, unless the model has a tooltip of its own for it.
//
// A click on a caption sorts by that column (the model sorts), first ascending, then the other
// way. Ctrl+C copies the selected block as tab-separated lines, which a spreadsheet pastes into
// cells. The right-click menu offers copying, sorting, searching for a cell's value and the
// actions the window adds. Tab leaves the grid rather than walking its million cells.
class RecordGrid : public QTableView {
    Q_OBJECT

public:
    explicit RecordGrid(bool resizableColumns, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Keeps a cell out of the place under the number column; the number column itself needs
    // no horizontal scrolling, so clicking a number keeps the grid where it is.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Shows the caption row in both views with the given style sheet.
    void showCaptions(const QString& styleSheet);
    // Puts an action at the end of the right-click menu.
    void addMenuAction(QAction* action);
    // The selected block as text: one line a row, the cells in the columns' order on screen
    // separated by tabs; a tab or line break in a value becomes a space, so it stays in its cell.
    QString selectedText() const;

signals:
    // «Искать это значение»: the operator asks to search for a cell's text.
    void searchRequested(const QString& text);

protected:
    void updateGeometries() override;

private:
    void showOnlyNumberColumn();
    void placeNumberColumn();
    void keepNumberColumnInStep();
    void makeMenuActions();
    void showMenu(QTableView* view, const QPoint& position);

    QTableView* numberColumn_;
    QList<int> columnWidths_; // over a reset of the model, which forgets them
    QModelIndex menuCell_;    // the cell the menu was opened on
    QAction* copyAction_ = nullptr;
    QAction* sortAscendingAction_ = nullptr;
    QAction* sortDescendingAction_ = nullptr;
    QAction* unsortAction_ = nullptr;
    QAction* searchValueAction_ = nullptr;
    QList<QAction*> addedActions_;
};

} // namespace gui
