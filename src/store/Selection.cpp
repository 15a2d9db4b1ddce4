#include "app/TF_function.h"

namespace {
const QString allItems = QStringLiteral("Все");

// A filter value: the control's text, or empty (no filter) when it says "Все".
QString listFilter(const QString& text) {
    return text == allItems ? QString() : text;
}

bool matches(const RecordRow& row, int column, const QByteArray& filterUtf8) {
    return filterUtf8.isEmpty() || row.utf8(column) == filterUtf8;
}
} // namespace

void TF_function::selectDataFromStorageToSelect() {
    const QString organisation = listFilter(controls.CB_filter_ONMSZ);
    const QString measure = listFilter(controls.CB_filter_Mera);
    const QString snils = controls.E_filter_SNILS;

    logCap(QStringLiteral("Добавление данных в выборку"));
    log(QStringLiteral("Формирую выборку на основе данных: ОНМСЗ: ") + organisation +
        QStringLiteral(" Мера: ") + measure + QStringLiteral(" СНИЛС: ") + snils);

    const QByteArray organisationUtf8 = organisation.toUtf8();
    const QByteArray measureUtf8 = measure.toUtf8();
    const QByteArray snilsUtf8 = snils.toUtf8();
    const RecordTable& storage = data.storageData;
    if (organisation.isEmpty() && measure.isEmpty() && snils.isEmpty())
        data.selectData.reserve(storage.rowCount()); // every row will come
    int added = 0;
    for (int i = 0; i < storage.rowCount(); ++i) {
        const RecordRow& row = storage.row(i);
        if (matches(row, Col_ONMSZ_sprOrg_name, organisationUtf8) &&
            matches(row, Col_Mera_sprMera_Name, measureUtf8) &&
            matches(row, Col_Poluchatel_SNILS, snilsUtf8)) {
            data.selectData.appendRow(row);
            ++added;
        }
    }

    log(QStringLiteral("Выборка завершена, добавлено записей: ") + QString::number(added));
    renderSelectData();
    emit logTabRequested();
}

void TF_function::clearSelectData() {
    data.selectData.clear();
    renderSelectData();
    log(QStringLiteral("Выборка записей очищена"));
    emit logTabRequested();
}
