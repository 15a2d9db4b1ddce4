#include "store/Selection.h"

#include "config/U_config.h"

#include <charconv>

namespace {

QString withoutAllItems(const QString& text) {
    return text == allItemsText ? QString() : text;
}

bool matches(const RecordRow& row, int column, const QByteArray& filterUtf8) {
    return filterUtf8.isEmpty() || row.utf8(column) == filterUtf8;
}

} // namespace

SelectionFilter SelectionFilter::normalised() const {
    return {withoutAllItems(organisation), withoutAllItems(measure), snils};
}

int selectRecords(const RecordTable& storage, const SelectionFilter& filter, RecordTable& selection) {
    const QByteArray organisationUtf8 = filter.organisation.toUtf8();
    const QByteArray measureUtf8 = filter.measure.toUtf8();
    const QByteArray snilsUtf8 = filter.snils.toUtf8();
    if (organisationUtf8.isEmpty() && measureUtf8.isEmpty() && snilsUtf8.isEmpty())
        selection.reserve(storage.rowCount()); // every row will come
    int added = 0;
    for (int i = 0; i < storage.rowCount(); ++i) {
        const RecordRow& row = storage.row(i);
        if (matches(row, Col_ONMSZ_sprOrg_name, organisationUtf8) &&
            matches(row, Col_Mera_sprMera_Name, measureUtf8) &&
            matches(row, Col_Poluchatel_SNILS, snilsUtf8)) {
            selection.appendRow(row);
            ++added;
        }
    }
    return added;
}

void renumberRecords(RecordTable& table) {
    for (int i = 0; i < table.rowCount(); ++i) {
        // The imports already give new rows their numbers; only rows out of place are rewritten.
        char digits[12];
        const QByteArrayView number(digits,
                                    std::to_chars(digits, digits + sizeof digits, i + 1).ptr - digits);
        RecordRow& row = table.row(i);
        if (row.utf8(Col_NomerZapisi) != number)
            row.setUtf8(Col_NomerZapisi, number);
    }
}
