#include "check/RecordCheck.h"

#include "base/Progress.h"
#include "base/SideThread.h"
#include "check/Requisites.h"
#include "check/Snils.h"
#include "store/FirstRowOf.h"
#include "store/Recipient.h"
#include "store/RecordIdentity.h"
#include "store/ReferenceRowOf.h"
#include "store/ValueHelpers.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <span>

namespace check {

namespace {

// Whether a text says nothing: empty or blanks only. Most texts begin and end with what they say.
bool isBlank(QByteArrayView text) {
    return text.isEmpty() || (text.front() <= ' ' && text.trimmed().isEmpty());
}

// The genders of the ЕГИССО file; the СФР extract has none and writes a hyphen.
bool isKnownGender(QByteArrayView text) {
    return text == "Male" || text == "Female" || text == "-";
}

// Whether the text may hold a character the platform refuses: a byte of a control character, or
// the first byte of a C1 control or of U+FFFD to U+FFFF. Every cell of a million records passes
// here, so the bytes are looked at without a branch each.
bool mayHoldForeignCharacter(QByteArrayView text) {
    unsigned char suspect = 0; // a byte, not a bool, so that the compiler takes many bytes at once
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        suspect |= (byte < 0x20) | (byte == 0x7F) | (byte == 0xC2) | (byte == 0xEF);
    }
    return suspect != 0;
}

// Control characters (C0, DEL, C1) and the replacement and non-characters U+FFFD to U+FFFF: the
// platform takes none of them, and none shows on screen.
bool holdsForeignCharacter(QByteArrayView text) {
    if (!mayHoldForeignCharacter(text))
        return false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const auto next = [&](qsizetype ahead) {
            return at + ahead < text.size() ? static_cast<unsigned char>(text[at + ahead]) : 0;
        };
        if (byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) ||
            (byte == 0xEF && next(1) == 0xBF && next(2) >= 0xBD))
            return true;
    }
    return false;
}

// Whether a text that reads as a date wrote its year with one or two digits ("15.01.24"): the
// century is then a guess.
bool writtenWithShortYear(QByteArrayView text) {
    if (text.size() == 10 && text[2] == '.' && text[5] == '.')
        return false; // dd.MM.yyyy, the form the tables keep
    text = text.trimmed();
    if (text.endsWith('.'))
        text.chop(1);
    text = text.trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && text[text.size() - 1 - digits] >= '0' &&
           text[text.size() - 1 - digits] <= '9')
        ++digits;
    return digits <= 2 && std::count(text.begin(), text.end(), '.') == 2;
}

// The rows of one reference that records are completed from; which of them the checked records
// use; which hold a foreign character.
class ReferenceRows {
public:
    ReferenceRows(store::ReferenceRowOf rows, const store::ReferenceTable& reference)
        : rows_(std::move(rows)), used_(static_cast<size_t>(reference.rowCount())),
          foreign_(static_cast<size_t>(reference.rowCount())) {
        for (int row = 0; row < reference.rowCount(); ++row) {
            for (int column = 0; column < reference.width(); ++column)
                foreign_[row] = foreign_[row] || holdsForeignCharacter(reference.row(row).utf8(column));
        }
    }

    // The row the record was completed from, or -1.
    int rowOf(const store::RecordRow& record) {
        const int row = rows_.rowOf(record);
        if (row >= 0)
            used_[row] = true;
        return row;
    }

    bool rowHoldsForeignCharacter(int row) const { return foreign_[row]; }
    const std::vector<bool>& used() const { return used_; }

private:
    store::ReferenceRowOf rows_;
    std::vector<bool> used_;
    std::vector<bool> foreign_;
};

// The values of the reference rows the package cannot go without.
constexpr int neededOrganisationValues[] = {Col_ONMSZ_sprOrg_ECP_CodeRUV};
constexpr int neededMeasureValues[] = {
    Col_Mera_sprMera_ECP_KodLMSZ, Col_Mera_sprMera_ECP_Resh_SvedONaz_IDMeri,
    Col_Mera_sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya};

// The checks of one record, adding to the outcome.
class RecordChecker {
public:
    RecordChecker(const store::RecordTable& records, const store::References& references, QDate today,
                  bool completed)
        : records_(records), todayDate_(today),
          today_(today.year() * 10000 + today.month() * 100 + today.day()), completed_(completed),
          organisations_(store::ReferenceRowOf::organisations(references), references.organisations),
          measures_(store::ReferenceRowOf::measures(references), references.measures) {}

    void check(int row) {
        row_ = row;
        record_ = &records_.row(row);
        checkCharacters();
        checkPeople();
        checkDates();
        checkSums();
        if (completed_)
            checkReferences();
    }
    // The rows checked next begin at `firstRow`.
    void startAt(int firstRow) { problems_ = ProblemList(firstRow); }
    // The problems found since startAt, by row, then in the order of the checks.
    ProblemList takeProblems() { return std::move(problems_); }
    const std::vector<bool>& usedOrganisations() const { return organisations_.used(); }

private:
    void add(int column, ProblemKind kind) { problems_.push_back({row_, column, kind, -1}); }
    // The imported columns are always the record's own: read without asking for references.
    QByteArrayView own(int column) const { return record_->ownCells().utf8(column); }
    // A cell of blanks only says nothing.
    bool filled(int column) const { return !isBlank(own(column)); }

    void requireFilled(std::initializer_list<int> columns) {
        for (const int column : columns) {
            if (!filled(column))
                add(column, ProblemKind::Missing);
        }
    }

    // The record's own cells at once; the cells one by one only when they may hold one.
    void checkCharacters() {
        if (!mayHoldForeignCharacter(record_->ownCells().utf8Run(0, storageDataColCount - 1)))
            return;
        for (int column = 0; column < storageDataColCount; ++column) {
            if (holdsForeignCharacter(own(column)))
                add(column, ProblemKind::ForeignCharacters);
        }
    }

    void checkSnils(int column) {
        switch (check::checkSnils(own(column))) {
        case SnilsVerdict::Valid:
            if (isPlaceholderSnils(own(column)))
                add(column, ProblemKind::PlaceholderSnils);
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
    // The package names that person by SNILS, surname, name and birth date together.
    void checkPeople() {
        requireFilled(
            {Col_Poluchatel_Family, Col_Poluchatel_Name, Col_Poluchatel_BirthDate, Col_Poluchatel_Pol});
        checkSnils(Col_Poluchatel_SNILS);
        checkGender(Col_Poluchatel_Pol);
        if (filled(Col_LicoOsnovanie_SNILS))
            requireFilled({Col_LicoOsnovanie_Family, Col_LicoOsnovanie_Name, Col_LicoOsnovanie_BirthDate});
        const bool groundsPerson = filled(Col_LicoOsnovanie_SNILS) || filled(Col_LicoOsnovanie_Family) ||
                                   filled(Col_LicoOsnovanie_Name) || filled(Col_LicoOsnovanie_SurName) ||
                                   filled(Col_LicoOsnovanie_BirthDate);
        if (groundsPerson)
            checkSnils(Col_LicoOsnovanie_SNILS);
        checkGender(Col_LicoOsnovanie_Pol);
    }

    // A filled date cell that is no date is a problem of its own; the rules between dates
    // apply to the dates that are there, as days yyyymmdd.
    std::optional<int> date(int column) {
        if (!filled(column))
            return std::nullopt;
        const std::optional<int> day = store::readRegionalDay(own(column), todayDate_);
        if (!day)
            add(column, ProblemKind::NotADate);
        else if (writtenWithShortYear(own(column)))
            add(column, ProblemKind::ShortYear);
        return day;
    }

    void checkBirth(int column, std::optional<int> birth, std::optional<int> decision) {
        if (!birth)
            return;
        if (*birth > today_)
            add(column, ProblemKind::BirthInFuture);
        if (decision && *birth >= *decision)
            add(column, ProblemKind::BirthNotBeforeDecision);
        if (*birth < 19000101)
            add(column, ProblemKind::BirthBefore1900);
    }

    void checkDates() {
        requireFilled({Col_Mera_DataResheniyaONaznachenii, Col_Mera_DataNachalaDeystviya});
        const std::optional<int> birth = date(Col_Poluchatel_BirthDate);
        const std::optional<int> groundsBirth = date(Col_LicoOsnovanie_BirthDate);
        const std::optional<int> decision = date(Col_Mera_DataResheniyaONaznachenii);
        const std::optional<int> start = date(Col_Mera_DataNachalaDeystviya);
        const std::optional<int> end = date(Col_Mera_DataOkonchaniyaDeistviya);
        checkBirth(Col_Poluchatel_BirthDate, birth, decision);
        checkBirth(Col_LicoOsnovanie_BirthDate, groundsBirth, decision);
        if (decision && *decision > today_)
            add(Col_Mera_DataResheniyaONaznachenii, ProblemKind::DecisionInFuture);
        if (start && end && *start > *end)
            add(Col_Mera_DataNachalaDeystviya, ProblemKind::PeriodReversed);
        if (start && birth && *start < *birth)
            add(Col_Mera_DataNachalaDeystviya, ProblemKind::PeriodBeforeBirth);
    }

    std::optional<store::Decimal> amount(int column) {
        if (!filled(column))
            return std::nullopt;
        const std::optional<store::Decimal> amount = store::sumValue(own(column));
        if (!amount) {
            add(column, ProblemKind::NotANumber);
            return amount;
        }
        if (std::any_of(own(column).begin(), own(column).end(), [](char c) { return c == 'e' || c == 'E'; }))
            add(column, ProblemKind::ExponentNotation);
        if (amount->units < 0)
            add(column, ProblemKind::Negative);
        else if (amount->scale > 2) // zeros at the end do not count: "1234,500" is a sum of kopecks
            add(column, ProblemKind::TooManyDecimals);
        return amount;
    }

    void checkSums() {
        requireFilled({Col_Mera_Summa});
        const std::optional<store::Decimal> sum = amount(Col_Mera_Summa);
        if (sum && sum->units == 0)
            add(Col_Mera_Summa, ProblemKind::ZeroSum);
        amount(Col_Mera_SummaEcvivalent);
    }

    // Named by what the operator can mend: the code and the identifier of the imported file,
    // or the empty value of the reference row every record completed from it would carry.
    void checkReferences() {
        const int organisation = organisations_.rowOf(*record_);
        if (organisation < 0)
            add(Col_ONMSZ_EGISSO_KodONMSZ, ProblemKind::OrganisationNotFound);
        else
            checkReferenceRow(neededOrganisationValues, organisations_.rowHoldsForeignCharacter(organisation),
                              store::organisationCell);
        const int measure = measures_.rowOf(*record_);
        if (measure < 0)
            add(Col_Mera_EGISSO_IdentifikatorLMSZ, ProblemKind::MeasureNotFound);
        else
            checkReferenceRow(neededMeasureValues, measures_.rowHoldsForeignCharacter(measure),
                              store::measureCell);
    }

    // `cellOf` tells the columns that come from the row. A record not completed from it holds
    // them as its own cells, which checkCharacters has looked at.
    void checkReferenceRow(std::span<const int> needed, bool foreign, int (*cellOf)(int)) {
        for (const int column : needed) {
            if (isBlank(record_->utf8(column)))
                add(column, ProblemKind::MissingInReference);
        }
        for (int column = 0; foreign && column < storageDataColCount; ++column) {
            if (cellOf(column) >= 0 && own(column).isEmpty() && holdsForeignCharacter(record_->utf8(column)))
                add(column, ProblemKind::ForeignCharacters);
        }
    }

    const store::RecordTable& records_;
    QDate todayDate_; // for the dates outside the tables' form
    int today_;       // yyyymmdd
    bool completed_;
    ProblemList problems_;
    ReferenceRows organisations_;
    ReferenceRows measures_;
    int row_ = 0;
    const store::RecordRow* record_ = nullptr;
};

// Looks at the cancel request every few thousand rows: some milliseconds of work apart.
class Checkpoints {
public:
    explicit Checkpoints(const base::Progress* progress) : progress_(progress) {}
    void pass(int row) const {
        if (progress_ && row % 4096 == 0)
            progress_->throwIfCancelled();
    }

private:
    const base::Progress* progress_;
};

// The records in pieces that threads take in turn, so that each takes on as much as it has time
// for however the work falls: a piece is some milliseconds of work.
class Pieces {
public:
    explicit Pieces(int rowCount) : rowCount_(rowCount), problems_((rowCount + pieceRows - 1) / pieceRows) {}

    // The number of the next piece no thread has taken yet, or nothing when all are taken.
    std::optional<int> take() {
        const int piece = next_.fetch_add(1);
        return piece < pieceCount() ? std::optional<int>(piece) : std::nullopt;
    }
    int firstRow(int piece) const { return piece * pieceRows; }
    int endRow(int piece) const { return std::min(firstRow(piece) + pieceRows, rowCount_); }
    // Where the thread that took a piece leaves its problems.
    ProblemList& problemsOf(int piece) { return problems_[static_cast<size_t>(piece)]; }
    int pieceCount() const { return static_cast<int>(problems_.size()); }

private:
    static constexpr int pieceRows = 16384;
    const int rowCount_;
    std::atomic<int> next_{0};
    std::vector<ProblemList> problems_;
};

// Checks the pieces left until none is; returns which organisations the checked records use.
std::vector<bool> checkPieces(const store::RecordTable& records, const store::References& references,
                              QDate today, bool completed, Pieces& pieces, Checkpoints checkpoints) {
    RecordChecker checker(records, references, today, completed);
    while (const std::optional<int> piece = pieces.take()) {
        checker.startAt(pieces.firstRow(*piece));
        for (int row = pieces.firstRow(*piece); row < pieces.endRow(*piece); ++row) {
            checkpoints.pass(row);
            checker.check(row);
        }
        pieces.problemsOf(*piece) = checker.takeProblems();
    }
    return checker.usedOrganisations();
}

// The problems of the record as a whole, by row: a record that names by the digits of one SNILS
// another person than the first record with them, and a record that states the same fact as an
// earlier one, each with that first record. Both tables are filled in one walk, so that each
// record's text comes from memory once.
std::vector<Problem> wholeRecordProblems(const store::RecordTable& records, QDate today,
                                         Checkpoints checkpoints) {
    std::vector<Problem> problems;
    store::FirstRowOf<store::RecipientSnils> firstOfSnils(records, store::RecipientSnils{});
    store::FirstRowOf<store::RecordFact> firstOfFact(records, store::RecordFact{today});
    for (int row = 0; row < records.rowCount(); ++row) {
        checkpoints.pass(row);
        const store::RecordRow& record = records.row(row);
        // A SNILS without a digit names no one, so its records are not one person's.
        if (const int first = firstOfSnils.firstOf(row);
            first != row && store::hasSnilsDigits(record.utf8(Col_Poluchatel_SNILS)) &&
            !store::samePerson(records.row(first), record, today))
            problems.push_back({row, -1, ProblemKind::SnilsOfOtherPerson, first});
        if (const int first = firstOfFact.firstOf(row); first != row)
            problems.push_back({row, -1, ProblemKind::Repeat, first});
    }
    return problems;
}

// The requisites of the organisations the records use, where they are filled. The package does
// not carry them: a wrong one is a warning, once for its organisation.
std::vector<ReferenceProblem> organisationProblems(const store::ReferenceTable& organisations,
                                                   const std::vector<bool>& used) {
    static constexpr struct {
        int column;
        bool (*valid)(QByteArrayView);
        ProblemKind kind;
    } rules[] = {{Col_ONMSZ_sprOrg_ECP_INN, isOrganisationInn, ProblemKind::WrongInn},
                 {Col_ONMSZ_sprOrg_ECP_KPP, isKpp, ProblemKind::WrongKpp},
                 {Col_ONMSZ_sprOrg_ECP_OGRN, isOgrn, ProblemKind::WrongOgrn},
                 {Col_ONMSZ_sprOrg_ECP_OKTMO, isOktmo, ProblemKind::WrongOktmo}};
    std::vector<ReferenceProblem> problems;
    for (int row = 0; row < organisations.rowCount(); ++row) {
        for (const auto& rule : rules) {
            const QByteArrayView value = organisations.row(row).utf8(store::organisationCell(rule.column));
            if (used[row] && !isBlank(value) && !rule.valid(value))
                problems.push_back({row, rule.column, rule.kind});
        }
    }
    return problems;
}

// Counts the problems by level and kind, and the records with an error or a warning.
void count(CheckOutcome& outcome) {
    int lastErrorRow = -1;
    int lastWarningRow = -1;
    for (const Problem& problem : outcome.problems) {
        const bool error = severityOf(problem) == Severity::Error;
        ++(error ? outcome.errors : outcome.warnings)[static_cast<int>(problem.kind)];
        int& lastRow = error ? lastErrorRow : lastWarningRow;
        if (lastRow != problem.row)
            ++(error ? outcome.recordsWithError : outcome.recordsWithWarning);
        lastRow = problem.row;
    }
    for (const ReferenceProblem& problem : outcome.referenceProblems)
        ++(severityOf(problem.kind, problem.column) == Severity::Error
               ? outcome.errors
               : outcome.warnings)[static_cast<int>(problem.kind)];
}

// Columns whose problems cannot make a package wrong: it leaves them out.
bool leftOutOfPackage(int column) {
    return column == Col_Poluchatel_Pol || column == Col_LicoOsnovanie_Pol ||
           column == Col_Mera_SummaEcvivalent;
}

} // namespace

QString problemText(ProblemKind kind) {
    switch (kind) {
    case ProblemKind::SnilsForm:
        return QStringLiteral("СНИЛС не из 11 цифр");
    case ProblemKind::SnilsControlNumber:
        return QStringLiteral("неверное контрольное число СНИЛС");
    case ProblemKind::ForeignCharacters:
        return QStringLiteral("посторонние знаки");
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
    case ProblemKind::MissingInReference:
        return QStringLiteral("не заполнено в справочнике");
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
    case ProblemKind::SnilsOfOtherPerson:
        return QStringLiteral("один СНИЛС у разных людей");
    case ProblemKind::Repeat:
        return QStringLiteral("повтор записи");
    case ProblemKind::PlaceholderSnils:
        return QStringLiteral("СНИЛС из одних нулей");
    case ProblemKind::ShortYear:
        return QStringLiteral("год из двух цифр");
    case ProblemKind::BirthBefore1900:
        return QStringLiteral("дата рождения раньше 1900 года");
    case ProblemKind::PeriodBeforeBirth:
        return QStringLiteral("начало периода раньше рождения");
    case ProblemKind::UnknownGender:
        return QStringLiteral("пол не Male и не Female");
    case ProblemKind::ZeroSum:
        return QStringLiteral("сумма равна нулю");
    case ProblemKind::ExponentNotation:
        return QStringLiteral("число в экспоненциальной записи");
    case ProblemKind::WrongInn:
        return QStringLiteral("ИНН не из 10 цифр или с неверным контрольным числом");
    case ProblemKind::WrongKpp:
        return QStringLiteral("КПП не из 9 знаков или с буквами не на 5-м и 6-м местах");
    case ProblemKind::WrongOgrn:
        return QStringLiteral("ОГРН не из 13 цифр или с неверным контрольным числом");
    case ProblemKind::WrongOktmo:
        return QStringLiteral("ОКТМО не из 8 или 11 цифр");
    }
    return QString();
}

QString severityText(Severity severity) {
    return severity == Severity::Error ? QStringLiteral("ошибка") : QStringLiteral("предупреждение");
}

Severity severityOf(ProblemKind kind, int column) {
    const bool warningKind = static_cast<int>(kind) >= static_cast<int>(ProblemKind::PlaceholderSnils);
    return warningKind || leftOutOfPackage(column) ? Severity::Warning : Severity::Error;
}

CheckOutcome checkRecords(const store::RecordTable& records, const store::References& references, QDate today,
                          bool completed, const base::Progress* progress) {
    // The problems of the record as a whole are found in tables of all records filled in order,
    // on a second thread, which then helps with the rest: every other check looks at one record
    // alone, and the two threads share those in pieces.
    const Checkpoints checkpoints(progress);
    Pieces pieces(records.rowCount());
    std::vector<Problem> wholeRecord;
    std::vector<bool> usedBySide;
    base::SideThread side([&] {
        wholeRecord = wholeRecordProblems(records, today, checkpoints);
        usedBySide = checkPieces(records, references, today, completed, pieces, checkpoints);
    });
    std::vector<bool> usedOrganisations =
        checkPieces(records, references, today, completed, pieces, checkpoints);
    side.join();
    ProblemList problems;
    for (int piece = 0; piece < pieces.pieceCount(); ++piece)
        problems.append(std::move(pieces.problemsOf(piece)));
    for (const Problem& problem : wholeRecord)
        problems.push_back(problem);
    for (size_t row = 0; row < usedOrganisations.size(); ++row)
        usedOrganisations[row] = usedOrganisations[row] || usedBySide[row];

    CheckOutcome outcome;
    outcome.problems = std::move(problems);
    outcome.referenceProblems = organisationProblems(references.organisations, usedOrganisations);
    check::count(outcome);
    return outcome;
}

QString describe(const Problem& problem, const store::RecordTable& records) {
    QString text;
    if (problem.column >= 0)
        text = recordCaptions[problem.column].toString() + QStringLiteral(": ");
    text += problemText(problem.kind);
    if (problem.earlierRow >= 0)
        text += QStringLiteral(" № ") + records.cell(problem.earlierRow, Col_NomerZapisi);
    return text;
}

QString describe(const ReferenceProblem& problem, const store::References& references) {
    const store::ReferenceRowOf organisations = store::ReferenceRowOf::organisations(references);
    QString organisation = organisations.name(problem.organisation);
    // Two organisations of one name are told apart by their ЕГИССО codes.
    if (organisations.sharesName(problem.organisation))
        organisation +=
            QStringLiteral(", код ОНМСЗ ") + QString::fromUtf8(organisations.code(problem.organisation));
    return problemText(problem.kind) + QStringLiteral(" (справочник организаций: ") + organisation + u')';
}

// Notes by record number: the rows with a problem in the order of their numbers, found by a
// binary search. The numbers the program gives are in row order already.
class ProblemNotes : public store::RecordNotes {
public:
    ProblemNotes(std::shared_ptr<const CheckOutcome> outcome, const store::RecordTable& records)
        : outcome_(std::move(outcome)), records_(records) {
        int last = -1;
        for (const Problem& problem : outcome_->problems) {
            if (problem.row != last)
                rows_.push_back(problem.row);
            last = problem.row;
        }
        const auto byNumber = [this](int a, int b) { return numberBefore(number(a), number(b)); };
        if (!std::is_sorted(rows_.cbegin(), rows_.cend(), byNumber))
            std::stable_sort(rows_.begin(), rows_.end(), byNumber);
    }

    std::optional<store::RecordNote> noteOf(QByteArrayView recordNumber, bool withText) const override {
        const auto found = std::lower_bound(
            rows_.cbegin(), rows_.cend(), recordNumber,
            [this](int row, QByteArrayView wanted) { return numberBefore(number(row), wanted); });
        if (found == rows_.cend() || number(*found) != recordNumber)
            return std::nullopt;
        store::RecordNote note;
        for (const Problem& problem : outcome_->problems.ofRow(*found)) {
            note.error = note.error || severityOf(problem) == Severity::Error;
            if (!withText)
                continue;
            if (!note.text.isEmpty())
                note.text += u'\n';
            note.text += describe(problem, records_);
        }
        return note;
    }

private:
    QByteArrayView number(int row) const { return records_.cellUtf8(row, Col_NomerZapisi); }
    // Shorter numbers first, so that "9" comes before "10".
    static bool numberBefore(QByteArrayView a, QByteArrayView b) {
        return a.size() != b.size() ? a.size() < b.size() : a.compare(b) < 0;
    }

    std::shared_ptr<const CheckOutcome> outcome_;
    store::RecordTable records_;
    std::vector<int> rows_;
};

std::shared_ptr<const store::RecordNotes> problemNotes(std::shared_ptr<const CheckOutcome> outcome,
                                                       const store::RecordTable& records) {
    return std::make_shared<ProblemNotes>(std::move(outcome), records);
}

// A problem of a cell keeps its column in a byte; a record has far fewer columns.
constexpr quint8 wholeRecordColumn = 0xFF;
static_assert(storageDataColCount < wholeRecordColumn);

void ProblemList::push_back(const Problem& problem) {
    if (problem.earlierRow >= 0) {
        wholeRecord_.push_back(problem);
        return;
    }
    while (firstRow_ + static_cast<int>(rowStarts_.size()) <= problem.row)
        rowStarts_.push_back(static_cast<quint32>(cells_.size()));
    cells_.push_back({static_cast<quint8>(problem.kind),
                      problem.column < 0 ? wholeRecordColumn : static_cast<quint8>(problem.column)});
}

void ProblemList::append(ProblemList&& later) {
    const auto cellsBefore = static_cast<quint32>(cells_.size());
    while (firstRow_ + static_cast<int>(rowStarts_.size()) < later.firstRow_)
        rowStarts_.push_back(cellsBefore);
    for (const quint32 start : later.rowStarts_)
        rowStarts_.push_back(cellsBefore + start);
    cells_.insert(cells_.end(), later.cells_.cbegin(), later.cells_.cend());
    wholeRecord_.insert(wholeRecord_.end(), later.wholeRecord_.cbegin(), later.wholeRecord_.cend());
    later = ProblemList(); // its memory goes back before the next list is added
}

size_t ProblemList::rowStart(int row) const {
    const auto index = static_cast<size_t>(std::max(row - firstRow_, 0));
    return index < rowStarts_.size() ? rowStarts_[index] : cells_.size();
}

int ProblemList::rowOfCell(size_t cell, int row) const {
    row = std::max(row, firstRow_);
    while (rowStart(row + 1) <= cell && row - firstRow_ + 1 < static_cast<int>(rowStarts_.size()))
        ++row;
    return row;
}

ProblemList::const_iterator ProblemList::begin() const {
    return const_iterator(this, 0, 0, firstRow_);
}

ProblemList::const_iterator ProblemList::end() const {
    const int lastRow = firstRow_ + std::max(static_cast<int>(rowStarts_.size()) - 1, 0);
    return const_iterator(this, cells_.size(), wholeRecord_.size(), lastRow);
}

ProblemList::Range ProblemList::ofRow(int row) const {
    const auto byRow = [](const Problem& problem, int wanted) { return problem.row < wanted; };
    const auto wholeFirst = std::lower_bound(wholeRecord_.cbegin(), wholeRecord_.cend(), row, byRow);
    const auto wholeLast = std::lower_bound(wholeFirst, wholeRecord_.cend(), row + 1, byRow);
    return {const_iterator(this, rowStart(row), static_cast<size_t>(wholeFirst - wholeRecord_.cbegin()), row),
            const_iterator(this, rowStart(row + 1), static_cast<size_t>(wholeLast - wholeRecord_.cbegin()),
                           row + 1)};
}

bool ProblemList::const_iterator::atCell() const {
    return cell_ < list_->cells_.size() &&
           (wholeRecord_ == list_->wholeRecord_.size() || cellRow_ <= list_->wholeRecord_[wholeRecord_].row);
}

Problem ProblemList::const_iterator::operator*() const {
    if (!atCell())
        return list_->wholeRecord_[wholeRecord_];
    const CellProblem& cell = list_->cells_[cell_];
    return {cellRow_, cell.column == wholeRecordColumn ? -1 : cell.column,
            static_cast<ProblemKind>(cell.kind), -1};
}

ProblemList::const_iterator& ProblemList::const_iterator::operator++() {
    if (atCell())
        cellRow_ = list_->rowOfCell(++cell_, cellRow_);
    else
        ++wholeRecord_;
    return *this;
}

} // namespace check
