/*
 * Finds the reference row behind a record, first by the address of the linked row's text block,
 * then by name. Both lookups are filled once, in the constructor, and only read afterwards. They
 * hold a pointer to the table and views that own no text, so the references must outlive this
 * object and stay unchanged while it is used.
 */
#include "store/ReferenceRowOf.h"

#include "config/ProgramConstants.h"

#include <algorithm>
#include <bit>

namespace store {

namespace {

// The header fixes the name at cell 0 and the key at cell 1 for both references; this stops the
// build if the column constants move.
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
    // At least half the slots stay empty, so every probe ends: 100 rows give 200, rounded up to
    // 256 slots, and an empty table gets 16. The shift for 256 slots is 64 - 8 = 56.
    const auto slotCount = std::bit_ceil(std::max<size_t>(16, 2 * static_cast<size_t>(table.rowCount())));
    byBlock_.resize(slotCount);
    slotShift_ = 64 - std::countr_zero(slotCount);
    // Rows go in backwards because a later insert replaces the value of an equal name, which
    // leaves the first row of each name.
    for (int row = table.rowCount() - 1; row >= 0; --row) {
        firstByName_.insert(table.row(row).utf8(nameCell), row);
        const auto block = reinterpret_cast<quintptr>(table.row(row).blockAddress());
        size_t at = slotOf(block);
        // A taken slot sends the row to the next one, wrapping at the end by the mask, which needs
        // a power of two.
        while (byBlock_[at].row >= 0)
            at = (at + 1) & (slotCount - 1);
        byBlock_[at] = {block, row};
    }
    for (const std::vector<int>& rows : rowsSharingNames(table, nameCell)) {
        for (const int row : rows)
            sharesName_[static_cast<size_t>(row)] = true;
    }
}

int ReferenceRowOf::rowOf(const RecordRow& record) const {
    if (const TextRow& linked = (record.*linked_)(); !linked.isNull()) {
        const auto block = reinterpret_cast<quintptr>(linked.blockAddress());
        for (size_t at = slotOf(block); byBlock_[at].row >= 0; at = (at + 1) & (byBlock_.size() - 1)) {
            if (byBlock_[at].block == block)
                return byBlock_[at].row;
        }
    }
    // Reached by a record that is not linked, or linked to a block this table does not hold.
    return firstByName_.value(record.utf8(nameColumn_), -1);
}

// Neighbouring blocks lie some hundred bytes apart: the address is mixed, so that they spread over
// the table.
size_t ReferenceRowOf::slotOf(quintptr block) const {
    // The product's top bits pick the slot: a shift of 56 leaves 8 bits, 0 to 255.
    return static_cast<size_t>((static_cast<quint64>(block) * 0x9E3779B97F4A7C15ULL) >> slotShift_);
}

// Names A, B, A, C, B give the lists {0, 2}, {1, 4} and {3}; the last has a single row and is
// dropped. The hash holds positions in the outer vector, which stay right as it grows.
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
