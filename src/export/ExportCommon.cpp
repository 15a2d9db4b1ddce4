#include "export/ExportCommon.h"

namespace exports {

bool hasRepeatedRecordNumbers(const RecordTable& selection) {
    FirstRowOfText numbers(selection, Col_NomerZapisi);
    for (int i = 0; i < selection.rowCount(); ++i) {
        if (numbers.firstOf(i) != i)
            return true;
    }
    return false;
}

QString reviewSelection(const SelectionCounts& counts, bool repeatedRecordNumbers, Log& log) {
    log.line(QStringLiteral("Формирование разных выборок:"));
    log.line(QStringLiteral("Количество найденных ОНМСЗ: ") + QString::number(counts.organisations));
    log.line(QStringLiteral("Количество найденных мер: ") + QString::number(counts.measures));
    log.line(QStringLiteral("Количество найденных СНИЛС: ") + QString::number(counts.recipients));
    return repeatedRecordNumbers ? QStringLiteral("Обнаружены дублирующиеся записи") : QString();
}

QString emptySelectionError() {
    return QStringLiteral(" Выборка записей пуста, выгружать нечего: добавьте записи кнопкой «Добавить "
                          "записи в выборку» (шаг select)");
}

QString runStamp(const TimeAndChance& chance) {
    return chance.now().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
}

} // namespace exports
