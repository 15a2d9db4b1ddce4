#include "check/RecordCheck.h"

#include "base/Prefetch.h"
#include "base/SideThread.h"
#include "check/Snils.h"
#include "store/ValueHelpers.h"

#include <QSet>

#include <cstring>
#include <optional>

namespace check {

namespace {

// Columns that hold what the import brought, as opposed to the record number and the columns
// the enrichment completes. Two records equal in all of them are the same record twice.
constexpr int firstImportedColumn = Col_Poluchatel_SNILS;
constexpr int lastImportedRunColumn = Col_ONMSZ_EGISSO_KodONMSZ;
constexpr int lastImportedColumn = Col_Mera_EGISSO_IdentifikatorLMSZ;

// The genders of the ЕГИССО file; the СФР extract has none and writes a hyphen.
bool isKnownGender(QByteArrayView text) {
    return text == "Male" || text == "Female" || text == "-";
}

// A quick hash of a run of text, eight bytes at a time. The repeat table compares the texts
// whenever hashes agree, so it needs spread, not strength.
quint64 quickHash(QByteArrayView text, quint64 seed) {
    constexpr quint64 factor = 0x9E3779B97F4A7C15ULL;
    quint64 hash = seed ^ (static_cast<quint64>(text.size()) * factor);
    const auto mix = [&hash](quint64 word) {
        hash = (hash ^ word) * factor;
        hash ^= hash >> 29;
    };
    const char* at = text.data();
    const char* end = at + text.size();
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        mix(word);
    }
    if (at != end) {
        quint64 tail = 0;
        std::memcpy(&tail, at, static_cast<size_t>(end - at));
        mix(tail);
    }
    hash ^= hash >> 32;
    return hash * factor;
}

// Finds, for each record offered in order, the first earlier record with the same imported
// fields. An open-addressing table of row numbers with a part of their hash, about 12 bytes a
// record: the texts stay in the rows and are compared only when the hashes agree.
class RepeatFinder {
public:
    explicit RepeatFinder(const RecordTable& records)
        : records_(records), slots_(static_cast<size_t>(records.rowCount()) * 3 / 2 + 16) {
        for (int row = 0; row < 2 * lookAhead && row < records.rowCount(); ++row)
            prefetch(records.row(row).ownCells().blockAddress());
        for (int row = 0; row < lookAhead && row < records.rowCount(); ++row)
            prepare(row);
    }

    // The earlier row equal to `row`, or -1. Rows are offered in order, from the first; the
    // records' text a few rows ahead is asked for too, as every check reads it.
    int earlierOf(int row) {
        const quint64 hash = hashes_[row % lookAhead];
        if (row + 2 * lookAhead < records_.rowCount())
            prefetch(records_.row(row + 2 * lookAhead).ownCells().blockAddress());
        if (row + lookAhead < records_.rowCount())
            prepare(row + lookAhead);
        const auto check = static_cast<quint32>(hash >> 32);
        for (size_t at = firstSlot(hash);; at = at + 1 == slots_.size() ? 0 : at + 1) {
            Slot& slot = slots_[at];
            if (slot.row == noRow) {
                slot = {row, check};
                return -1;
            }
            if (slot.check == check && sameImportedFields(records_.row(slot.row), records_.row(row)))
                return slot.row;
        }
    }

private:
    static bool sameImportedFields(const RecordRow& a, const RecordRow& b) {
        for (int column = firstImportedColumn; column <= lastImportedRunColumn; ++column) {
            if (a.utf8(column) != b.utf8(column))
                return false;
        }
        return a.utf8(lastImportedColumn) == b.utf8(lastImportedColumn);
    }

    size_t firstSlot(quint64 hash) const { return static_cast<size_t>(hash % slots_.size()); }

    // The slots and the records of a million rows lie far beyond the processor's caches, and
    // waiting for each one doubles the time of the check: the hash of a row a few rows ahead
    // is worked out early and its slot asked for, so that it has arrived when the row's turn
    // comes.
    void prepare(int row) {
        const RecordRow& record = records_.row(row);
        const quint64 hash = quickHash(record.ownCells().utf8Run(firstImportedColumn, lastImportedRunColumn),
                                       quickHash(record.utf8(lastImportedColumn), 0));
        hashes_[row % lookAhead] = hash;
        prefetch(&slots_[firstSlot(hash)]);
    }

    static constexpr int lookAhead = 8;
    static constexpr int noRow = -1;
    struct Slot {
        int row = noRow;
        quint32 check = 0;
    };
    const RecordTable& records_;
    std::vector<Slot> slots_;
    std::array<quint64, lookAhead> hashes_{};
};

// The names of one reference column: a record names its organisation or measure by them once
// the enrichment has completed it, and the package takes only records whose names are there.
class ReferenceNames {
public:
    ReferenceNames(const ReferenceTable& reference, int nameColumn) {
        for (int row = 0; row < reference.rowCount(); ++row)
            names_.insert(reference.row(row).utf8(nameColumn));
    }

    bool contains(QByteArrayView name) {
        // Completed records read the name from the reference row itself, so where the text lies
        // tells a name already found without hashing it.
        const auto place = reinterpret_cast<quintptr>(name.data()) >> 3;
        QByteArrayView& found = found_[place % found_.size()];
        if (name.data() == found.data() && name.size() == found.size())
            return true;
        if (!names_.contains(name))
            return false;
        found = name;
        return true;
    }

private:
    QSet<QByteArrayView> names_;
    std::array<QByteArrayView, 256> found_{};
};

// The checks of one record, adding to the outcome.
class RecordChecker {
public:
    RecordChecker(const RecordTable& records, const References& references, QDate today)
        : records_(records), today_(today), organisations_(references.organisations, sprOrg_Name),
          measures_(references.measures, sprMera_Name) {}

    void check(int row) {
        row_ = row;
        record_ = &records_.row(row);
        checkPeople();
        checkDates();
        checkSums();
        checkReferences();
    }
    // By row, then in the order of the checks.
    std::vector<Problem> takeProblems() { return std::move(problems_); }

private:
    void add(int column, ProblemKind kind) { problems_.push_back({row_, column, kind, -1}); }
    // The imported columns are always the record's own: read without asking for references.
    QByteArrayView own(int column) const { return record_->ownCells().utf8(column); }
    bool filled(int column) const { return !own(column).isEmpty(); }

    void requireFilled(std::initializer_list<int> columns) {
        for (const int column : columns) {
            if (!filled(column))
                add(column, ProblemKind::Missing);
        }
    }

    void checkSnils(int column) {
        switch (check::checkSnils(own(column))) {
        case SnilsVerdict::Valid:
            return;
        case SnilsVerdict::WrongForm:
            return add(column, ProblemKind::SnilsForm);
        case SnilsVerdict::WrongControlNumber:
            return add(column, ProblemKind::SnilsControlNumber);
        }
    }

    void checkGender(int column) {
        if (filled(column) && !isKnownGender(own(column)))
            add(column, ProblemKind::UnknownGender);
    }

    // The recipient always; the person the measure was granted for when any of that person's
    // fields is filled (the СФР extract writes a hyphen for every gender, which names no one).
    void checkPeople() {
        requireFilled(
            {Col_Poluchatel_Family, Col_Poluchatel_Name, Col_Poluchatel_BirthDate, Col_Poluchatel_Pol});
        checkSnils(Col_Poluchatel_SNILS);
        checkGender(Col_Poluchatel_Pol);
        const bool groundsPerson = filled(Col_LicoOsnovanie_SNILS) || filled(Col_LicoOsnovanie_Family) ||
                                   filled(Col_LicoOsnovanie_Name) || filled(Col_LicoOsnovanie_SurName) ||
                                   filled(Col_LicoOsnovanie_BirthDate);
        if (groundsPerson)
            checkSnils(Col_LicoOsnovanie_SNILS);
        checkGender(Col_LicoOsnovanie_Pol);
    }

    // A filled date cell that is no date is a problem of its own; the rules between dates
    // apply to the dates that are there.
    std::optional<QDate> date(int column) {
        if (!filled(column))
            return std::nullopt;
        const std::optional<QDate> value = values::readRegionalDate(own(column), today_);
        if (!value)
            add(column, ProblemKind::NotADate);
        return value;
    }

    void checkBirth(int column, std::optional<QDate> birth, std::optional<QDate> decision) {
        if (!birth)
            return;
        if (*birth > today_)
            add(column, ProblemKind::BirthInFuture);
        if (decision && *birth >= *decision)
            add(column, ProblemKind::BirthNotBeforeDecision);
    }

    void checkDates() {
        requireFilled({Col_Mera_DataResheniyaONaznachenii, Col_Mera_DataNachalaDeystviya});
        const std::optional<QDate> birth = date(Col_Poluchatel_BirthDate);
        const std::optional<QDate> groundsBirth = date(Col_LicoOsnovanie_BirthDate);
        const std::optional<QDate> decision = date(Col_Mera_DataResheniyaONaznachenii);
        const std::optional<QDate> start = date(Col_Mera_DataNachalaDeystviya);
        const std::optional<QDate> end = date(Col_Mera_DataOkonchaniyaDeistviya);
        checkBirth(Col_Poluchatel_BirthDate, birth, decision);
        checkBirth(Col_LicoOsnovanie_BirthDate, groundsBirth, decision);
        if (decision && *decision > today_)
            add(Col_Mera_DataResheniyaONaznachenii, ProblemKind::DecisionInFuture);
        if (start && end && *start > *end)
            add(Col_Mera_DataNachalaDeystviya, ProblemKind::PeriodReversed);
    }

    void checkAmount(int column) {
        if (!filled(column))
            return;
        const std::optional<values::Decimal> amount = values::readDecimal(own(column));
        if (!amount)
            add(column, ProblemKind::NotANumber);
        else if (amount->units < 0)
            add(column, ProblemKind::Negative);
        else if (amount->scale > 2)
            add(column, ProblemKind::TooManyDecimals);
    }

    void checkSums() {
        requireFilled({Col_Mera_Summa});
        checkAmount(Col_Mera_Summa);
        checkAmount(Col_Mera_SummaEcvivalent);
    }

    // Named by what the operator can mend: the code and the identifier of the imported file.
    void checkReferences() {
        if (!organisations_.contains(record_->utf8(Col_ONMSZ_sprOrg_name)))
            add(Col_ONMSZ_EGISSO_KodONMSZ, ProblemKind::OrganisationNotFound);
        if (!measures_.contains(record_->utf8(Col_Mera_sprMera_Name)))
            add(Col_Mera_EGISSO_IdentifikatorLMSZ, ProblemKind::MeasureNotFound);
    }

    const RecordTable& records_;
    QDate today_;
    std::vector<Problem> problems_;
    ReferenceNames organisations_;
    ReferenceNames measures_;
    int row_ = 0;
    const RecordRow* record_ = nullptr;
};

// The problems of the records from `first` to before `last`, by row.
std::vector<Problem> recordProblems(const RecordTable& records, const References& references, QDate today,
                                    int first, int last) {
    RecordChecker checker(records, references, today);
    for (int row = first; row < last; ++row)
        checker.check(row);
    return checker.takeProblems();
}

std::vector<Problem> findRepeats(const RecordTable& records) {
    std::vector<Problem> repeats;
    RepeatFinder finder(records);
    for (int row = 0; row < records.rowCount(); ++row) {
        if (const int earlier = finder.earlierOf(row); earlier >= 0)
            repeats.push_back({row, -1, ProblemKind::Repeat, earlier});
    }
    return repeats;
}

// The problems of both walks by row, a record's repeat after its other problems, counted.
CheckOutcome joinedOutcome(const std::vector<Problem>& recordProblems, const std::vector<Problem>& repeats) {
    CheckOutcome outcome;
    outcome.problems.reserve(recordProblems.size() + repeats.size());
    const auto take = [&outcome](const Problem& problem) {
        if (outcome.problems.empty() || outcome.problems.back().row != problem.row)
            ++outcome.recordsWithProblem;
        outcome.problems.push_back(problem);
        ++outcome.counts[static_cast<int>(problem.kind)];
    };
    auto repeat = repeats.cbegin();
    for (const Problem& problem : recordProblems) {
        for (; repeat != repeats.cend() && repeat->row < problem.row; ++repeat)
            take(*repeat);
        take(problem);
    }
    for (; repeat != repeats.cend(); ++repeat)
        take(*repeat);
    return outcome;
}

} // namespace

QString problemText(ProblemKind kind) {
    switch (kind) {
    case ProblemKind::SnilsForm:
        return QStringLiteral("СНИЛС не из 11 цифр");
    case ProblemKind::SnilsControlNumber:
        return QStringLiteral("неверное контрольное число СНИЛС");
    case ProblemKind::NotADate:
        return QStringLiteral("не дата");
    case ProblemKind::BirthInFuture:
        return QStringLiteral("дата рождения в будущем");
    case ProblemKind::BirthNotBeforeDecision:
        return QStringLiteral("дата рождения не раньше даты решения");
    case ProblemKind::DecisionInFuture:
        return QStringLiteral("дата решения в будущем");
    case ProblemKind::PeriodReversed:
        return QStringLiteral("начало периода позже его окончания");
    case ProblemKind::Missing:
        return QStringLiteral("не заполнено обязательное поле");
    case ProblemKind::UnknownGender:
        return QStringLiteral("пол не Male и не Female");
    case ProblemKind::NotANumber:
        return QStringLiteral("не число");
    case ProblemKind::Negative:
        return QStringLiteral("отрицательное число");
    case ProblemKind::TooManyDecimals:
        return QStringLiteral("больше двух знаков после запятой");
    case ProblemKind::OrganisationNotFound:
        return QStringLiteral("организация не найдена в справочнике");
    case ProblemKind::MeasureNotFound:
        return QStringLiteral("мера не найдена в справочнике");
    case ProblemKind::Repeat:
        return QStringLiteral("повтор записи");
    }
    return QString();
}

CheckOutcome checkRecords(const RecordTable& records, const References& references, QDate today) {
    // The repeats are found in one table of all records filled in order; every other check looks
    // at one record alone. Two walks run side by side on two cores: the repeats and the last
    // third of the records on one, which then takes about as long as the other two thirds.
    const int count = records.rowCount();
    const int split = count - count / 3;
    std::vector<Problem> repeats;
    std::vector<Problem> lastThird;
    SideThread side([&] {
        repeats = findRepeats(records);
        lastThird = recordProblems(records, references, today, split, count);
    });
    std::vector<Problem> problems = recordProblems(records, references, today, 0, split);
    side.join();
    problems.insert(problems.end(), lastThird.cbegin(), lastThird.cend());
    return joinedOutcome(problems, repeats);
}

QString describe(const Problem& problem, const RecordTable& records) {
    QString text;
    if (problem.column >= 0)
        text = recordCaptions[problem.column].toString() + QStringLiteral(": ");
    text += problemText(problem.kind);
    if (problem.earlierRow >= 0)
        text += QStringLiteral(" № ") + records.cell(problem.earlierRow, Col_NomerZapisi);
    return text;
}

QHash<QString, QString> problemNotes(const CheckOutcome& outcome, const RecordTable& records) {
    QHash<QString, QString> notes;
    for (const Problem& problem : outcome.problems) {
        QString& note = notes[records.cell(problem.row, Col_NomerZapisi)];
        if (!note.isEmpty())
            note += u'\n';
        note += describe(problem, records);
    }
    return notes;
}

} // namespace check
