#include "store/Selection.h"

#include "config/ProgramConstants.h"

#include <charconv>
#include <vector>

namespace store {

namespace {

QString withoutAllItems(const QString& text) {
    return text == allItemsText ? QString() : text;
}

bool matches(const RecordRow& row, int column, const QByteArray& filterUtf8) {
    return filterUtf8.isEmpty() || row.utf8(column) == filterUtf8;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

QByteArray digitsOf(QByteArrayView text) {
    QByteArray digits;
    for (char c : text) {
        if (isDigit(c))
            digits.append(c);
    }
    return digits;
}

// Whether the SNILS holds the wanted digits in their order, whatever stands between them. A
// filter without a digit is compared as it stands.
bool snilsMatches(QByteArrayView snils, const QByteArray& filterUtf8, const QByteArray& filterDigits) {
    if (filterUtf8.isEmpty())
        return true;
    if (filterDigits.isEmpty())
        return snils == filterUtf8;
    qsizetype next = 0;
    for (char c : snils) {
        if (!isDigit(c))
            continue;
        if (next == filterDigits.size() || c != filterDigits[next])
            return false;
        ++next;
    }
    return next == filterDigits.size();
}

// The record number of a row, or -1 when its number cell holds no number.
qsizetype recordNumber(QByteArrayView text) {
    qsizetype number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() ? number : -1;
}

// The record numbers the selection holds, as flags indexed by number. Numbers are positions in
// the storage table (the imports renumber it), so the flags are as many as its rows.
std::vector<bool> selectedNumbers(const RecordTable& selection, int storageRows) {
    std::vector<bool> selected(static_cast<size_t>(storageRows) + 1, false);
    for (int i = 0; i < selection.rowCount(); ++i) {
        const qsizetype number = recordNumber(selection.cellUtf8(i, Col_NomerZapisi));
        if (number >= 0 && number <= storageRows)
            selected[static_cast<size_t>(number)] = true;
    }
    return selected;
}

} // namespace

SelectionFilter SelectionFilter::normalised() const {
    return {withoutAllItems(organisation), withoutAllItems(measure), snils};
}

SelectionOutcome selectRecords(const RecordTable& storage, const SelectionFilter& filter,
                               RecordTable& selection) {
    const QByteArray organisationUtf8 = filter.organisation.toUtf8();
    const QByteArray measureUtf8 = filter.measure.toUtf8();
    const QByteArray snilsUtf8 = filter.snils.toUtf8();
    const QByteArray snilsDigits = digitsOf(snilsUtf8);
    if (organisationUtf8.isEmpty() && measureUtf8.isEmpty() && snilsUtf8.isEmpty())
        selection.reserve(storage.rowCount()); // every row will come
    const std::vector<bool> selected = selectedNumbers(selection, storage.rowCount());
    SelectionOutcome outcome;
    for (int i = 0; i < storage.rowCount(); ++i) {
        const RecordRow& row = storage.row(i);
        if (!matches(row, Col_ONMSZ_sprOrg_name, organisationUtf8) ||
            !matches(row, Col_Mera_sprMera_Name, measureUtf8) ||
            !snilsMatches(row.utf8(Col_Poluchatel_SNILS), snilsUtf8, snilsDigits))
            continue;
        const qsizetype number = recordNumber(row.utf8(Col_NomerZapisi));
        if (number >= 0 && number <= storage.rowCount() && selected[static_cast<size_t>(number)]) {
            ++outcome.alreadySelected;
            continue;
        }
        selection.appendRow(row);
        ++outcome.added;
    }
    return outcome;
}

QString selectionClearedLine() {
    return QStringLiteral("Выборка записей очищена");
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

} // namespace store
