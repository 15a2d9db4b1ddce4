#include "store/ReferenceRowOf.h"

#include "config/ProgramConstants.h"

#include <algorithm>

namespace store {

namespace {

static_assert(sprOrg_Name == 0 && sprMera_Name == 0 && sprOrg_Egisso_CodeONMSZ == 1 &&
              sprMera_Egisso_LMSZ_Id == 1);

} // namespace

ReferenceRowOf ReferenceRowOf::organisations(const References& references) {
    return ReferenceRowOf(references.organisations, Col_ONMSZ_sprOrg_name, &RecordRow::organisationRow);
}

ReferenceRowOf ReferenceRowOf::measures(const References& references) {
    return ReferenceRowOf(references.measures, Col_Mera_sprMera_Name, &RecordRow::measureRow);
}

ReferenceRowOf::ReferenceRowOf(const ReferenceTable& table, int nameColumn,
                               const TextRow& (RecordRow::*linked)() const)
    : table_(&table), nameColumn_(nameColumn), linked_(linked),
      sharesName_(static_cast<size_t>(table.rowCount())) {
    byBlock_.reserve(static_cast<size_t>(table.rowCount()));
    for (int row = table.rowCount() - 1; row >= 0; --row) {
        byBlock_.emplace_back(reinterpret_cast<quintptr>(table.row(row).blockAddress()), row);
        firstByName_.insert(table.row(row).utf8(nameCell), row);
    }
    std::sort(byBlock_.begin(), byBlock_.end());
    for (const std::vector<int>& rows : rowsSharingNames(table, nameCell)) {
        for (const int row : rows)
            sharesName_[static_cast<size_t>(row)] = true;
    }
}

int ReferenceRowOf::rowOf(const RecordRow& record) const {
    if (const TextRow& linked = (record.*linked_)(); !linked.isNull()) {
        const auto block = reinterpret_cast<quintptr>(linked.blockAddress());
        const auto found = std::lower_bound(byBlock_.cbegin(), byBlock_.cend(), std::pair(block, -1));
        if (found != byBlock_.cend() && found->first == block)
            return found->second;
    }
    return firstByName_.value(record.utf8(nameColumn_), -1);
}

std::vector<std::vector<int>> rowsSharingNames(const ReferenceTable& table, int nameCell) {
    QHash<QByteArrayView, size_t> listOfName;
    std::vector<std::vector<int>> lists;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QByteArrayView name = table.row(row).utf8(nameCell);
        auto found = listOfName.constFind(name);
        if (found == listOfName.cend()) {
            found = listOfName.insert(name, lists.size());
            lists.emplace_back();
        }
        lists[found.value()].push_back(row);
    }
    std::erase_if(lists, [](const std::vector<int>& rows) { return rows.size() < 2; });
    return lists;
}

} // namespace store
