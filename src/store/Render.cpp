#include "app/TF_function.h"

#include <charconv>

void TF_function::renderData() {
    renderStorageData();
    renderSelectData();
}

// The grids are views over the tables: a render tells them to show the table anew.
void TF_function::renderStorageData() {
    emit storageDataRendered();
}

void TF_function::renderSelectData() {
    emit selectDataRendered();
}

void TF_function::refreshStorageDataLineNumber() {
    RecordTable& table = data.storageData;
    for (int i = 0; i < table.rowCount(); ++i) {
        // The imports already give new rows their numbers; only rows out of place are rewritten.
        char digits[12];
        const QByteArrayView number(digits,
                                    std::to_chars(digits, digits + sizeof digits, i + 1).ptr - digits);
        RecordRow& row = table.row(i);
        if (row.utf8(Col_NomerZapisi) != number)
            row.setUtf8(Col_NomerZapisi, number);
    }
    log(QStringLiteral("Записи перенумерованы"));
    clearSelectData();
}
