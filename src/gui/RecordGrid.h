#pragma once

#include <QTableView>

namespace gui {

// A grid of records. The record-number column stays in view when the grid scrolls right: a
// second view lies over the left edge, shows only that column, shares the model and the
// selection and scrolls up and down with the grid. A cell whose text is cut shows the whole
// text as its tooltip, unless the model has a tooltip of its own for it.
class RecordGrid : public QTableView {
public:
    explicit RecordGrid(bool resizableColumns, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Keeps a cell out of the place under the number column; the number column itself needs
    // no horizontal scrolling, so clicking a number keeps the grid where it is.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Shows the caption row in both views with the given style sheet.
    void showCaptions(const QString& styleSheet);

protected:
    void updateGeometries() override;

private:
    void showOnlyNumberColumn();
    void placeNumberColumn();

    QTableView* numberColumn_;
};

} // namespace gui
