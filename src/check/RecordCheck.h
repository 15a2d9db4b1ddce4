#pragma once

// The check of records before they go out: SNILS, dates, required values, sums, references and
// repeated records. It reads the records and changes nothing; it says what is wrong where.

#include "store/RecordTable.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <array>
#include <vector>

namespace check {

// What can be wrong with a record, in the order the log lists them.
enum class ProblemKind {
    SnilsForm,
    SnilsControlNumber,
    NotADate,
    BirthInFuture,
    BirthNotBeforeDecision,
    DecisionInFuture,
    PeriodReversed,
    Missing,
    UnknownGender,
    NotANumber,
    Negative,
    TooManyDecimals,
    OrganisationNotFound,
    MeasureNotFound,
    Repeat,
};
constexpr int problemKindCount = static_cast<int>(ProblemKind::Repeat) + 1;

// The problem in words, as the report and the window's tooltip say it.
QString problemText(ProblemKind kind);

struct Problem {
    int row;    // the row of the checked table
    int column; // the record column at fault; -1 for the record as a whole
    ProblemKind kind;
    int earlierRow; // a repeat: the row it repeats; otherwise -1
};

struct CheckOutcome {
    std::array<int, problemKindCount> counts{}; // problems of each kind
    std::vector<Problem> problems;              // by row, then in the order of the checks
    int recordsWithProblem = 0;
};

// Checks every record of the table. `today` bounds the dates that may not lie in the future.
CheckOutcome checkRecords(const RecordTable& records, const References& references, QDate today);

// The problem of one record in words: "Получатель_СНИЛС: неверное контрольное число СНИЛС".
QString describe(const Problem& problem, const RecordTable& records);

// What the window shows over a record with a problem: its problems, one per line, by the
// record's number.
QHash<QString, QString> problemNotes(const CheckOutcome& outcome, const RecordTable& records);

} // namespace check
