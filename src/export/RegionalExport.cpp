#include "export/RegionalExport.h"

#include "base/Log.h"
#include "base/Progress.h"
#include "base/WholeFile.h"
#include "export/ExportCommon.h"
#include "store/FirstRowOf.h"
#include "store/ValueHelpers.h"
#include "xlsx/XlsxTemplateFiller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtNumeric>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace {

// The template's second worksheet takes the region code in B1 and one row per recipient from row 5.
constexpr int filledSheet = 2;
constexpr int firstRecipientRow = 5;

// A record's place among the workbooks: organisation, measure and recipient each by the first
// selected row that holds it (so in order of first appearance), then the record's own row.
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

// The selection sorted into workbooks and recipient groups, and the number of distinct names.
struct RegionalPlan {
    std::vector<RegionalKey> records;
    exports::SelectionCounts counts;
};

RegionalPlan planWorkbooks(const RecordTable& selection) {
    RegionalPlan plan;
    FirstRowOf organisations(selection, CellText{Col_ONMSZ_sprOrg_name});
    FirstRowOf measures(selection, CellText{Col_Mera_sprMera_Name});
    FirstRowOf recipients(selection, CellText{Col_Poluchatel_SNILS});
    plan.records.reserve(selection.rowCount());
    for (int i = 0; i < selection.rowCount(); ++i) {
        const RegionalKey key{organisations.firstOf(i), measures.firstOf(i), recipients.firstOf(i), i};
        plan.counts.organisations += key.organisation == i;
        plan.counts.measures += key.measure == i;
        plan.counts.recipients += key.recipient == i;
        plan.records.push_back(key);
    }
    std::sort(plan.records.begin(), plan.records.end());
    return plan;
}

// The leading records that `same` finds alike with the first one.
std::span<const RegionalKey> leadingRun(std::span<const RegionalKey> records,
                                        bool (RegionalKey::*same)(const RegionalKey&) const) {
    size_t end = 1;
    while (end < records.size() && (records[end].*same)(records.front()))
        ++end;
    return records.first(end);
}

// A decimal at a finer scale; nothing when it cannot be held.
std::optional<values::Decimal> rescaled(values::Decimal value, int scale) {
    for (; value.scale < scale; ++value.scale) {
        if (qMulOverflow(value.units, qint64(10), &value.units))
            return std::nullopt;
    }
    return value;
}

std::optional<values::Decimal> sumOf(values::Decimal a, values::Decimal b) {
    const int scale = std::max(a.scale, b.scale);
    const std::optional<values::Decimal> left = rescaled(a, scale);
    const std::optional<values::Decimal> right = rescaled(b, scale);
    values::Decimal sum{0, scale};
    if (!left || !right || qAddOverflow(left->units, right->units, &sum.units))
        return std::nullopt;
    return sum;
}

// What one record adds to its group's sum, exactly as written: its sum, its equivalent or
// their product. Nothing for a text that is no number or a value beyond what can be held.
std::optional<values::Decimal> summTerm(const RecordRow& row, RegionalSum sum) {
    const std::optional<values::Decimal> summa = values::readDecimal(row.utf8(Col_Mera_Summa));
    if (sum == RegionalSum::Amount)
        return summa;
    const std::optional<values::Decimal> ecvivalent = values::readDecimal(row.utf8(Col_Mera_SummaEcvivalent));
    if (sum == RegionalSum::Equivalent)
        return ecvivalent;
    values::Decimal product{0, 0};
    if (!summa || !ecvivalent || qMulOverflow(summa->units, ecvivalent->units, &product.units))
        return std::nullopt;
    product.scale = summa->scale + ecvivalent->scale;
    return product;
}

// Whether a cell the chosen sum reads is written but is no number ("1 234,50"), so that the
// record adds nothing to its group's total.
bool holdsNoNumber(const RecordRow& row, int column) {
    const QByteArrayView text = row.utf8(column);
    return !text.isEmpty() && !values::isSumm(text);
}

// The records whose chosen sum is written but is no number, named in the log: the totals
// would otherwise be short without a word.
void reportSummsThatAreNoNumber(const RecordTable& selection, RegionalSum sum, Log& log) {
    const bool readsAmount = sum == RegionalSum::Amount || sum == RegionalSum::Product;
    const bool readsEquivalent = sum == RegionalSum::Equivalent || sum == RegionalSum::Product;
    exports::LeftOut found;
    for (int i = 0; i < selection.rowCount(); ++i) {
        const RecordRow& row = selection.row(i);
        if ((readsAmount && holdsNoNumber(row, Col_Mera_Summa)) ||
            (readsEquivalent && holdsNoNumber(row, Col_Mera_SummaEcvivalent)))
            found.add(row);
    }
    found.report(log, QStringLiteral("Сумма не является числом, в итог группы не вошла: "));
}

// The group's sum as the operator chose it: the total of the sums, of the equivalents or of
// their products. Totalled exactly and rounded to hundredths once, at the end, so that
// neither binary fractions nor rounded factors change it; empty for "nothing", where no
// record has a number to add and where the total cannot be held.
QString groupSumm(const RecordTable& selection, std::span<const RegionalKey> group, RegionalSum sum) {
    if (sum == RegionalSum::Nothing)
        return QString();
    std::optional<values::Decimal> total;
    for (const RegionalKey& key : group) {
        const std::optional<values::Decimal> term = summTerm(selection.row(key.row), sum);
        if (!term)
            continue;
        total = total ? sumOf(*total, *term) : term;
        if (!total)
            return QString();
    }
    if (!total)
        return QString();
    QByteArray text;
    values::appendSumm(text, QByteArray::number(total->units) + "E-" + QByteArray::number(total->scale));
    return QString::fromLatin1(text);
}

// The earliest decision date of the group that lies before today, as the record writes it;
// today (dd.MM.yyyy) when there is none.
QString earliestDecisionDate(const RecordTable& selection, std::span<const RegionalKey> group, QDate today) {
    QDate earliest = today;
    QByteArrayView earliestText;
    for (const RegionalKey& key : group) {
        const QByteArrayView text = selection.cellUtf8(key.row, Col_Mera_DataResheniyaONaznachenii);
        const std::optional<QDate> date = values::readRegionalDate(text, today);
        if (date && *date < earliest) {
            earliest = *date;
            earliestText = text;
        }
    }
    if (!earliestText.isNull())
        return QString::fromUtf8(earliestText);
    QByteArray todayText;
    values::appendRegionalDate(todayText, today);
    return QString::fromLatin1(todayText);
}

// What one run needs to write its workbooks.
struct RegionalRun {
    const RecordTable& selection;
    const RegionalRequest& request;
    const TimeAndChance& chance;
    QString templatePath;
    QString runDir; // the run folder, ending with the separator
    QString error{};
    QSet<QString> failedFolders{};
    bool workbookFailed = false;
    // What this run made, so that a cancelled run can take it back.
    QStringList madeFolders{}; // in the order they were made
    QStringList writtenFiles{};
};

// Makes a folder with its missing parents and notes those it made.
QString makeRunFolder(RegionalRun& run, const QString& path) {
    QStringList missing;
    for (QDir dir(path); !dir.exists() && !dir.isRoot() && !missing.contains(dir.absolutePath());
         dir.setPath(QFileInfo(dir.absolutePath()).path()))
        missing.prepend(dir.absolutePath());
    const QString error = files::makeFolder(path);
    if (error.isEmpty())
        run.madeFolders.append(missing);
    return error;
}

// Removes the workbooks this run wrote and the folders it made. A folder that holds something
// else by now (another export of the same second) stays.
void takeBackRun(const RegionalRun& run) {
    for (const QString& file : run.writtenFiles)
        QFile::remove(file);
    for (auto folder = run.madeFolders.crbegin(); folder != run.madeFolders.crend(); ++folder)
        QDir().rmdir(*folder);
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
    return values::folderName(name.sliced(begin, end - begin));
}

QString reshNumber(const TimeAndChance& chance) {
    QByteArray number;
    values::appendReshNumber(number, chance.randomBelow);
    return QString::fromLatin1(number);
}

// The cells of a workbook: the region code, then a row per recipient in order of first appearance.
QList<xlsx::CellValue> workbookCells(RegionalRun& run, std::span<const RegionalKey> workbook) {
    const RecordTable& selection = run.selection;
    const QDate today = run.chance.today();
    QList<xlsx::CellValue> cells{{1, 2, run.request.regionCode}};
    int row = firstRecipientRow;
    for (std::span<const RegionalKey> rest = workbook; !rest.empty(); ++row) {
        const std::span<const RegionalKey> group = leadingRun(rest, &RegionalKey::sameRecipient);
        rest = rest.subspan(group.size());
        const QString first = reshNumber(run.chance);
        const QString second = reshNumber(run.chance);
        cells.append({{row, 1, first},
                      {row, 2, second},
                      {row, 3, selection.cell(group.front().row, Col_Poluchatel_SNILS)},
                      {row, 4, QString::number(group.size())},
                      {row, 5, earliestDecisionDate(selection, group, today)},
                      {row, 6, groupSumm(selection, group, run.request.sum)}});
    }
    return cells;
}

// Writes the workbook of one organisation and measure into the organisation's folder. A
// folder that cannot be made is added to the run's error once, and the workbooks of other
// folders are still written. After a workbook that cannot be written no other is tried: the
// cause (a full disk, a lost drive) is most often the same for all of them.
void writeWorkbook(RegionalRun& run, std::span<const RegionalKey> workbook) {
    if (run.workbookFailed)
        return;
    const RecordRow& first = run.selection.row(workbook.front().row);
    const QString organisation = cleanName(first.utf8(Col_ONMSZ_sprOrg_name));
    const QString onmszMeraDir =
        organisation.isEmpty() ? run.runDir : run.runDir + organisation + QDir::separator();
    if (run.failedFolders.contains(onmszMeraDir))
        return;
    const QString folderError = makeRunFolder(run, onmszMeraDir);
    if (!folderError.isEmpty()) {
        run.failedFolders.insert(onmszMeraDir);
        run.error += QStringLiteral(" Невозможно создать папку для выгрузки «%1»: %2")
                         .arg(QDir::toNativeSeparators(onmszMeraDir), folderError);
        return;
    }
    // Two measures whose names clean to the same text get "_2", "_3", ...: they never share a file.
    const QString exportfileLink = onmszMeraDir + cleanName(first.utf8(Col_Mera_sprMera_Name)) +
                                   QStringLiteral("_fact-") + QString::number(workbook.size()) +
                                   QStringLiteral(".xlsx");
    try {
        run.writtenFiles.append(xlsx::writeFilledCopy(run.templatePath, exportfileLink, filledSheet,
                                                      workbookCells(run, workbook)));
    } catch (const xlsx::WorkbookError& failure) {
        run.error += u' ' + QString::fromUtf8(failure.what()); // the message names the file
        run.workbookFailed = true;
    }
}

// Writes one workbook after another. A cancel request, looked at before each workbook, takes
// back what the run wrote and throws OperationCancelled.
void writeWorkbooks(RegionalRun& run, const RegionalPlan& plan, Progress* progress) {
    std::optional<ProgressScope> progressScope;
    if (progress) {
        progress->start(static_cast<int>(plan.records.size()));
        progressScope.emplace(*progress);
    }
    for (std::span<const RegionalKey> rest(plan.records); !rest.empty();) {
        const std::span<const RegionalKey> workbook = leadingRun(rest, &RegionalKey::sameWorkbook);
        if (progress) {
            const auto done = plan.records.size() - rest.size();
            if (progress->cancelRequested()) {
                takeBackRun(run);
                throw OperationCancelled();
            }
            progress->stepWith(static_cast<int>(done), [&] {
                return QStringLiteral("Запись книг: %1 из %2 записей").arg(done).arg(plan.records.size());
            });
        }
        rest = rest.subspan(workbook.size());
        writeWorkbook(run, workbook);
    }
}

// The checks of the template and the region code; each failing one replaces the error of the
// one before.
void checkInputs(RegionalRun& run) {
    if (!QFileInfo::exists(run.templatePath))
        run.error = QStringLiteral(" Не найден шаблон оформления региональных мер.");
    const QString& regionCode = run.request.regionCode;
    if (regionCode.isEmpty() || !values::isInteger(regionCode.toUtf8()))
        run.error = QStringLiteral(" Не указан код региона");
}

} // namespace

void regional::exportRegional(const RecordTable& selection, const RegionalRequest& request,
                              const RegionalFolders& folders, const TimeAndChance& chance, Log& log,
                              const std::function<void()>& clearSelection, Progress* progress) {
    log.heading(QStringLiteral("Выгрузка выборки записей в пакеты ЕЦП в формате региональных мер"));
    RegionalRun run{.selection = selection,
                    .request = request,
                    .chance = chance,
                    .templatePath = folders.templatePath,
                    .runDir = folders.exportDir + exports::runStamp(chance) + QDir::separator()};
    checkInputs(run);

    if (run.error.isEmpty()) {
        const RegionalPlan plan = planWorkbooks(selection);
        run.error = exports::reviewSelection(plan.counts, exports::hasRepeatedRecordNumbers(selection), log);
        if (!run.error.isEmpty()) {
            clearSelection();
        } else if (selection.isEmpty()) {
            run.error = exports::emptySelectionError();
        } else {
            reportSummsThatAreNoNumber(selection, request.sum, log);
            writeWorkbooks(run, plan, progress);
        }
    }

    // What was written is named even when a later workbook failed.
    if (!run.writtenFiles.isEmpty()) {
        log.line(QStringLiteral("Папка выгрузки: ") + run.runDir);
        for (const QString& workbook : run.writtenFiles)
            log.line(QStringLiteral("Файл выгрузки: ") + workbook);
    }
    if (!run.error.isEmpty())
        log.error(QStringLiteral("Выгрузка отменена, обнаружены ошпибки: ") + run.error);
}
