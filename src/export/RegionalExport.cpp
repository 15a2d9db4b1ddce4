#include "export/RegionalExport.h"

#include "base/Log.h"
#include "base/Progress.h"
#include "base/WholeFile.h"
#include "export/ExportCommon.h"
#include "export/ExportValues.h"
#include "store/FirstRowOf.h"
#include "store/Recipient.h"
#include "store/ValueHelpers.h"
#include "xlsx/XlsxTemplateFiller.h"

#include <QDir>
#include <QFileInfo>
#include <QtNumeric>

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace exports {

namespace {

// The template's second worksheet takes the region code in B1 and one row per recipient from row 5.
constexpr int filledSheet = 2;
constexpr int firstRecipientRow = 5;

// A record's place among the workbooks: organisation and measure each by the first selected row
// completed from its reference row (so in order of first appearance, and two rows of one name
// apart), recipient by the first selected row that holds it, then the record's own row.
struct RegionalKey {
    int organisation;
    int measure;
    int recipient;
    int row;

    auto operator<=>(const RegionalKey&) const = default;
    bool sameWorkbook(const RegionalKey& other) const {
        return organisation == other.organisation && measure == other.measure;
    }
    bool sameRecipient(const RegionalKey& other) const {
        return sameWorkbook(other) && recipient == other.recipient;
    }
};

// The selection sorted into workbooks and recipient groups, the number of distinct names and
// recipients, and the records left out.
struct RegionalPlan {
    std::vector<RegionalKey> records;
    exports::SelectionCounts counts;
    exports::LeftOutRecords leftOut;
};

// The first selected row of each reference row, noted as the rows are offered in order.
class FirstAppearance {
public:
    explicit FirstAppearance(int referenceRows) : first_(static_cast<size_t>(referenceRows), -1) {}
    // The first row offered with `referenceRow`; -1 for a record of no reference row.
    int of(int referenceRow, int selectedRow) {
        if (referenceRow < 0)
            return -1;
        int& first = first_[static_cast<size_t>(referenceRow)];
        if (first < 0)
            first = selectedRow;
        return first;
    }

private:
    std::vector<int> first_;
};

// One pass over the selection: the distinct organisations, measures and recipients, and the
// records that can stand in a recipient row, in selection order.
void collectRecords(const store::RecordTable& selection, const store::References& references,
                    RegionalPlan& plan) {
    exports::SubjectsMet organisations(store::ReferenceRowOf::organisations(references));
    exports::SubjectsMet measures(store::ReferenceRowOf::measures(references));
    FirstAppearance organisationOrder(references.organisations.rowCount());
    FirstAppearance measureOrder(references.measures.rowCount());
    store::FirstRowOf recipients(selection, store::RecipientSnils{});
    plan.records.reserve(selection.rowCount());
    for (int i = 0; i < selection.rowCount(); ++i) {
        const store::RecordRow& row = selection.row(i);
        const int organisation = organisations.meet(row);
        const int measure = measures.meet(row);
        const RegionalKey key{organisationOrder.of(organisation, i), measureOrder.of(measure, i),
                              recipients.firstOf(i), i};
        plan.counts.recipients += key.recipient == i;
        if (!plan.leftOut.leaveOut(row, organisation >= 0 && measure >= 0))
            plan.records.push_back(key);
    }
    plan.counts.organisations = organisations.count();
    plan.counts.measures = measures.count();
}

// The leading records that `same` finds alike with the first one.
std::span<const RegionalKey> leadingRun(std::span<const RegionalKey> records,
                                        bool (RegionalKey::*same)(const RegionalKey&) const) {
    size_t end = 1;
    while (end < records.size() && (records[end].*same)(records.front()))
        ++end;
    return records.first(end);
}

// Keeps the recipient rows whose records name one person.
void keepGroupsOfOnePerson(const store::RecordTable& selection, QDate today, RegionalPlan& plan) {
    std::vector<RegionalKey> kept;
    kept.reserve(plan.records.size());
    for (std::span<const RegionalKey> rest(plan.records); !rest.empty();) {
        const std::span<const RegionalKey> group = leadingRun(rest, &RegionalKey::sameRecipient);
        rest = rest.subspan(group.size());
        // A SNILS typed for the wrong person would put that person's payments into another's row.
        if (exports::namesOnePerson(selection, group, today)) {
            kept.insert(kept.end(), group.begin(), group.end());
            continue;
        }
        for (const RegionalKey& key : group)
            plan.leftOut.differentPeople.add(selection.row(key.row));
    }
    plan.records.swap(kept);
}

RegionalPlan planWorkbooks(const store::RecordTable& selection, const store::References& references,
                           QDate today) {
    RegionalPlan plan;
    collectRecords(selection, references, plan);
    std::sort(plan.records.begin(), plan.records.end());
    keepGroupsOfOnePerson(selection, today, plan);
    return plan;
}

// A decimal at a finer scale; nothing when it cannot be held.
std::optional<store::Decimal> rescaled(store::Decimal value, int scale) {
    for (; value.scale < scale; ++value.scale) {
        if (qMulOverflow(value.units, qint64(10), &value.units))
            return std::nullopt;
    }
    return value;
}

std::optional<store::Decimal> sumOf(store::Decimal a, store::Decimal b) {
    const int scale = std::max(a.scale, b.scale);
    const std::optional<store::Decimal> left = rescaled(a, scale);
    const std::optional<store::Decimal> right = rescaled(b, scale);
    store::Decimal sum{0, scale};
    if (!left || !right || qAddOverflow(left->units, right->units, &sum.units))
        return std::nullopt;
    return sum;
}

// What one record adds to its group's sum, exactly as written: its sum, its equivalent or
// their product. Nothing for a text that is no number or a value beyond what can be held.
std::optional<store::Decimal> sumTerm(const store::RecordRow& row, RegionalSum sum) {
    const std::optional<store::Decimal> amount = store::sumValue(row.utf8(Col_Mera_Summa));
    if (sum == RegionalSum::Amount)
        return amount;
    const std::optional<store::Decimal> equivalent = store::sumValue(row.utf8(Col_Mera_SummaEcvivalent));
    if (sum == RegionalSum::Equivalent)
        return equivalent;
    store::Decimal product{0, 0};
    if (!amount || !equivalent || qMulOverflow(amount->units, equivalent->units, &product.units))
        return std::nullopt;
    product.scale = amount->scale + equivalent->scale;
    return product;
}

// Whether a cell the chosen sum reads is written but is no number ("1 234,50"), so that the
// record adds nothing to its group's total.
bool holdsNoNumber(const store::RecordRow& row, int column) {
    const QByteArrayView text = row.utf8(column);
    return !text.isEmpty() && !exports::isSum(text);
}

// The records whose chosen sum is written but is no number, named in the log: the totals
// would otherwise be short without a word.
void reportSumsThatAreNoNumber(const store::RecordTable& selection, std::span<const RegionalKey> records,
                               RegionalSum sum, base::Log& log) {
    const bool readsAmount = sum == RegionalSum::Amount || sum == RegionalSum::Product;
    const bool readsEquivalent = sum == RegionalSum::Equivalent || sum == RegionalSum::Product;
    exports::LeftOut found;
    for (const RegionalKey& key : records) {
        const store::RecordRow& row = selection.row(key.row);
        if ((readsAmount && holdsNoNumber(row, Col_Mera_Summa)) ||
            (readsEquivalent && holdsNoNumber(row, Col_Mera_SummaEcvivalent)))
            found.add(row);
    }
    found.report(log, QStringLiteral("Сумма не является числом, в итог группы не вошла: "));
}

// The group's sum as the operator chose it: the total of the sums, of the equivalents or of
// their products, as a number the spreadsheet totals. Totalled exactly and rounded to hundredths
// once, at the end, so that neither binary fractions nor rounded factors change it; a blank cell
// for "nothing", where no record has a number to add and where the total cannot be held.
xlsx::CellContent groupSum(const store::RecordTable& selection, std::span<const RegionalKey> group,
                           RegionalSum sum) {
    if (sum == RegionalSum::Nothing)
        return {};
    std::optional<store::Decimal> total;
    for (const RegionalKey& key : group) {
        const std::optional<store::Decimal> term = sumTerm(selection.row(key.row), sum);
        if (!term)
            continue;
        total = total ? sumOf(*total, *term) : term;
        if (!total)
            return {};
    }
    if (!total)
        return {};
    xlsx::Number number;
    exports::appendTwoDecimals(number.digits, *total);
    return number;
}

// The earliest decision date of the group that lies before today; today when there is none.
QDate earliestDecisionDate(const store::RecordTable& selection, std::span<const RegionalKey> group,
                           QDate today) {
    QDate earliest = today;
    for (const RegionalKey& key : group) {
        const std::optional<QDate> date =
            store::readRegionalDate(selection.cellUtf8(key.row, Col_Mera_DataResheniyaONaznachenii), today);
        if (date && *date < earliest)
            earliest = *date;
    }
    return earliest;
}

// How far the run is, in records written; every recipient row is a checkpoint for a cancel.
class RunProgress {
public:
    RunProgress(base::Progress* progress, size_t recordCount)
        : progress_(progress), recordCount_(recordCount) {}

    void advance(size_t records) {
        done_ += records;
        if (!progress_)
            return;
        progress_->throwIfCancelled();
        progress_->stepWith(static_cast<int>(done_), [this] {
            return QStringLiteral("Запись книг: %1 из %2 записей").arg(done_).arg(recordCount_);
        });
    }

private:
    base::Progress* progress_;
    size_t recordCount_;
    size_t done_ = 0;
};

// What one run needs to write its workbooks.
struct RegionalRun {
    const store::RecordTable& selection;
    const RegionalRequest& request;
    const base::TimeAndChance& chance;
    store::ReferenceRowOf organisations;
    store::ReferenceRowOf measures;
    QString templatePath;
    QString exportDir;     // ending with the separator
    QString runFolderName; // the name the run folder takes, stamped with the run's start
    QString runDir{};      // the folder the run is built in, ending with the separator
    QString error{};
    QStringList writtenFiles{}; // in the folder the run is built in
    RunProgress* progress = nullptr;
    exports::ExportOutcome outcome{};
};

QString folderError(const QString& folder, const QString& reason) {
    return QStringLiteral(" Невозможно создать папку для выгрузки «%1»: %2")
        .arg(QDir::toNativeSeparators(folder), reason);
}

// A name as a folder or file name: blanks and control characters around it dropped, blanks
// inside made low lines, and only letters, digits, hyphen-minus and low line kept.
QString cleanName(QByteArrayView utf8) {
    QString name = QString::fromUtf8(utf8);
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name[begin] <= u' ')
        ++begin;
    while (end > begin && name[end - 1] <= u' ')
        --end;
    return exports::folderName(name.sliced(begin, end - begin));
}

// The organisation or measure of a workbook's records as a folder or file name: its reference
// name, followed by its ЕГИССО code (or ЛМСЗ identifier) when another reference row has the same
// name, so that two organisations of one name never share a folder.
QString subjectFileName(const store::ReferenceRowOf& rows, const store::RecordRow& record) {
    const QString name = cleanName(record.utf8(rows.nameColumn()));
    const int row = rows.rowOf(record);
    if (row < 0 || !rows.sharesName(row))
        return name;
    const QString code = cleanName(rows.code(row));
    return name.isEmpty() ? code : name + u'_' + code;
}

QString decisionNumber(const base::TimeAndChance& chance) {
    QByteArray number;
    exports::appendDecisionNumber(number, chance.randomBelow);
    return QString::fromLatin1(number);
}

// The cells of a workbook's form, a row at a time: the region code, then a row per recipient in
// order of first appearance, made as the workbook is written.
class FormRows : public xlsx::CellRows {
public:
    FormRows(RegionalRun& run, std::span<const RegionalKey> workbook)
        : run_(run), rest_(workbook), today_(run.chance.today()) {
        int recipients = 0;
        for (std::span<const RegionalKey> rest = workbook; !rest.empty(); ++recipients)
            rest = rest.subspan(leadingRun(rest, &RegionalKey::sameRecipient).size());
        lastRow_ = firstRecipientRow + recipients - 1;
    }

    xlsx::CellPosition extent() const override { return {lastRow_, recipientColumns}; }

    bool next(QList<xlsx::CellValue>& cells) override {
        cells.clear();
        if (row_ == 0) {
            cells.append({1, 2, run_.request.regionCode});
            row_ = firstRecipientRow;
            return true;
        }
        if (rest_.empty())
            return false;
        const std::span<const RegionalKey> group = leadingRun(rest_, &RegionalKey::sameRecipient);
        rest_ = rest_.subspan(group.size());
        run_.progress->advance(group.size());
        const store::RecordTable& selection = run_.selection;
        cells.append({{row_, 1, decisionNumber(run_.chance)},
                      {row_, 2, decisionNumber(run_.chance)},
                      {row_, 3, selection.cell(group.front().row, Col_Poluchatel_SNILS)},
                      {row_, 4, xlsx::Number{QByteArray::number(group.size())}},
                      {row_, 5, earliestDecisionDate(selection, group, today_)},
                      {row_, 6, groupSum(selection, group, run_.request.sum)}});
        ++row_;
        return true;
    }

private:
    static constexpr int recipientColumns = 6;
    RegionalRun& run_;
    std::span<const RegionalKey> rest_;
    const QDate today_;
    int lastRow_ = 0;
    int row_ = 0; // the next row to fill, 0 before the region code
};

// Writes the workbook of one organisation and measure into the organisation's folder. The first
// folder or workbook that cannot be made ends the run: nothing of it is kept.
void writeWorkbook(RegionalRun& run, std::span<const RegionalKey> workbook) {
    const store::RecordRow& first = run.selection.row(workbook.front().row);
    const QString organisation = subjectFileName(run.organisations, first);
    const QString organisationMeasureFolder =
        organisation.isEmpty() ? run.runDir : run.runDir + organisation + QDir::separator();
    const QString madeError = base::makeFolder(organisationMeasureFolder);
    if (!madeError.isEmpty()) {
        run.error = folderError(organisationMeasureFolder, madeError);
        return;
    }
    // Two measures whose names clean to the same text get "_2", "_3", ...: they never share a file.
    const QString workbookPath = organisationMeasureFolder + subjectFileName(run.measures, first) +
                                 QStringLiteral("_fact-") + QString::number(workbook.size()) +
                                 QStringLiteral(".xlsx");
    try {
        FormRows rows(run, workbook);
        run.writtenFiles.append(xlsx::writeFilledCopy(run.templatePath, workbookPath, filledSheet, rows));
    } catch (const xlsx::WorkbookError& failure) {
        run.error = u' ' + QString::fromUtf8(failure.what()); // the message names the file
    }
}

// Writes one workbook after another, until one fails. A cancel request is looked at before each
// workbook and each recipient row.
void writeWorkbooks(RegionalRun& run, std::span<const RegionalKey> records) {
    for (std::span<const RegionalKey> rest = records; !rest.empty() && run.error.isEmpty();) {
        const std::span<const RegionalKey> workbook = leadingRun(rest, &RegionalKey::sameWorkbook);
        rest = rest.subspan(workbook.size());
        run.progress->advance(0);
        writeWorkbook(run, workbook);
    }
}

// Builds the run in a hidden temporary folder of the export folder and gives it the run folder's
// name once every workbook is written, so that the run folder appears whole or not at all: a run
// that fails or is cancelled leaves nothing. The name is claimed, never followed: whatever stands
// there (another run of the same second, a link planted at the name, which can be guessed) stays
// as it is, and the run takes the next free name. Returns the error text.
QString buildRunFolder(RegionalRun& run, std::span<const RegionalKey> records, base::Log& log) {
    base::TemporaryFolder building(run.exportDir);
    if (!building.error().isEmpty())
        return folderError(run.exportDir, building.error());
    run.runDir = building.path() + QDir::separator();
    writeWorkbooks(run, records);
    const QString wanted = run.exportDir + run.runFolderName;
    if (!run.error.isEmpty()) {
        // The operator looks for the run folder, not for the hidden one it was built in.
        return run.error.replace(QDir::toNativeSeparators(building.path()), QDir::toNativeSeparators(wanted));
    }
    const base::WriteResult placed = building.moveToUnusedName(wanted);
    if (!placed.error.isEmpty())
        return folderError(wanted, placed.error);
    const QString runDir = placed.path + QDir::separator();
    log.line(QStringLiteral("Папка выгрузки: ") + runDir);
    for (const QString& workbook : run.writtenFiles) {
        const QString placedWorkbook = runDir + workbook.mid(run.runDir.size());
        log.line(QStringLiteral("Файл выгрузки: ") + placedWorkbook);
        run.outcome.files.append(placedWorkbook);
    }
    run.outcome.records = static_cast<int>(records.size());
    return QString();
}

// Builds the run in the export folder; a run that leaves nothing takes back an export folder it
// made. Returns the error text.
QString writeRun(RegionalRun& run, std::span<const RegionalKey> records, base::Log& log) {
    const exports::ExportFolder folder(run.exportDir, log);
    if (!folder.error().isEmpty())
        return folderError(run.exportDir, folder.error());
    QString error;
    try {
        error = buildRunFolder(run, records, log);
    } catch (const base::OperationCancelled&) {
        folder.takeBack();
        throw;
    }
    if (!error.isEmpty())
        folder.takeBack();
    return error;
}

// The checks of the template and the region code; each failing one replaces the error of the
// one before.
QString inputError(const QString& templatePath, const RegionalRequest& request) {
    QString error;
    if (!QFileInfo::exists(templatePath))
        error = QStringLiteral(" Не найден шаблон оформления региональных мер.");
    if (request.regionCode.isEmpty() || !exports::isInteger(request.regionCode.toUtf8()))
        error = QStringLiteral(" Не указан код региона");
    return error;
}

// Names the records left out; returns why nothing can be written when no record is left.
QString reportLeftOut(const RegionalSource& source, const RegionalPlan& plan, base::Log& log) {
    plan.leftOut.report(log);
    return plan.records.empty() ? plan.leftOut.nothingToWriteError(source.enriched) : QString();
}

// Plans the workbooks, logs the counts and what is left out, and writes them. Returns the error text.
QString planAndWrite(const RegionalSource& source, const RegionalRequest& request,
                     const base::TimeAndChance& chance, base::Log& log, RegionalRun& run) {
    const store::RecordTable& selection = source.selection;
    const RegionalPlan plan = planWorkbooks(selection, source.references, chance.today());
    QString error =
        exports::reviewSelection(plan.counts, exports::hasRepeatedRecordNumbers(selection), run.outcome, log);
    if (!error.isEmpty())
        return error;
    if (selection.isEmpty())
        return exports::emptySelectionError();
    error = reportLeftOut(source, plan, log);
    if (!error.isEmpty())
        return error;
    reportSumsThatAreNoNumber(selection, plan.records, request.sum, log);
    std::optional<base::ProgressScope> progressScope;
    if (source.progress) {
        source.progress->start(static_cast<int>(plan.records.size()));
        progressScope.emplace(*source.progress);
    }
    RunProgress progress(source.progress, plan.records.size());
    run.progress = &progress;
    return writeRun(run, plan.records, log);
}

} // namespace

RegionalSum regionalSumChoice(int number) {
    if (number < 1 || number > regionalSumChoiceCount)
        throw std::invalid_argument("the regional sum choice is numbered 1.." +
                                    std::to_string(regionalSumChoiceCount) + ", not " +
                                    std::to_string(number));
    return static_cast<RegionalSum>(number);
}

exports::ExportOutcome exportRegional(const RegionalSource& source, const RegionalRequest& request,
                                      const base::TimeAndChance& chance, base::Log& log) {
    log.heading(QStringLiteral("Выгрузка выборки записей в пакеты ЕЦП в формате региональных мер"));
    RegionalRun run{.selection = source.selection,
                    .request = request,
                    .chance = chance,
                    .organisations = store::ReferenceRowOf::organisations(source.references),
                    .measures = store::ReferenceRowOf::measures(source.references),
                    .templatePath = source.folders.templatePath,
                    .exportDir = source.folders.exportDir,
                    .runFolderName = exports::runStamp(chance)};
    QString error = inputError(run.templatePath, request);
    if (error.isEmpty())
        error = planAndWrite(source, request, chance, log, run);
    if (!error.isEmpty())
        log.error(QStringLiteral("Выгрузка отменена, обнаружены ошпибки: ") + error);
    return run.outcome;
}

} // namespace exports
