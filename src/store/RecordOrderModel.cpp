#include "store/RecordOrderModel.h"

#include "base/Prefetch.h"
#include "base/SideThread.h"
#include "config/ProgramConstants.h"
#include "store/RecordTableModel.h"
#include "store/TextCollation.h"
#include "store/ValueHelpers.h"

#include <QByteArrayMatcher>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <utility>

namespace store {

namespace {

enum class ValueKind { Days, Numbers, Texts };

// A column sorts as dates or as numbers only when every value in it reads so.
ValueKind kindOf(const RecordTable& table, int column) {
    bool days = true;
    bool numbers = true;
    for (int row = 0; row < table.rowCount() && (days || numbers); ++row) {
        const QByteArrayView value = table.cellUtf8(row, column);
        if (value.isEmpty())
            continue;
        days = days && isInTableDateForm(value);
        numbers = numbers && sumValue(value).has_value();
    }
    return days ? ValueKind::Days : numbers ? ValueKind::Numbers : ValueKind::Texts;
}

constexpr double emptyValue = -std::numeric_limits<double>::infinity();

// dd.MM.yyyy as yyyymmdd, so that days compare as numbers.
double dayOf(QByteArrayView date) {
    if (date.isEmpty())
        return emptyValue;
    const auto digits = [date](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i)
            value = value * 10 + (date[i] - '0');
        return value;
    };
    return digits(6, 4) * 10000 + digits(3, 2) * 100 + digits(0, 2);
}

double numberOf(QByteArrayView text) {
    const std::optional<Decimal> value = sumValue(text);
    return value ? static_cast<double>(value->units) / std::pow(10.0, value->scale) : emptyValue;
}

// Sorts `order` by a key of each record; records with equal keys keep the order they have in
// the table.
template <class KeyOf> void sortRows(std::vector<int>& order, KeyOf keyOf, Qt::SortOrder direction) {
    using Key = decltype(keyOf(0));
    std::vector<std::pair<Key, int>> keyed(order.size());
    std::transform(order.cbegin(), order.cend(), keyed.begin(),
                   [&](int row) { return std::pair(keyOf(row), row); });
    const bool ascending = direction == Qt::AscendingOrder;
    std::sort(keyed.begin(), keyed.end(),
              [ascending](const std::pair<Key, int>& a, const std::pair<Key, int>& b) {
                  if (a.first != b.first)
                      return ascending == (a.first < b.first);
                  return a.second < b.second;
              });
    std::transform(keyed.cbegin(), keyed.cend(), order.begin(),
                   [](const std::pair<Key, int>& k) { return k.second; });
}

// The place of each record's value among the column's distinct values in alphabetical order,
// equal places for values that differ only in case. A column holds far fewer distinct values
// than records (names, organisations, measures), and only those are compared as text.
std::vector<int> alphabeticalPlaces(const RecordTable& table, int column) {
    QHash<QByteArrayView, int> known;
    std::vector<QByteArrayView> values;
    std::vector<int> valueOfRow(static_cast<size_t>(table.rowCount()));
    for (int row = 0; row < table.rowCount(); ++row) {
        const QByteArrayView value = table.cellUtf8(row, column);
        auto found = known.constFind(value);
        if (found == known.cend()) {
            found = known.insert(value, static_cast<int>(values.size()));
            values.push_back(value);
        }
        valueOfRow[row] = *found;
    }
    std::vector<std::pair<quint64, int>> byPrefix(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        byPrefix[i] = {alphabeticalPrefix(values[i]), static_cast<int>(i)};
    const auto compare = [&values](const std::pair<quint64, int>& a, const std::pair<quint64, int>& b) {
        if (a.first != b.first)
            return a.first < b.first ? -1 : 1;
        return compareAlphabetically(values[a.second], values[b.second]);
    };
    std::sort(byPrefix.begin(), byPrefix.end(),
              [&](const auto& a, const auto& b) { return compare(a, b) < 0; });
    std::vector<int> placeOfValue(values.size());
    int place = 0;
    for (size_t i = 0; i < byPrefix.size(); ++i) {
        if (i > 0 && compare(byPrefix[i - 1], byPrefix[i]) != 0)
            ++place;
        placeOfValue[byPrefix[i].second] = place;
    }
    for (int& value : valueOfRow)
        value = placeOfValue[value];
    return valueOfRow;
}

void sortByColumn(std::vector<int>& order, const RecordTable& table, int column, Qt::SortOrder direction) {
    const auto cell = [&table, column](int row) { return table.cellUtf8(row, column); };
    switch (kindOf(table, column)) {
    case ValueKind::Days:
        sortRows(
            order, [&](int row) { return dayOf(cell(row)); }, direction);
        break;
    case ValueKind::Numbers:
        sortRows(
            order, [&](int row) { return numberOf(cell(row)); }, direction);
        break;
    case ValueKind::Texts: {
        const std::vector<int> places = alphabeticalPlaces(table, column);
        sortRows(
            order, [&places](int row) { return places[row]; }, direction);
        break;
    }
    }
}

// Looks for the folded search text in the cells a grid shows of a record. A record's own cells
// are folded for each record, the cells it reads from a reference row once for that row: a
// million records share a few hundred of them. The cells are folded into one text, a line break
// between two: a search text is one line, so it is never found across two cells.
class RecordSearch {
public:
    explicit RecordSearch(const QByteArray& folded) : matcher_(folded) {}

    // The records lie scattered over the heap, each a block of some hundreds of bytes: their
    // place in the table and then their text are asked for some records ahead.
    std::vector<int> recordsHolding(const RecordTable& table, std::span<const int> rows) {
        constexpr size_t ahead = 16;
        std::vector<int> found;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i + 2 * ahead < rows.size())
                base::prefetch(&table.row(rows[i + 2 * ahead]));
            if (i + ahead < rows.size()) {
                const char* block =
                    static_cast<const char*>(table.row(rows[i + ahead]).ownCells().blockAddress());
                for (int line = 0; line < 4; ++line)
                    base::prefetch(block + 64 * line);
            }
            if (holds(table.row(rows[i])))
                found.push_back(rows[i]);
        }
        return found;
    }

private:
    bool holds(const RecordRow& record) {
        const bool organisation = !record.organisationRow().isNull();
        const bool measure = !record.measureRow().isNull();
        if ((organisation && referenceHolds(record.organisationRow(), organisationCell)) ||
            (measure && referenceHolds(record.measureRow(), measureCell)))
            return true;
        const TextRow& own = record.ownCells();
        return holdsFolded(own, [&](int column) {
            return (organisation && organisationCell(column) >= 0) || (measure && measureCell(column) >= 0)
                       ? -1
                       : column;
        });
    }

    // `cellOf` says which cell of the reference row a record column shows.
    bool referenceHolds(const TextRow& reference, int (*cellOf)(int)) {
        const auto known = references_.constFind(reference.blockAddress());
        if (known != references_.cend())
            return *known;
        const bool holds = holdsFolded(reference, cellOf);
        references_.insert(reference.blockAddress(), holds);
        return holds;
    }

    // Whether the cells of `row` that `cellOf` gives for the record columns (-1: none) hold the
    // search text.
    template <class CellOf> bool holdsFolded(const TextRow& row, CellOf cellOf) {
        text_.resize(2 * row.utf8Run(0, row.width() - 1).size() + storageDataColCount);
        char* to = text_.data();
        for (int column = 0; column < storageDataColCount; ++column) {
            if (const int cell = cellOf(column); cell >= 0) {
                to = writeFolded(to, row.utf8(cell));
                *to++ = '\n';
            }
        }
        return matcher_.indexIn(QByteArrayView(text_.constData(), to - text_.constData())) >= 0;
    }

    const QByteArrayMatcher matcher_;
    QByteArray text_;
    QHash<const void*, bool> references_;
};

} // namespace

RecordOrderModel::RecordOrderModel(RecordTableModel* records, QObject* parent)
    : QAbstractProxyModel(parent), records_(records) {
    setSourceModel(records);
    connect(records, &QAbstractItemModel::modelAboutToBeReset, this, &RecordOrderModel::beginResetModel);
    connect(records, &QAbstractItemModel::modelReset, this, [this] {
        arrange();
        endResetModel();
    });
    connect(records, &QAbstractItemModel::dataChanged, this, &RecordOrderModel::forwardDataChanged);
    arrange();
}

void RecordOrderModel::sort(int column, Qt::SortOrder order) {
    beginResetModel();
    sortColumn_ = column >= 0 && column < storageDataColCount ? column : -1;
    sortOrder_ = order;
    arrange();
    endResetModel();
}

void RecordOrderModel::setSearchText(const QString& text) {
    if (text == searchText_)
        return;
    beginResetModel();
    searchText_ = text;
    search();
    endResetModel();
}

QString RecordOrderModel::countText() const {
    if (searchText_.isEmpty())
        return records_->countText();
    return QStringLiteral("Показано записей: %1 из %2").arg(found_.size()).arg(order_.size());
}

int RecordOrderModel::nextNotedRow(int row) const {
    const std::vector<int>& rows = shownRows();
    const int count = static_cast<int>(rows.size());
    for (int step = 1; step <= count; ++step) {
        const int next = (row + step) % count;
        if (records_->hasNote(rows[next]))
            return next;
    }
    return -1;
}

// Sorting starts from the file's order each time, so equal values keep it.
void RecordOrderModel::arrange() {
    order_.resize(records_->shown().rowCount());
    std::iota(order_.begin(), order_.end(), 0);
    if (sortColumn_ >= 0)
        sortByColumn(order_, records_->shown(), sortColumn_, sortOrder_);
    search();
}

// The second core searches the later half.
void RecordOrderModel::search() {
    found_.clear();
    if (searchText_.isEmpty()) {
        found_.shrink_to_fit();
        return;
    }
    QByteArray folded;
    appendFolded(folded, searchText_.toUtf8());
    const RecordTable& table = records_->shown();
    const std::span<const int> all(order_);
    const size_t half = all.size() / 2;
    std::vector<int> laterFound;
    base::SideThread laterHalf(
        [&] { laterFound = RecordSearch(folded).recordsHolding(table, all.subspan(half)); });
    found_ = RecordSearch(folded).recordsHolding(table, all.first(half));
    laterHalf.join();
    found_.insert(found_.end(), laterFound.cbegin(), laterFound.cend());
}

void RecordOrderModel::forwardDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                          const QList<int>& roles) {
    if (rowCount() > 0)
        emit dataChanged(index(0, topLeft.column()), index(rowCount() - 1, bottomRight.column()), roles);
}

int RecordOrderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shownRows().size());
}

int RecordOrderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : storageDataColCount;
}

QModelIndex RecordOrderModel::index(int row, int column, const QModelIndex& parent) const {
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex RecordOrderModel::parent(const QModelIndex&) const {
    return QModelIndex();
}

QModelIndex RecordOrderModel::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid())
        return QModelIndex();
    return records_->index(shownRows()[proxyIndex.row()], proxyIndex.column());
}

// A walk along the rows: the window maps from the records only the odd single index.
QModelIndex RecordOrderModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid())
        return QModelIndex();
    const std::vector<int>& rows = shownRows();
    const auto found = std::find(rows.cbegin(), rows.cend(), sourceIndex.row());
    return found == rows.cend() ? QModelIndex()
                                : index(static_cast<int>(found - rows.cbegin()), sourceIndex.column());
}

QVariant RecordOrderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::InitialSortOrderRole)
        return Qt::AscendingOrder;
    return QAbstractProxyModel::headerData(section, orientation, role);
}

} // namespace store
