/*
 * Sorts out what an export may write and words what it tells the operator about the rest. Each
 * record passes missingForExport(), and a refused one is noted in the LeftOut of its reason; those
 * counters later feed the warning lines and the error shown when nothing remains. Beside that, the
 * code prepares the export folder, counts distinct organisations or measures, and stops a
 * selection that holds a record number twice.
 */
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
    // Only the list of numbers is capped; the count goes on. With 150 records the warning says
    // 150, names 100 and ends the list with an ellipsis.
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

QString leftOutReasonText(LeftOutReason reason) {
    switch (reason) {
    case LeftOutReason::Unmatched:
        return QStringLiteral("не найдены в справочниках организация или мера");
    case LeftOutReason::WithoutSnils:
        return QStringLiteral("не указан СНИЛС получателя");
    case LeftOutReason::SnilsWithoutDigits:
        return QStringLiteral("СНИЛС получателя не содержит цифр");
    case LeftOutReason::DifferentPeople:
        return QStringLiteral("один СНИЛС у разных людей");
    case LeftOutReason::SentBefore:
        return QStringLiteral("уже выгружались ранее");
    case LeftOutReason::Corrects:
        return QStringLiteral("исправляют уже выгруженные");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new reason has no text.
    return QString();
}

// The first failing test decides, so a record is counted under one reason: with neither a
// reference row nor a SNILS it is Unmatched.
std::optional<LeftOutReason> missingForExport(const store::RecordRow& row, bool inReferences) {
    if (!inReferences)
        return LeftOutReason::Unmatched;
    if (row.isEmpty(Col_Poluchatel_SNILS))
        return LeftOutReason::WithoutSnils;
    if (!store::hasSnilsDigits(row.utf8(Col_Poluchatel_SNILS)))
        return LeftOutReason::SnilsWithoutDigits;
    return std::nullopt;
}

QString leftOutCountsText(const LeftOutCounts& counts) {
    QStringList named;
    // Casting the index to a reason relies on the enumerators running from 0 without gaps and on
    // leftOutReasonCount matching them.
    for (int kind = 0; kind < leftOutReasonCount; ++kind) {
        if (const int count = counts[static_cast<size_t>(kind)]; count > 0)
            named.append(leftOutReasonText(static_cast<LeftOutReason>(kind)) + QStringLiteral(": ") +
                         QString::number(count));
    }
    return named.join(QStringLiteral(", "));
}

bool LeftOutRecords::leaveOut(const store::RecordRow& row, bool inReferences) {
    const std::optional<LeftOutReason> reason = missingForExport(row, inReferences);
    if (reason)
        of(*reason).add(row);
    return reason.has_value();
}

LeftOut& LeftOutRecords::of(LeftOutReason reason) {
    // as_const selects the const overload; without it this method would call itself endlessly.
    // Casting const away is valid because this overload runs on a non-const object.
    return const_cast<LeftOut&>(std::as_const(*this).of(reason));
}

const LeftOut& LeftOutRecords::of(LeftOutReason reason) const {
    switch (reason) {
    case LeftOutReason::Unmatched:
        return unmatched;
    case LeftOutReason::WithoutSnils:
        return withoutSnils;
    case LeftOutReason::SnilsWithoutDigits:
        return snilsWithoutDigits;
    case LeftOutReason::DifferentPeople:
        return differentPeople;
    // Leaves the switch for the return below it, which also gives the function a reference to
    // return for a value outside the enum.
    case LeftOutReason::SentBefore:
        break;
    case LeftOutReason::Corrects:
        return corrections;
    }
    return sentBefore;
}

LeftOutCounts LeftOutRecords::counts() const {
    LeftOutCounts counts{};
    for (int kind = 0; kind < leftOutReasonCount; ++kind)
        counts[static_cast<size_t>(kind)] = of(static_cast<LeftOutReason>(kind)).count();
    return counts;
}

// sentBefore and corrections get no line here, but counts() includes them, so
// nothingToWriteError() still names them.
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
    return QStringLiteral(" Ни одна запись выборки не может быть выгружена, выгружать нечего: ") +
           leftOutCountsText(counts());
}

// existed_ must be initialised before makeFolder() runs, which the order of the members ensures;
// afterwards the folder would look as if it had been there all along and takeBack() would never
// remove it.
ExportFolder::ExportFolder(const QString& path, base::Log& log)
    : path_(path), existed_(QFileInfo::exists(path)), error_(base::makeFolder(path)) {
    if (error_.isEmpty())
        base::removeAbandonedTemporaryFiles(path, log);
}

void ExportFolder::takeBack() const {
    if (!existed_)
        QDir().rmdir(path_); // only when empty
}

// met_ is sized from the member rows_, since the parameter has been moved from by then; rows_ must
// stay declared before met_.
SubjectsMet::SubjectsMet(store::ReferenceRowOf rows)
    : rows_(std::move(rows)), met_(static_cast<size_t>(rows_.rowCount())) {}

int SubjectsMet::meet(const store::RecordRow& record) {
    const int row = rows_.rowOf(record);
    if (row < 0) {
        const auto before = namesNotInReference_.size();
        // The set keeps views, not copies, so the records' text must stay in place while this
        // object is in use.
        namesNotInReference_.insert(record.utf8(rows_.nameColumn()));
        // Adds 1 only when the set grew: unknown names A, B, A count as 2.
        count_ += namesNotInReference_.size() != before;
    } else if (!met_[static_cast<size_t>(row)]) {
        met_[static_cast<size_t>(row)] = true;
        ++count_;
    }
    return row;
}

bool hasRepeatedRecordNumbers(const store::RecordTable& selection) {
    store::FirstRowOf numbers(selection, store::CellText{Col_NomerZapisi});
    for (int i = 0; i < selection.rowCount(); ++i) {
        // A row whose number first occurs in an earlier row is a repeat: with numbers 7, 9, 7 row
        // 2 gets 0 and the search ends.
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
    // The counts are only logged; the repeat alone decides the result. Without one, outcome is
    // left untouched.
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
    // No colons, which Windows forbids in file names, and stamps sort as text in order of time.
    // Two runs within one second get the same stamp.
    return chance.now().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
}

} // namespace exports
