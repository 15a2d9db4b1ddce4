#include "export/PackageExport.h"

#include "base/BackgroundWriter.h"
#include "base/Log.h"
#include "base/Prefetch.h"
#include "base/Progress.h"
#include "base/Sha256.h"
#include "base/SideThread.h"
#include "base/WholeFile.h"
#include "export/ExportCommon.h"
#include "export/ExportValues.h"
#include "export/PackageLines.h"
#include "store/FirstRowOf.h"
#include "store/ValueHelpers.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

namespace exports {

namespace {

// The package goes to the file in pieces of this size, never as one text.
constexpr qsizetype chunkSize = 4 << 20;
// How many records ahead of the one written their texts are asked for.
constexpr size_t lookAhead = 8;

// A record's place in the package: organisation and measure each by the reference row it was
// completed from (in reference order; two rows of one name make groups of their own), recipient
// in order of first appearance, then the record's place in the selection.
struct PackageKey {
    int organisation; // the row of the organisation reference
    int measure;      // the row of the measure reference
    int recipient;    // the first selected row with the digits of the recipient's SNILS
    int row;

    bool sameGroup(const PackageKey& other) const {
        return organisation == other.organisation && measure == other.measure && recipient == other.recipient;
    }
};

// What the selection makes of a package.
struct PackagePlan {
    std::vector<PackageKey> records; // the records of the decision groups, in package order
    exports::SelectionCounts counts;
    int groupCount = 0;
    int factCount = 0;
    int relatedPersonCount = 0;
    exports::LeftOutRecords leftOut;
    exports::LeftOut withoutSum;
    exports::LeftOut unreadableSum;
    exports::LeftOut groundsPersonWithoutPayment;
};

// Orders the records by one of their places (0 to `places` - 1), keeping the order they had
// within a place: a counting sort, linear in the records.
void orderBy(std::vector<PackageKey>& records, int places, int PackageKey::*place) {
    std::vector<int> next(static_cast<size_t>(places) + 1, 0);
    for (const PackageKey& key : records)
        ++next[key.*place + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::vector<PackageKey> ordered(records.size());
    for (const PackageKey& key : records)
        ordered[next[key.*place]++] = key;
    records.swap(ordered);
}

// One pass over the selection: the distinct organisations, measures and recipients, and the
// records that can stand in a decision group, in selection order.
void collectRecords(const exports::PackageRequest& request, PackagePlan& plan) {
    const store::RecordTable& selection = request.selection;
    const store::References& references = request.references;
    exports::SubjectsMet organisations(store::ReferenceRowOf::organisations(references));
    exports::SubjectsMet measures(store::ReferenceRowOf::measures(references));
    store::FirstRowOf recipients(selection, store::RecipientSnils{});
    plan.records.reserve(selection.rowCount());
    for (int i = 0; i < selection.rowCount(); ++i) {
        const store::RecordRow& row = selection.row(i);
        const int organisation = organisations.meet(row);
        const int measure = measures.meet(row);
        const int recipientRow = recipients.firstOf(i);
        if (recipientRow == i)
            ++plan.counts.recipients;
        if (const PastExport past = pastExportOf(request.pastExports, i); past == PastExport::Sent)
            plan.leftOut.sentBefore.add(row);
        else if (past == PastExport::Corrects)
            plan.leftOut.corrections.add(row);
        else if (!plan.leftOut.leaveOut(row, organisation >= 0 && measure >= 0))
            plan.records.push_back({organisation, measure, recipientRow, i});
    }
    plan.counts.organisations = organisations.count();
    plan.counts.measures = measures.count();
}

// Counts the payment lines of a group's records and notes the records that get none.
void countPayments(const store::RecordTable& selection, std::span<const PackageKey> group,
                   PackagePlan& plan) {
    for (const PackageKey& key : group) {
        const store::RecordRow& row = selection.row(key.row);
        const QByteArrayView sumText = row.utf8(Col_Mera_Summa);
        if (exports::isSum(sumText)) {
            ++plan.factCount;
            if (!row.isEmpty(Col_LicoOsnovanie_SNILS))
                ++plan.relatedPersonCount;
            continue;
        }
        (sumText.isEmpty() ? plan.withoutSum : plan.unreadableSum).add(row);
        // The related person's line stands under the payment line, so it goes with it.
        if (!row.isEmpty(Col_LicoOsnovanie_SNILS))
            plan.groundsPersonWithoutPayment.add(row);
    }
}

// Keeps the groups that name one person, counting their decision and payment lines.
void keepGroupsOfOnePerson(const store::RecordTable& selection, QDate today, PackagePlan& plan) {
    std::vector<PackageKey> kept;
    kept.reserve(plan.records.size());
    const std::span<const PackageKey> records(plan.records);
    for (size_t begin = 0, end = 0; begin < records.size(); begin = end) {
        for (end = begin + 1; end < records.size() && records[end].sameGroup(records[begin]);)
            ++end;
        const std::span<const PackageKey> group = records.subspan(begin, end - begin);
        // A decision line carries the last record's name.
        if (!exports::namesOnePerson(selection, group, today)) {
            for (const PackageKey& key : group)
                plan.leftOut.differentPeople.add(selection.row(key.row));
            continue;
        }
        ++plan.groupCount;
        countPayments(selection, group, plan);
        kept.insert(kept.end(), group.begin(), group.end());
    }
    plan.records.swap(kept);
}

PackagePlan planPackage(const exports::PackageRequest& request, QDate today) {
    const store::RecordTable& selection = request.selection;
    const store::References& references = request.references;
    PackagePlan plan;
    collectRecords(request, plan);
    // The records stand in selection order: ordered by recipient, then by measure, then by
    // organisation, each keeping the order before, they stand in package order.
    orderBy(plan.records, selection.rowCount(), &PackageKey::recipient);
    orderBy(plan.records, references.measures.rowCount(), &PackageKey::measure);
    orderBy(plan.records, references.organisations.rowCount(), &PackageKey::organisation);
    keepGroupsOfOnePerson(selection, today, plan);
    return plan;
}

// The decision line of the group's last record, dated with the earliest decision date of the
// group (today when none lies before today), then the payment lines in selection order. The
// group's records are noted in the content under the decision's identifier.
void appendGroup(QByteArray& out, const exports::LineBuilder& lines, const store::RecordTable& selection,
                 std::span<const PackageKey> group, QDate today, exports::PackageContent& content) {
    QDate decisionDate = today;
    for (const PackageKey& key : group) {
        const std::optional<QDate> date =
            store::readRegionalDate(selection.cellUtf8(key.row, Col_Mera_DataResheniyaONaznachenii), today);
        if (date && *date < decisionDate)
            decisionDate = *date;
    }
    // Every record of a group has a recipient's SNILS: the plan left out those without.
    const QUuid decisionId =
        lines.appendDecisionLine(out, selection.row(group.back().row), decisionDate, true).value();
    exports::appendLineEnd(out);
    for (const PackageKey& key : group) {
        content.rows.push_back(key.row);
        content.decisionIds.push_back(decisionId);
        if (lines.appendPaymentLines(out, selection.row(key.row)))
            exports::appendLineEnd(out);
    }
}

// A checkpoint between two groups: the unfinished file is thrown away by the writer.
void reportGroupsWritten(base::Progress& progress, size_t recordsDone, size_t recordCount) {
    progress.throwIfCancelled();
    progress.stepWith(static_cast<int>(recordsDone), [&] {
        return QStringLiteral("Запись пакета: %1 из %2 записей").arg(recordsDone).arg(recordCount);
    });
}

// What the package's content is, before the file takes its name; the account may refuse it.
QString tellBeforeNaming(const exports::PackageRequest& request, const QString& path,
                         const exports::PackageContent& content) {
    return request.account.beforeNaming ? request.account.beforeNaming(path, content) : QString();
}

// Writes the package: UTF-8 with byte-order mark, CR LF after every line. The file appears under
// the first free name only when it is complete, and the account hears of it first. Returns the
// name, or the reason it failed.
base::WriteResult writePackage(const exports::PackageRequest& request, const PackagePlan& plan,
                               const base::TimeAndChance& chance, const QString& wantedPath,
                               exports::PackageContent& content) {
    content.supplierCode = request.supplierCode;
    content.decisionCount = plan.groupCount;
    content.paymentCount = plan.factCount;
    content.relatedPersonCount = plan.relatedPersonCount;
    content.rows.reserve(plan.records.size());
    content.decisionIds.reserve(plan.records.size());
    base::Sha256 digest;
    const auto write = [&](QFileDevice& file) {
        const QDate today = chance.today();
        const exports::LineBuilder lines(chance, today);
        const store::RecordTable& selection = request.selection;
        base::BackgroundWriter writer(file, &digest);
        QByteArray buffer;
        buffer.reserve(chunkSize + chunkSize / 4);

        buffer.append("\xEF\xBB\xBF");
        exports::appendHeaderLine(buffer);
        exports::appendLineEnd(buffer);
        lines.appendPackageLine(buffer, request.supplierCode.toUtf8(), plan.groupCount);
        exports::appendLineEnd(buffer);
        const std::span<const PackageKey> records(plan.records);
        size_t prefetched = 0;
        for (size_t begin = 0, end = 0; begin < records.size(); begin = end) {
            for (end = begin + 1; end < records.size() && records[end].sameGroup(records[begin]);)
                ++end;
            // The records stand in package order, not in memory order: their texts are asked
            // for a few records ahead.
            for (; prefetched < std::min(end + lookAhead, records.size()); ++prefetched)
                base::prefetch(selection.row(records[prefetched].row).ownCells().blockAddress());
            appendGroup(buffer, lines, selection, records.subspan(begin, end - begin), today, content);
            if (request.progress)
                reportGroupsWritten(*request.progress, begin, records.size());
            if (buffer.size() >= chunkSize && !writer.write(buffer))
                return false;
        }
        for (int i = 0; i < 2; ++i) {
            exports::appendFillerLine(buffer);
            exports::appendLineEnd(buffer);
        }
        const bool written = writer.write(buffer) && writer.finish();
        content.sha256 = digest.result();
        return written;
    };
    return base::writeWholeFile(wantedPath, base::Naming::Unused, write, [&](const QString& path) {
        return tellBeforeNaming(request, path, content);
    });
}

// What the journal said of the selection: the records held back as sent before, and the
// corrections and changed personal data it found, with the earlier packages.
void reportPastExports(const exports::PackageRequest& request, const PackagePlan& plan, base::Log& log) {
    plan.leftOut.sentBefore.report(log, request.sentBeforeReason);
    for (const QString& line : request.pastExportLines)
        log.warning(line);
}

// Reports what the package leaves out, writes it and names the file. Returns the error text.
QString savePackage(const exports::PackageRequest& request, const PackagePlan& plan,
                    const base::TimeAndChance& chance, base::Log& log, exports::PackageOutcome& outcome) {
    plan.leftOut.report(log);
    plan.withoutSum.report(log, QStringLiteral("Не указана сумма, строки выплат не сформированы: "));
    plan.unreadableSum.report(log,
                              QStringLiteral("Сумма не является числом, строки выплат не сформированы: "));
    plan.groundsPersonWithoutPayment.report(
        log, QStringLiteral("Без строки выплаты не сформированы и строки связанных лиц: "));
    reportPastExports(request, plan, log);

    const QString& exportDir = request.exportDir;
    const exports::ExportFolder folder(exportDir, log);
    if (!folder.error().isEmpty())
        return QStringLiteral(" Не удалось создать папку ") + exportDir + QStringLiteral(": ") +
               folder.error();
    const QString link = exportDir + exports::runStamp(chance) + QStringLiteral("_resh-") +
                         QString::number(plan.groupCount) + QStringLiteral("_fact-") +
                         QString::number(plan.factCount) + QStringLiteral(".csv");
    base::WriteResult written;
    exports::PackageContent content;
    try {
        std::optional<base::ProgressScope> progressScope;
        if (request.progress) {
            request.progress->start(static_cast<int>(plan.records.size()));
            progressScope.emplace(*request.progress);
        }
        written = writePackage(request, plan, chance, link, content);
    } catch (const base::OperationCancelled&) {
        folder.takeBack();
        throw;
    }
    if (!written.error.isEmpty()) {
        if (request.account.abandoned)
            request.account.abandoned();
        folder.takeBack();
        return QStringLiteral(" Не удалось записать файл ") + link + QStringLiteral(": ") + written.error;
    }
    if (request.account.named)
        request.account.named(written.path);
    // Named once written: another export of the same second may have taken the first name.
    log.line(QStringLiteral("Файл выгрузки: ") + written.path);
    outcome.files = {written.path};
    outcome.records = static_cast<int>(plan.records.size());
    outcome.decisionCount = plan.groupCount;
    outcome.paymentCount = plan.factCount;
    return QString();
}

// A blank around the supplier code is a slip of typing or pasting; a line break is not a blank.
bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedSupplierCode(const QString& typed) {
    qsizetype begin = 0;
    qsizetype end = typed.size();
    while (begin < end && isBlank(typed[begin]))
        ++begin;
    while (end > begin && isBlank(typed[end - 1]))
        --end;
    return typed.sliced(begin, end - begin);
}

// What a character of the supplier code would do to the package's comma-separated line, if it
// breaks it: empty when the character may stand there.
QString unfitCharacter(QChar c) {
    if (isBlank(c))
        return QStringLiteral("пробел");
    if (c == u',')
        return QStringLiteral("запятую");
    if (c == u';')
        return QStringLiteral("точку с запятой");
    if (c == u'"' || c == u'\'' || c.category() == QChar::Punctuation_InitialQuote ||
        c.category() == QChar::Punctuation_FinalQuote || c == u'„')
        return QStringLiteral("кавычку");
    if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
        c.category() == QChar::Separator_Paragraph)
        return QStringLiteral("управляющий символ или перевод строки");
    return QString();
}

// Why the (trimmed) supplier code cannot go into the package, or empty when it can.
QString supplierCodeError(const QString& code) {
    if (code.isEmpty())
        return QStringLiteral(" Не указан код РУВ поставщика информации");
    for (QChar c : code) {
        const QString unfit = unfitCharacter(c);
        if (!unfit.isEmpty())
            return QStringLiteral(" Код РУВ поставщика информации «") + code + QStringLiteral("» содержит ") +
                   unfit + QStringLiteral(", а в пакете он стоит в строке, поля которой разделены запятыми");
    }
    return QString();
}

// Why no record of the selection can be written, when none can: the package would hold
// nothing but its header. Empty when at least one record goes into it.
QString nothingToWriteError(const exports::PackageRequest& request, const PackagePlan& plan) {
    if (!plan.records.empty())
        return QString();
    if (request.selection.isEmpty())
        return exports::emptySelectionError();
    return plan.leftOut.nothingToWriteError(request.enriched);
}

// Plans the package, logs the counts and writes it when there is something to write. Returns
// the error text.
QString planAndSave(const exports::PackageRequest& request, const base::TimeAndChance& chance, base::Log& log,
                    exports::PackageOutcome& outcome) {
    // Both walk the whole selection: a second core looks for repeated records meanwhile.
    bool repeatedRecordNumbers = false;
    base::SideThread numberCheck(
        [&] { repeatedRecordNumbers = exports::hasRepeatedRecordNumbers(request.selection); });
    const PackagePlan plan = planPackage(request, chance.today());
    numberCheck.join();
    QString error = exports::reviewSelection(plan.counts, repeatedRecordNumbers, outcome, log);
    if (!error.isEmpty())
        return error;
    error = nothingToWriteError(request, plan);
    if (!error.isEmpty()) {
        // Which packages hold what the selection would send, so that the operator can find them.
        reportPastExports(request, plan, log);
        return error;
    }
    return savePackage(request, plan, chance, log, outcome);
}

} // namespace

exports::PackageOutcome exportPackage(const PackageRequest& request, const base::TimeAndChance& chance,
                                      base::Log& log) {
    PackageOutcome outcome;
    log.heading(QStringLiteral("Выгрузка выборки записей в пакеты ЕЦП"));
    PackageRequest trimmed = request;
    trimmed.supplierCode = trimmedSupplierCode(request.supplierCode);
    QString error = supplierCodeError(trimmed.supplierCode);
    if (error.isEmpty() && !request.refusal.isEmpty())
        error = u' ' + request.refusal;
    if (error.isEmpty()) {
        log.line(QStringLiteral("Определён код поставщика: ") + trimmed.supplierCode);
        error = planAndSave(trimmed, chance, log, outcome);
    }

    if (!error.isEmpty()) {
        log.error(QStringLiteral("Обнаружены ошибки: ") + error);
        log.line(QStringLiteral("Выгрузка данных отменена"));
    }
    return outcome;
}

} // namespace exports
