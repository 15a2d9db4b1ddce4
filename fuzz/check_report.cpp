// The record check and its report: records made of any bytes (a line per record, ';' between its
// cells), some completed from a small reference, checked, and the report written and read back.
// The first byte chooses whether the records count as completed and which are linked to the
// reference rows.

#include "check/CheckReport.h"
#include "check/RecordCheck.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace {

const QDate today(2026, 12, 15);

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

store::References smallReferences() {
    store::References references;
    references.organisations.appendRow({QStringLiteral("КЦСО"), QStringLiteral("4523"),
                                        QStringLiteral("2900101"), QStringLiteral("2901012345"),
                                        QStringLiteral("29010100"), QStringLiteral("1022900000001"),
                                        QStringLiteral("11701000\u0007"), QStringLiteral("29")});
    QStringList measure(sprMeraColCount);
    measure[sprMera_Name] = QStringLiteral("Мера 1");
    measure[sprMera_ECP_KodLMSZ] = QStringLiteral("0102");
    references.measures.appendRow(measure);
    return references;
}

// Every line of the input a record, its cells split at ';'; the rest of its cells empty.
store::RecordTable recordsOf(QByteArrayView input, quint8 choice, const store::References& references) {
    store::RecordTable records;
    for (const QByteArray& line : input.toByteArray().split('\n')) {
        QStringList cells;
        for (const QByteArray& cell : line.split(';').mid(0, storageDataColCount))
            cells.append(QString::fromUtf8(cell));
        cells.resize(storageDataColCount);
        records.appendRow(cells);
        const int row = records.rowCount() - 1;
        if ((choice >> (1 + row % 4)) & 1) {
            records.row(row).linkOrganisation(references.organisations.row(0));
            records.row(row).linkMeasure(references.measures.row(0));
        }
    }
    return records;
}

bool wholeRecordKind(check::ProblemKind kind) {
    return kind == check::ProblemKind::Repeat || kind == check::ProblemKind::SnilsOfOtherPerson;
}

// The problems in range, by row, a record's problems as a whole after its others, and each row's
// problems given alike by the row.
void requireSoundProblems(const check::CheckOutcome& outcome, const store::RecordTable& records) {
    std::vector<check::Problem> byRow;
    int lastRow = 0;
    bool lastWhole = false;
    for (const check::Problem& problem : outcome.problems) {
        require(problem.row >= 0 && problem.row < records.rowCount());
        require(static_cast<int>(problem.kind) >= 0 &&
                static_cast<int>(problem.kind) < check::problemKindCount);
        const bool whole = wholeRecordKind(problem.kind);
        require(whole ? problem.column == -1 && problem.earlierRow >= 0 && problem.earlierRow < problem.row
                      : problem.column >= 0 && problem.column < storageDataColCount &&
                            problem.earlierRow == -1);
        require(problem.row > lastRow || (problem.row == lastRow && (whole || !lastWhole)));
        lastRow = problem.row;
        lastWhole = whole;
    }
    for (int row = 0; row < records.rowCount(); ++row) {
        const check::ProblemList::Range ofRow = outcome.problems.ofRow(row);
        byRow.insert(byRow.end(), ofRow.begin(), ofRow.end());
    }
    require(byRow == std::vector<check::Problem>(outcome.problems.begin(), outcome.problems.end()));
    require(byRow.size() == outcome.problems.size());
}

// The counts by level and kind add up to the problems, and the records counted are those with one.
void requireCountsAddUp(const check::CheckOutcome& outcome) {
    std::array<int, check::problemKindCount> errors{};
    std::array<int, check::problemKindCount> warnings{};
    QSet<int> rowsWithError;
    QSet<int> rowsWithWarning;
    for (const check::Problem& problem : outcome.problems) {
        const bool error = check::severityOf(problem) == check::Severity::Error;
        ++(error ? errors : warnings)[static_cast<int>(problem.kind)];
        (error ? rowsWithError : rowsWithWarning).insert(problem.row);
    }
    for (const check::ReferenceProblem& problem : outcome.referenceProblems)
        ++(check::severityOf(problem.kind, problem.column) == check::Severity::Error
               ? errors
               : warnings)[static_cast<int>(problem.kind)];
    require(errors == outcome.errors && warnings == outcome.warnings);
    require(outcome.recordsWithError == rowsWithError.size());
    require(outcome.recordsWithWarning == rowsWithWarning.size());
}

// The fields of the report's lines: ';' between them, '"' around one that holds either or a line
// break, CR LF after each line.
std::vector<QList<QByteArray>> reportLines(const QByteArray& report) {
    std::vector<QList<QByteArray>> lines(1, QList<QByteArray>(1));
    bool quoted = false;
    for (qsizetype at = 0; at < report.size(); ++at) {
        const char c = report[at];
        if (quoted && c == '"' && report.mid(at + 1, 1) == "\"")
            lines.back().back() += report[at++];
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ';')
            lines.back().append(QByteArray());
        else if (!quoted && c == '\r' && report.mid(at + 1, 1) == "\n") {
            ++at;
            lines.emplace_back(1);
        } else {
            lines.back().back() += c;
        }
    }
    require(!quoted && lines.back() == QList<QByteArray>(1));
    lines.pop_back();
    return lines;
}

// A value a spreadsheet would read as a formula stands after an apostrophe.
bool writtenAs(const QByteArray& field, QByteArrayView value) {
    return field == value || field == '\'' + value.toByteArray();
}

// One line after the captions for each problem of a record, in order, naming the record, the
// field, the level and the problem; then one for each problem of the reference.
void requireReportMatches(const QByteArray& report, const check::CheckOutcome& outcome,
                          const store::RecordTable& records) {
    require(report.startsWith("\xEF\xBB\xBF"));
    const std::vector<QList<QByteArray>> lines = reportLines(report.mid(3));
    require(lines.size() == 1 + outcome.problems.size() + outcome.referenceProblems.size());
    size_t line = 1;
    for (const check::Problem& problem : outcome.problems) {
        const QList<QByteArray>& fields = lines[line++];
        require(fields.size() == 8);
        require(writtenAs(fields[0], records.cellUtf8(problem.row, Col_NomerZapisi)));
        require(fields[4] == (problem.column >= 0 ? recordCaptions[problem.column].toUtf8() : QByteArray()));
        require(fields[6] == check::severityText(check::severityOf(problem)).toUtf8());
        require(fields[7].startsWith(check::problemText(problem.kind).toUtf8()));
    }
    for (; line < lines.size(); ++line)
        require(lines[line].size() == 8 && lines[line][0].isEmpty());
}

// A record with a problem has a note; one whose number no other record has, and without a problem,
// has none.
void requireNotes(const std::shared_ptr<const check::CheckOutcome>& outcome,
                  const store::RecordTable& records) {
    const std::shared_ptr<const store::RecordNotes> notes = check::problemNotes(outcome, records);
    QHash<QByteArray, int> recordsOfNumber;
    for (int row = 0; row < records.rowCount(); ++row)
        ++recordsOfNumber[records.cellUtf8(row, Col_NomerZapisi).toByteArray()];
    for (int row = 0; row < records.rowCount(); ++row) {
        const QByteArrayView number = records.cellUtf8(row, Col_NomerZapisi);
        const bool problem = !outcome->problems.ofRow(row).empty();
        const std::optional<store::RecordNote> note = notes->noteOf(number, true);
        require(!problem || note);
        if (recordsOfNumber.value(number.toByteArray()) == 1)
            require(note.has_value() == problem && (!note || !note->text.isEmpty()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 20000)
        return 0;
    const store::References references = smallReferences();
    const store::RecordTable records =
        recordsOf(QByteArrayView(data + 1, static_cast<qsizetype>(size - 1)), data[0], references);
    const auto outcome = std::make_shared<const check::CheckOutcome>(
        check::checkRecords(records, references, today, data[0] & 1));
    requireSoundProblems(*outcome, records);
    requireCountsAddUp(*outcome);
    requireNotes(outcome, records);

    QTemporaryDir folder;
    require(folder.isValid());
    const base::WriteResult written =
        check::writeReport(*outcome, records, references, folder.filePath(QStringLiteral("report.csv")));
    require(written.error.isEmpty());
    QFile report(written.path);
    require(report.open(QIODevice::ReadOnly));
    requireReportMatches(report.readAll(), *outcome, records);
    return 0;
}
