#include "store/RecordTableModel.h"

#include "config/U_config.h"

void RecordTableModel::render(const RecordTable& table) {
    beginResetModel();
    shown_ = table;
    endResetModel();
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

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    return shown_.cell(index.row(), index.column());
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < storageDataColCount ? recordCaptions[section].toString()
                                                             : QVariant();
    return section + 1;
}
