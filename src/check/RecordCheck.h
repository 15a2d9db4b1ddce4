#pragma once

// The check of records before they go out: SNILS, dates, required values, sums, references,
// characters the platform refuses, one SNILS for two people and repeated records. It reads the
// records and changes nothing; it says what is wrong where, and whether it is an error (the
// package would carry wrong data or none) or a warning (a plausible mistake the operator decides
// on).

#include "store/RecordTable.h"
#include "store/RecordTableModel.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <array>
#include <vector>

namespace check {

// What can be wrong with a record, in the order the log lists them: the kinds that are errors
// first, then those that are always warnings.
enum class ProblemKind {
    SnilsForm,
    SnilsControlNumber,
    ForeignCharacters,
    NotADate,
    BirthInFuture,
    BirthNotBeforeDecision,
    DecisionInFuture,
    PeriodReversed,
    Missing,
    MissingInReference,
    NotANumber,
    Negative,
    TooManyDecimals,
    OrganisationNotFound,
    MeasureNotFound,
    SnilsOfOtherPerson,
    Repeat,
    // Always warnings from here on.
    PlaceholderSnils,
    ShortYear,
    BirthBefore1900,
    PeriodBeforeBirth,
    UnknownGender,
    ZeroSum,
    ExponentNotation,
    WrongInn,
    WrongKpp,
    WrongOgrn,
    WrongOktmo,
};
constexpr int problemKindCount = static_cast<int>(ProblemKind::WrongOktmo) + 1;

// The problem in words, as the log, the report and the window's tooltip say it.
QString problemText(ProblemKind kind);

enum class Severity { Error, Warning };

// "ошибка" or "предупреждение", as the report says it.
QString severityText(Severity severity);

struct Problem {
    int row;    // the row of the checked table
    int column; // the record column at fault; -1 for the record as a whole
    ProblemKind kind;
    int earlierRow; // a repeat, or the other person with the same SNILS: that record's row; otherwise -1
};

// A problem is a warning when its kind is one, or when it lies in a cell the package leaves out
// (the genders, the sum equivalent): nothing wrong goes out then. Otherwise it is an error.
Severity severityOf(ProblemKind kind, int column);
inline Severity severityOf(const Problem& problem) {
    return severityOf(problem.kind, problem.column);
}

// A problem of a row of the organisation reference that checked records are completed from.
struct ReferenceProblem {
    int organisation; // the row of the organisation reference
    int column;       // the record column the value completes
    ProblemKind kind;
};

struct CheckOutcome {
    std::array<int, problemKindCount> errors{};      // errors of each kind
    std::array<int, problemKindCount> warnings{};    // warnings of each kind
    std::vector<Problem> problems;                   // by row, then in the order of the checks
    std::vector<ReferenceProblem> referenceProblems; // by organisation, then column
    int recordsWithError = 0;
    int recordsWithWarning = 0; // records with at least one warning, errors or not
};

// Checks every record of the table. `today` bounds the dates that may not lie in the future.
// Records not yet completed from the references (`completed` false) are not looked up in them:
// every one would be "not found", which says nothing.
CheckOutcome checkRecords(const RecordTable& records, const References& references, QDate today,
                          bool completed);

// The problem of one record in words: "Получатель_СНИЛС: неверное контрольное число СНИЛС".
QString describe(const Problem& problem, const RecordTable& records);
// "ИНН не из 10 цифр или с неверным контрольным числом (справочник организаций: КЦСО)".
QString describe(const ReferenceProblem& problem, const References& references);

// What the window shows over a record with a problem: its problems, one per line, and whether
// one of them is an error, by the record's number.
QHash<QString, RecordNote> problemNotes(const CheckOutcome& outcome, const RecordTable& records);

} // namespace check
