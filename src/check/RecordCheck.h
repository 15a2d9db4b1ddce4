#pragma once

// The check of records before they go out: SNILS, dates, required values, sums, references,
// characters the platform refuses, one SNILS for two people and repeated records. It reads the
// records and changes nothing; it says what is wrong where, and whether it is an error (the
// package would carry wrong data or none) or a warning (a plausible mistake the operator decides
// on).

#include "store/RecordTable.h"
#include "store/RecordTableModel.h"

#include <QDate>
#include <QString>

#include <array>
#include <iterator>
#include <memory>
#include <vector>

namespace base {
class Progress;
} // namespace base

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

    bool operator==(const Problem&) const = default;
};

// The problems of the checked records, by row, then in the order of the checks, a record's
// problems as a whole after its other problems. A million records with a dozen problems each
// are held in some tens of megabytes: a problem of one cell is its kind and column, two bytes,
// and a row only says where its problems begin. They are read back as Problems.
class ProblemList {
public:
    class const_iterator;
    struct Range;

    // For problems from `firstRow` on.
    explicit ProblemList(int firstRow = 0) : firstRow_(firstRow) {}

    // Adds a problem after those of its row and the rows before it.
    void push_back(const Problem& problem);
    // Takes over the problems of `later`, all of rows after these, which begins at a row after
    // the last of these.
    void append(ProblemList&& later);

    size_t size() const { return cells_.size() + wholeRecord_.size(); }
    bool empty() const { return size() == 0; }
    const_iterator begin() const;
    const_iterator end() const;
    const_iterator cbegin() const;
    const_iterator cend() const;
    // The problems of one row.
    Range ofRow(int row) const;

private:
    struct CellProblem {
        quint8 kind;
        quint8 column;
    };
    // The first cell problem of each row from firstRow_ on; rows after the last are past it.
    size_t rowStart(int row) const;
    // The row of a cell problem, searched for from `row` on.
    int rowOfCell(size_t cell, int row) const;

    int firstRow_;
    std::vector<CellProblem> cells_;
    std::vector<quint32> rowStarts_;
    std::vector<Problem> wholeRecord_; // repeats and one SNILS for two people, by row: they name a row
};

class ProblemList::const_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Problem;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Problem;

    const_iterator() = default;
    const_iterator(const ProblemList* list, size_t cell, size_t wholeRecord, int row)
        : list_(list), cell_(cell), wholeRecord_(wholeRecord), cellRow_(list->rowOfCell(cell, row)) {}

    Problem operator*() const;
    const_iterator& operator++();
    const_iterator operator++(int) {
        const_iterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const const_iterator& other) const {
        return cell_ == other.cell_ && wholeRecord_ == other.wholeRecord_;
    }

private:
    // Whether the next problem is a cell's: the whole-record problems of a row come after its
    // cells'.
    bool atCell() const;

    const ProblemList* list_ = nullptr;
    size_t cell_ = 0;
    size_t wholeRecord_ = 0;
    int cellRow_ = 0;
};

inline ProblemList::const_iterator ProblemList::cbegin() const {
    return begin();
}

inline ProblemList::const_iterator ProblemList::cend() const {
    return end();
}

struct ProblemList::Range {
    const_iterator first;
    const_iterator last;
    const_iterator begin() const { return first; }
    const_iterator end() const { return last; }
    bool empty() const { return first == last; }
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
    std::array<int, problemKindCount> errors{};   // errors of each kind
    std::array<int, problemKindCount> warnings{}; // warnings of each kind
    ProblemList problems;
    std::vector<ReferenceProblem> referenceProblems; // by organisation, then column
    int recordsWithError = 0;
    int recordsWithWarning = 0; // records with at least one warning, errors or not
};

// Checks every record of the table. `today` bounds the dates that may not lie in the future.
// Records not yet completed from the references (`completed` false) are not looked up in them:
// every one would be "not found", which says nothing. Throws OperationCancelled within moments
// of a cancel request of `progress`, when one is given.
CheckOutcome checkRecords(const store::RecordTable& records, const store::References& references, QDate today,
                          bool completed, const base::Progress* progress = nullptr);

// The problem of one record in words: "Получатель_СНИЛС: неверное контрольное число СНИЛС".
QString describe(const Problem& problem, const store::RecordTable& records);
// "ИНН не из 10 цифр или с неверным контрольным числом (справочник организаций: КЦСО)".
QString describe(const ReferenceProblem& problem, const store::References& references);

// What the window shows over a record with a problem: its problems, one per line, and whether
// one of them is an error, by the record's number. The texts are made when a grid asks for
// them; the notes hold the outcome and a snapshot of the records, which shares their rows.
std::shared_ptr<const store::RecordNotes> problemNotes(std::shared_ptr<const CheckOutcome> outcome,
                                                       const store::RecordTable& records);

} // namespace check
