#pragma once

#include <QAbstractProxyModel>

#include <vector>

namespace store {

class RecordTableModel;

// The order a grid shows its records in: sorted by one column, and only the records whose text
// holds what the operator searches for. It keeps the record numbers of the rows it shows (4
// bytes a record) and reads values straight from the table the record model shows, never
// through data(): sorting a million records makes some twenty million comparisons.
//
// It follows the record model's resets (a new render keeps the sort and the search) and its
// data changes (the marks of a check); the record model makes no other changes. A new order is
// a reset too.
class RecordOrderModel : public QAbstractProxyModel {
    Q_OBJECT

public:
    explicit RecordOrderModel(RecordTableModel* records, QObject* parent = nullptr);

    // Sorts by a column, stably: records with equal values keep the file's order. A column of
    // dd.MM.yyyy dates sorts by day, one of numbers by value, any other alphabetically, case
    // aside; empty cells come first. Column -1 is the file's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // Shows only the records one of whose cells holds `text`, case aside, in the current order;
    // an empty text shows every record.
    void setSearchText(const QString& text);
    QString searchText() const { return searchText_; }

    // "Всего записей: N", or how many of them the search shows.
    QString countText() const;
    // The first row after `row` whose record has a note, going round past the last; -1 when no
    // row shown has one. Row -1 starts at the top.
    int nextNotedRow(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    // A column is first sorted ascending, whatever order the one before had.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<int>& shownRows() const { return searchText_.isEmpty() ? order_ : found_; }
    void arrange();
    void search();
    void forwardDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                            const QList<int>& roles);

    RecordTableModel* records_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString searchText_;
    std::vector<int> order_; // every record, in the sorted order
    std::vector<int> found_; // the records the search found, in the same order
};

} // namespace store
