#include "app/TF_function.h"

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
        const QByteArray number = QByteArray::number(i + 1);
        RecordRow& row = table.row(i);
        if (row.utf8(Col_NomerZapisi) != number)
            row.setUtf8(Col_NomerZapisi, number);
    }
    log(QStringLiteral("Записи перенумерованы"));
    clearSelectData();
}
