#include "export/ExportCommon.h"

#include "base/WholeFile.h"
#include "store/FirstRowOf.h"
#include "store/Selection.h"

#include <QDir>
#include <QFileInfo>

namespace exports {

namespace {
// A warning names at most this many record numbers.
constexpr int shownRecordNumbers = 100;

// Why an export of records never completed from the references writes nothing, and what the
// operator does about it.
QString notEnrichedError() {
    return QStringLiteral(" Записи не дополнены данными из справочников, выгружать нечего: сначала "
                          "нажмите «Добавить данные из справочников» (шаг enrich), затем снова "
                          "добавьте записи в выборку");
}
} // namespace

void LeftOut::add(const store::RecordRow& row) {
    if (numbers_.size() < shownRecordNumbers)
        numbers_.append(row.text(Col_NomerZapisi));
    ++count_;
}

void LeftOut::report(base::Log& log, const QString& reason) const {
    if (count_ == 0)
        return;
    QString line = reason + QString::number(count_) + QStringLiteral(" (номера записей: ") +
                   numbers_.join(QStringLiteral(", "));
    if (count_ > numbers_.size())
        line += QStringLiteral(", …");
    log.warning(line + u')');
}

bool LeftOutRecords::leaveOut(const store::RecordRow& row, bool inReferences) {
    if (!inReferences)
        unmatched.add(row);
    else if (row.isEmpty(Col_Poluchatel_SNILS))
        withoutSnils.add(row);
    else if (!store::hasSnilsDigits(row.utf8(Col_Poluchatel_SNILS)))
        snilsWithoutDigits.add(row);
    else
        return false;
    return true;
}

void LeftOutRecords::report(base::Log& log) const {
    unmatched.report(log,
                     QStringLiteral("Не найдены в справочниках организация или мера, записи не выгружены: "));
    withoutSnils.report(log, QStringLiteral("Не указан СНИЛС получателя, записи не выгружены: "));
    snilsWithoutDigits.report(log,
                              QStringLiteral("СНИЛС получателя не содержит цифр, записи не выгружены: "));
    differentPeople.report(log, QStringLiteral("Один СНИЛС у разных людей, записи не выгружены: "));
}

QString LeftOutRecords::nothingToWriteError(bool enriched) const {
    if (!enriched)
        return notEnrichedError();
    QStringList named;
    for (const auto& [reason, records] :
         {std::pair{QStringLiteral("не найдены в справочниках организация или мера"), &unmatched},
          std::pair{QStringLiteral("не указан СНИЛС получателя"), &withoutSnils},
          std::pair{QStringLiteral("СНИЛС получателя не содержит цифр"), &snilsWithoutDigits},
          std::pair{QStringLiteral("один СНИЛС у разных людей"), &differentPeople},
          std::pair{QStringLiteral("уже выгружались ранее"), &sentBefore}}) {
        if (records->count() > 0)
            named.append(reason + QStringLiteral(": ") + QString::number(records->count()));
    }
    return QStringLiteral(" Ни одна запись выборки не может быть выгружена, выгружать нечего: ") +
           named.join(QStringLiteral(", "));
}

ExportFolder::ExportFolder(const QString& path, base::Log& log)
    : path_(path), existed_(QFileInfo::exists(path)), error_(base::makeFolder(path)) {
    if (error_.isEmpty())
        base::removeAbandonedTemporaryFiles(path, log);
}

void ExportFolder::takeBack() const {
    if (!existed_)
        QDir().rmdir(path_); // only when empty
}

bool hasRepeatedRecordNumbers(const store::RecordTable& selection) {
    store::FirstRowOf numbers(selection, store::CellText{Col_NomerZapisi});
    for (int i = 0; i < selection.rowCount(); ++i) {
        if (numbers.firstOf(i) != i)
            return true;
    }
    return false;
}

QString reviewSelection(const SelectionCounts& counts, bool repeatedRecordNumbers, ExportOutcome& outcome,
                        base::Log& log) {
    log.line(QStringLiteral("Формирование разных выборок:"));
    log.line(QStringLiteral("Количество найденных ОНМСЗ: ") + QString::number(counts.organisations));
    log.line(QStringLiteral("Количество найденных мер: ") + QString::number(counts.measures));
    log.line(QStringLiteral("Количество найденных СНИЛС: ") + QString::number(counts.recipients));
    if (!repeatedRecordNumbers)
        return QString();
    log.line(store::selectionClearedLine());
    outcome.selectionToEmpty = true;
    return QStringLiteral("Обнаружены дублирующиеся записи");
}

QString emptySelectionError() {
    return QStringLiteral(" Выборка записей пуста, выгружать нечего: добавьте записи кнопкой «Добавить "
                          "записи в выборку» (шаг select)");
}

QString runStamp(const base::TimeAndChance& chance) {
    return chance.now().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
}

} // namespace exports
