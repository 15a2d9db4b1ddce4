#include "export/ExportCommon.h"

namespace exports {

namespace {

bool hasRepeatedRecordNumbers(const RecordTable& table) {
    FirstRowOfText numbers(table, Col_NomerZapisi);
    for (int i = 0; i < table.rowCount(); ++i) {
        if (numbers.firstOf(i) != i)
            return true;
    }
    return false;
}

} // namespace

QString reviewSelection(const SelectionCounts& counts, const RecordTable& selection, Log& log) {
    log.line(QStringLiteral("Формирование разных выборок:"));
    log.line(QStringLiteral("Количество найденных ОНМСЗ: ") + QString::number(counts.organisations));
    log.line(QStringLiteral("Количество найденных мер: ") + QString::number(counts.measures));
    log.line(QStringLiteral("Количество найденных СНИЛС: ") + QString::number(counts.recipients));
    return hasRepeatedRecordNumbers(selection) ? QStringLiteral("Обнаружены дублирующиеся записи")
                                               : QString();
}

QString emptySelectionError() {
    return QStringLiteral(" Выборка записей пуста, выгружать нечего: добавьте записи кнопкой «Добавить "
                          "записи в выборку» (шаг select)");
}

QString runStamp(const TimeAndChance& chance) {
    return chance.now().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
}

} // namespace exports
