/*
 * Turns the outcome of a check into lines of eight fields and hands them to base::writeWholeFile,
 * whose callback does all the formatting. Captions, record problems and organisation problems
 * gather in one buffer, which goes to the device whenever it has grown large enough and once more
 * at the end. Each field passes through appendField, so the guard against formulas covers them
 * all.
 */
#include "check/CheckReport.h"

#include "base/Progress.h"
#include "store/ValueHelpers.h"

#include <QFileDevice>

#include <algorithm>

namespace check {

namespace {

// A threshold, not a limit: it is compared after a whole line, so a block may exceed 1048576 bytes
// by part of a line.
constexpr qsizetype chunkSize = 1 << 20;

// A spreadsheet takes a cell that begins with "=", "+", "@", "-" (other than a plain negative
// number), a tab or a carriage return as a formula. The values come from imported files, so
// such a value gets an apostrophe before it and is shown as the text it is.
bool readAsFormula(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    const char first = text.front();
    if (first == '=' || first == '+' || first == '@' || first == '\t' || first == '\r')
        return true;
    if (first != '-')
        return false;
    const QByteArrayView rest = text.sliced(1);
    // "-12,5" stays a number and a lone "-" stays a hyphen, but "-5+3" counts as a formula because
    // of its '+'.
    return rest.isEmpty() ? false : !std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == ',' || c == '.';
    });
}

// A value a spreadsheet would read as a formula is shown as text.
void appendField(QByteArray& out, QByteArrayView text) {
    if (readAsFormula(text))
        store::appendCsvField(out, '\'' + text.toByteArray(), ';');
    else
        store::appendCsvField(out, text, ';');
}

void appendLine(QByteArray& out, std::initializer_list<QByteArrayView> fields) {
    bool first = true;
    for (const QByteArrayView field : fields) {
        // The separator depends on position, not content, so an empty field still keeps its
        // column.
        if (!first)
            out.append(';');
        appendField(out, field);
        first = false;
    }
    out.append("\r\n");
}

// The texts of the report's fields that name no value, made once for all its lines.
struct ReportTexts {
    ReportTexts() {
        // The arrays are indexed by the enum's numeric value, so the kinds must run from 0 without
        // gaps.
        for (int kind = 0; kind < problemKindCount; ++kind)
            problems[kind] = problemText(static_cast<ProblemKind>(kind)).toUtf8();
        for (int column = 0; column < storageDataColCount; ++column)
            captions[column] = recordCaptions[column].toUtf8();
    }

    std::array<QByteArray, problemKindCount> problems;
    std::array<QByteArray, storageDataColCount> captions;
    const QByteArray error = severityText(Severity::Error).toUtf8();
    const QByteArray warning = severityText(Severity::Warning).toUtf8();
};

void appendProblem(QByteArray& out, const Problem& problem, const store::RecordTable& records,
                   const ReportTexts& texts) {
    const store::RecordRow& record = records.row(problem.row);
    QByteArray what = texts.problems[static_cast<int>(problem.kind)];
    // Rows are table indices, so the number shown is read from the earlier record's own cell.
    // `what` is a copy: adding to it leaves the shared text as it was.
    if (problem.earlierRow >= 0)
        what += " № " + records.cellUtf8(problem.earlierRow, Col_NomerZapisi).toByteArray();
    // A problem of the whole record has column -1, which must not index the captions; its field
    // and value stay empty.
    const bool onField = problem.column >= 0;
    appendLine(out, {record.utf8(Col_NomerZapisi), record.utf8(Col_Poluchatel_SNILS),
                     record.utf8(Col_Poluchatel_Family), record.utf8(Col_Poluchatel_Name),
                     onField ? QByteArrayView(texts.captions[problem.column]) : QByteArrayView(),
                     onField ? record.utf8(problem.column) : QByteArrayView(),
                     severityOf(problem) == Severity::Error ? texts.error : texts.warning, what});
}

void appendReferenceProblem(QByteArray& out, const ReferenceProblem& problem,
                            const store::References& references) {
    const store::TextRow& organisation = references.organisations.row(problem.organisation);
    // The byte arrays made here live until appendLine returns, so the views in the list stay
    // valid.
    appendLine(out, {{},
                     {},
                     {},
                     {},
                     recordCaptions[problem.column].toUtf8(),
                     organisation.utf8(store::organisationCell(problem.column)),
                     severityText(severityOf(problem.kind, problem.column)).toUtf8(),
                     describe(problem, references).toUtf8()});
}

} // namespace

base::WriteResult writeReport(const CheckOutcome& outcome, const store::RecordTable& records,
                              const store::References& references, const QString& wantedPath,
                              const base::Progress* progress) {
    return base::writeWholeFile(wantedPath, base::Naming::Unused, [&](QFileDevice& file) {
        const ReportTexts texts;
        QByteArray buffer("\xEF\xBB\xBF");
        appendLine(buffer, {"Номер записи", "СНИЛС получателя", "Фамилия", "Имя", "Поле", "Значение",
                            "Уровень", "Проблема"});
        const auto checkpoint = [progress] {
            if (progress)
                progress->throwIfCancelled();
        };
        // A report too short to reach the threshold passes no other checkpoint.
        checkpoint();
        for (const Problem& problem : outcome.problems) {
            appendProblem(buffer, problem, records, texts);
            if (buffer.size() >= chunkSize) {
                checkpoint();
                if (!base::writeAll(file, buffer))
                    return false;
                // Unlike clear(), resize(0) keeps the allocated memory for the next block.
                buffer.resize(0);
            }
        }
        for (const ReferenceProblem& problem : outcome.referenceProblems)
            appendReferenceProblem(buffer, problem, references);
        // Writes what is left; with no problems at all, that is the byte-order mark and the
        // captions.
        return base::writeAll(file, buffer);
    });
}

} // namespace check
