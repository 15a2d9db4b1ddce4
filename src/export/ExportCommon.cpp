#include "export/ExportCommon.h"

#include "store/FirstRowOf.h"

namespace exports {

namespace {
// A warning names at most this many record numbers.
constexpr int shownRecordNumbers = 100;
} // namespace

void LeftOut::add(const RecordRow& row) {
    if (numbers_.size() < shownRecordNumbers)
        numbers_.append(row.text(Col_NomerZapisi));
    ++count_;
}

void LeftOut::report(Log& log, const QString& reason) const {
    if (count_ == 0)
        return;
    QString line = reason + QString::number(count_) + QStringLiteral(" (номера записей: ") +
                   numbers_.join(QStringLiteral(", "));
    if (count_ > numbers_.size())
        line += QStringLiteral(", …");
    log.line(line + u')');
}

bool hasRepeatedRecordNumbers(const RecordTable& selection) {
    FirstRowOf numbers(selection, CellText{Col_NomerZapisi});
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

QString notEnrichedError() {
    return QStringLiteral(" Записи не дополнены данными из справочников, выгружать нечего: сначала "
                          "нажмите «Добавить данные из справочников» (шаг enrich), затем снова "
                          "добавьте записи в выборку");
}

QString nothingToWriteError(const QList<std::pair<QString, int>>& reasons) {
    QStringList named;
    for (const auto& [reason, count] : reasons) {
        if (count > 0)
            named.append(reason + QStringLiteral(": ") + QString::number(count));
    }
    return QStringLiteral(" Ни одна запись выборки не может быть выгружена, выгружать нечего: ") +
           named.join(QStringLiteral(", "));
}

QString runStamp(const TimeAndChance& chance) {
    return chance.now().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
}

} // namespace exports
