// The record check on small tables: the SNILS rule, each rule at its edge, repeats, and the
// problems in words.

#include "check/RecordCheck.h"
#include "check/CheckReport.h"
#include "check/Requisites.h"
#include "check/Snils.h"

#include "base/Progress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using check::ProblemKind;
using check::SnilsVerdict;

// A fixed day in place of the clock keeps the date rules repeatable: 15.12.2026 is still accepted
// as a birth or decision date, 16.12.2026 lies in the future.
const QDate today(2026, 12, 15);

// The nine digits are weighted 9 down to 1 and summed, and the sum is taken modulo 101, with 100
// written as 00. For 112-233-445 that is 9+8+14+12+15+12+12+8+5 = 95. Numbers up to 001-001-998
// are accepted with any control number: the sum for that one is 64, yet 00 passes, while
// 001-001-999 must carry its 65.
TEST(Snils, ControlNumberAndForm) {
    const std::pair<const char*, SnilsVerdict> cases[] = {
        {"112-233-445 95", SnilsVerdict::Valid},
        {"11223344595", SnilsVerdict::Valid},
        {"112-233-445 96", SnilsVerdict::WrongControlNumber},
        {"123-456-789 64", SnilsVerdict::Valid},
        {"987-654-321 83", SnilsVerdict::Valid}, // 285 mod 101
        {"001-019-899 99", SnilsVerdict::Valid}, // sum 99: the number itself
        {"001-019-989 00", SnilsVerdict::Valid}, // sum 100
        {"001-019-989 100", SnilsVerdict::WrongForm},
        {"001-019-998 00", SnilsVerdict::Valid}, // sum 101
        {"001-019-998 01", SnilsVerdict::WrongControlNumber},
        {"001-019-999 01", SnilsVerdict::Valid}, // sum 102 mod 101
        {"660-550-973 00", SnilsVerdict::Valid}, // sum 201 mod 101 = 100
        {"660-550-973 100", SnilsVerdict::WrongForm},
        {"001-001-998 00", SnilsVerdict::Valid}, // issued before control numbers
        {"000-000-001 77", SnilsVerdict::Valid},
        {"001-001-999 00", SnilsVerdict::WrongControlNumber},
        {"001-001-999 65", SnilsVerdict::Valid},
        {"112-233-445 9", SnilsVerdict::WrongForm},
        {"112-233-445 955", SnilsVerdict::WrongForm},
        {"", SnilsVerdict::WrongForm},
        {"112-233-44А 95", SnilsVerdict::WrongForm}, // a Cyrillic letter
        {"112_233_445_95", SnilsVerdict::WrongForm},
    };
    for (const auto& [text, verdict] : cases)
        EXPECT_EQ(check::checkSnils(text), verdict) << text;
}

// Eleven zeros would pass the arithmetic, as their sum is 0 and the control number 00, so they
// need a test of their own. Dashes and blanks do not matter to it, the count of digits does.
TEST(Snils, PlaceholderIsElevenZeros) {
    const std::pair<const char*, bool> cases[] = {
        {"000-000-000 00", true},
        {"00000000000", true},
        {"000-000-000 0", false},  // ten digits: a wrong form, no placeholder
        {"000-000-001 77", false}, // a number issued
        {"", false},
    };
    for (const auto& [text, placeholder] : cases)
        EXPECT_EQ(check::isPlaceholderSnils(text), placeholder) << text;
}

TEST(Requisites, FormAndControlDigits) {
    // The rule is a function pointer, so one table can drive the four checks, which share a
    // signature. The last field goes into the failure message.
    struct Case {
        bool (*rule)(QByteArrayView);
        const char* text;
        bool valid;
        const char* why;
    };
    // Worked control digits: for ИНН 7707083893 the first nine digits times 2, 4, 10, 3, 5, 9, 4,
    // 6, 8 give 267, and 267 mod 11 = 3, the tenth digit. For ОГРН 1027700132195 the first twelve
    // digits as one number leave 5 modulo 11, the thirteenth. КПП and ОКТМО carry no such digit
    // here, so their cases vary the length and the place of letters.
    const Case cases[] = {
        {check::isOrganisationInn, "7707083893", true, "control digit 3"},
        {check::isOrganisationInn, " 2901012340 ", true, "blanks around"},
        {check::isOrganisationInn, "7707083894", false, "wrong control digit"},
        {check::isOrganisationInn, "770708389", false, "nine digits"},
        {check::isOrganisationInn, "770708389312", false, "twelve digits: a person's ИНН"},
        {check::isOrganisationInn, "77070838А3", false, "a letter"},
        {check::isKpp, "773601001", true, "nine digits"},
        {check::isKpp, "7736AB001", true, "letters in the fifth and sixth place"},
        {check::isKpp, "77360100", false, "eight"},
        {check::isKpp, "7736010011", false, "ten"},
        {check::isKpp, "7736 0100", false, "a blank inside"},
        {check::isKpp, "2901AB001", true, "Latin capitals in the fifth and sixth place"},
        {check::isKpp, "290101001", true, "digits only"},
        {check::isKpp, " 29010100A", false, "a letter in the number"},
        {check::isKpp, "ABCDEF001", false, "letters in the tax office code"},
        {check::isKpp, "2901AB00C", false, "a letter in the last place"},
        {check::isKpp, "Z90101001", false, "a letter in the first place"},
        {check::isKpp, "2901ab001", false, "lower-case letters"},
        {check::isKpp, "2901АБ001", false, "Cyrillic letters"},
        {check::isOgrn, "1027700132195", true, "control digit 5"},
        {check::isOgrn, "1022900000001", true, "remainder 1"},
        {check::isOgrn, "1022900000000", false, "wrong control digit"},
        {check::isOgrn, "102770013219", false, "twelve digits"},
        {check::isOktmo, "11701000", true, "eight digits"},
        {check::isOktmo, "11701000001", true, "eleven digits"},
        {check::isOktmo, "117010001", false, "nine digits"},
        {check::isOktmo, "1170100O", false, "a letter O for a zero"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(item.rule(item.text), item.valid) << item.text << ": " << item.why;
}

// A record that passes every check; the cases change one cell or a few.
QStringList goodRecord(const QString& number = u"1"_qs) {
    // All columns start empty, so whatever is not set below is something the check lets a record
    // go without: the patronymic, the person the grounds rest on and the equivalent of the sum.
    // Setting one cell of the grounds person in a case can therefore bring in rules that this
    // record does not touch.
    QStringList cells(storageDataColCount);
    cells[Col_NomerZapisi] = number;
    cells[Col_Poluchatel_SNILS] = u"112-233-445 95"_qs;
    cells[Col_Poluchatel_Family] = u"Иванова"_qs;
    cells[Col_Poluchatel_Name] = u"Мария"_qs;
    cells[Col_Poluchatel_Pol] = u"Female"_qs;
    cells[Col_Poluchatel_BirthDate] = u"12.03.1984"_qs;
    cells[Col_Mera_DataResheniyaONaznachenii] = u"15.01.2024"_qs;
    // The period may start before the decision of 15.01.2024; the rules compare its start with the
    // birth date and with its own end.
    cells[Col_Mera_DataNachalaDeystviya] = u"01.01.2024"_qs;
    cells[Col_Mera_DataOkonchaniyaDeistviya] = u"31.12.2024"_qs;
    cells[Col_Mera_Summa] = u"1234,50"_qs;
    cells[Col_ONMSZ_EGISSO_KodONMSZ] = u"4523"_qs;
    cells[Col_ONMSZ_sprOrg_name] = u"КЦСО"_qs;
    cells[Col_ONMSZ_sprOrg_ECP_CodeRUV] = u"2900101"_qs;
    cells[Col_Mera_EGISSO_IdentifikatorLMSZ] = u"lmsz-1"_qs;
    cells[Col_Mera_sprMera_Name] = u"Мера 1"_qs;
    cells[Col_Mera_sprMera_ECP_KodLMSZ] = u"0102.000001"_qs;
    cells[Col_Mera_sprMera_ECP_Resh_SvedONaz_IDMeri] = u"6f1d3c2a"_qs;
    cells[Col_Mera_sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya] = u"Месяц"_qs;
    return cells;
}

// The names here must stay those goodRecord puts into its organisation and measure columns. A
// record with another name is reported as not found, which is how "Мера 2" gets MeasureNotFound.
// The rows give just their leading cells.
store::References sampleReferences() {
    store::References references;
    references.organisations.appendRow({u"КЦСО"_qs, u"4523"_qs});
    references.measures.appendRow({u"Мера 1"_qs, u"lmsz-1"_qs});
    return references;
}

using Found = std::vector<std::pair<int, ProblemKind>>;

// Checks a table of one record, marked as completed from the references. The row is dropped, being
// 0 throughout, and the order of the problems is kept. With a single record there is nothing to
// repeat, and problems of the organisation reference itself are not returned, so the empty
// requisites in sampleReferences play no part.
Found problemsOf(const QStringList& cells) {
    store::RecordTable records;
    records.appendRow(cells);
    const check::CheckOutcome outcome = check::checkRecords(records, sampleReferences(), today, true);
    Found found;
    for (const check::Problem& problem : outcome.problems)
        found.emplace_back(problem.column, problem.kind);
    return found;
}

// Cells are changes laid over goodRecord, and expected lists the problems in the order the check
// reports them. Both empty means the unchanged record must pass.
struct RuleCase {
    const char* what;
    std::vector<std::pair<int, const char*>> cells;
    Found expected;
};

// Limits are tried from both sides, the last value accepted and the first refused. Born on
// 14.01.2024 with a decision of 15.01.2024 passes, born on the 15th gives BirthNotBeforeDecision.
// A period from 01.01.2024 to the same day passes, one ending on 31.12.2023 is reversed.
// 01.01.1900 is a birth date, 31.12.1899 is too early.
TEST(RecordCheck, EachRuleAtItsEdge) {
    // A change can break a second rule, and the case then either moves another date or expects
    // both problems. Birth on 15.12.2026 would fall after the decision, so the decision is
    // emptied, which costs a Missing, and the period from 01.01.2024 now precedes the birth. For
    // the grounds person a family name alone asks for the SNILS and nothing more, a SNILS alone
    // asks for family name, name and birth date, and a gender of "-" alone asks for nothing.
    const RuleCase cases[] = {
        {"all right", {}, {}},
        {"birth today",
         {{Col_Poluchatel_BirthDate, "15.12.2026"}, {Col_Mera_DataResheniyaONaznachenii, ""}},
         {{Col_Mera_DataResheniyaONaznachenii, ProblemKind::Missing},
          {Col_Mera_DataNachalaDeystviya, ProblemKind::PeriodBeforeBirth}}},
        {"birth tomorrow",
         {{Col_Poluchatel_BirthDate, "16.12.2026"}, {Col_Mera_DataResheniyaONaznachenii, ""}},
         {{Col_Mera_DataResheniyaONaznachenii, ProblemKind::Missing},
          {Col_Poluchatel_BirthDate, ProblemKind::BirthInFuture},
          {Col_Mera_DataNachalaDeystviya, ProblemKind::PeriodBeforeBirth}}},
        {"birth the day before the decision",
         {{Col_Poluchatel_BirthDate, "14.01.2024"}, {Col_Mera_DataNachalaDeystviya, "15.01.2024"}},
         {}},
        {"birth on the decision day",
         {{Col_Poluchatel_BirthDate, "15.01.2024"}, {Col_Mera_DataNachalaDeystviya, "15.01.2024"}},
         {{Col_Poluchatel_BirthDate, ProblemKind::BirthNotBeforeDecision}}},
        {"grounds person born after the decision",
         {{Col_LicoOsnovanie_SNILS, "123-456-789 64"},
          {Col_LicoOsnovanie_Family, "Иванов"},
          {Col_LicoOsnovanie_Name, "Пётр"},
          {Col_LicoOsnovanie_BirthDate, "16.01.2024"}},
         {{Col_LicoOsnovanie_BirthDate, ProblemKind::BirthNotBeforeDecision}}},
        {"decision today", {{Col_Mera_DataResheniyaONaznachenii, "15.12.2026"}}, {}},
        {"decision tomorrow",
         {{Col_Mera_DataResheniyaONaznachenii, "16.12.2026"}},
         {{Col_Mera_DataResheniyaONaznachenii, ProblemKind::DecisionInFuture}}},
        {"period of one day", {{Col_Mera_DataOkonchaniyaDeistviya, "01.01.2024"}}, {}},
        {"period ending the day before it starts",
         {{Col_Mera_DataOkonchaniyaDeistviya, "31.12.2023"}},
         {{Col_Mera_DataNachalaDeystviya, ProblemKind::PeriodReversed}}},
        {"no end of the period", {{Col_Mera_DataOkonchaniyaDeistviya, ""}}, {}},
        {"no such day; no year",
         {{Col_Poluchatel_BirthDate, "29.02.1983"}, {Col_Mera_DataOkonchaniyaDeistviya, "31.12"}},
         {{Col_Poluchatel_BirthDate, ProblemKind::NotADate},
          {Col_Mera_DataOkonchaniyaDeistviya, ProblemKind::NotADate}}},
        {"a date that is text",
         {{Col_Mera_DataNachalaDeystviya, "январь"}},
         {{Col_Mera_DataNachalaDeystviya, ProblemKind::NotADate}}},
        {"required values missing",
         {{Col_Poluchatel_Family, ""}, {Col_Poluchatel_Pol, ""}, {Col_Mera_Summa, ""}},
         {{Col_Poluchatel_Family, ProblemKind::Missing},
          {Col_Poluchatel_Pol, ProblemKind::Missing},
          {Col_Mera_Summa, ProblemKind::Missing}}},
        {"no recipient SNILS",
         {{Col_Poluchatel_SNILS, ""}},
         {{Col_Poluchatel_SNILS, ProblemKind::SnilsForm}}},
        {"gender of the extract", {{Col_Poluchatel_Pol, "-"}, {Col_LicoOsnovanie_Pol, "-"}}, {}},
        {"gender in Russian",
         {{Col_Poluchatel_Pol, "Ж"}},
         {{Col_Poluchatel_Pol, ProblemKind::UnknownGender}}},
        {"grounds person without SNILS",
         {{Col_LicoOsnovanie_Family, "Иванов"}},
         {{Col_LicoOsnovanie_SNILS, ProblemKind::SnilsForm}}},
        {"grounds person with a wrong SNILS",
         {{Col_LicoOsnovanie_SNILS, "123-456-789 65"},
          {Col_LicoOsnovanie_Family, "Иванов"},
          {Col_LicoOsnovanie_Name, "Пётр"},
          {Col_LicoOsnovanie_BirthDate, "01.02.2010"}},
         {{Col_LicoOsnovanie_SNILS, ProblemKind::SnilsControlNumber}}},
        {"grounds person with a SNILS alone",
         {{Col_LicoOsnovanie_SNILS, "123-456-789 64"}},
         {{Col_LicoOsnovanie_Family, ProblemKind::Missing},
          {Col_LicoOsnovanie_Name, ProblemKind::Missing},
          {Col_LicoOsnovanie_BirthDate, ProblemKind::Missing}}},
        {"names of blanks only",
         {{Col_Poluchatel_Family, "   "}, {Col_Poluchatel_Name, " "}},
         {{Col_Poluchatel_Family, ProblemKind::Missing}, {Col_Poluchatel_Name, ProblemKind::Missing}}},
        {"placeholder SNILS",
         {{Col_Poluchatel_SNILS, "000-000-000 00"}},
         {{Col_Poluchatel_SNILS, ProblemKind::PlaceholderSnils}}},
        {"control characters",
         {{Col_Poluchatel_Family, "Ива\x01нова"},
          {Col_Poluchatel_SurName, "Петровна\t"},
          {Col_Mera_Summa, "12\x7f"}},
         {{Col_Poluchatel_Family, ProblemKind::ForeignCharacters},
          {Col_Poluchatel_SurName, ProblemKind::ForeignCharacters},
          {Col_Mera_Summa, ProblemKind::ForeignCharacters},
          {Col_Mera_Summa, ProblemKind::NotANumber}}},
        {"a C1 control and a replacement character",
         {{Col_Poluchatel_Name, "Мари\u0085я"}, {Col_LicoOsnovanie_SurName, "\uFFFD"}},
         {{Col_Poluchatel_Name, ProblemKind::ForeignCharacters},
          {Col_LicoOsnovanie_SurName, ProblemKind::ForeignCharacters},
          {Col_LicoOsnovanie_SNILS, ProblemKind::SnilsForm}}},
        {"quotes, № and a no-break space are letters of a name",
         {{Col_Poluchatel_SurName, "«Ёлкина» №\u00A01"}},
         {}},
        {"years of two digits, read but guessed",
         {{Col_Poluchatel_BirthDate, "12.03.84"}, {Col_Mera_DataOkonchaniyaDeistviya, "31.12.24."}},
         {{Col_Poluchatel_BirthDate, ProblemKind::ShortYear},
          {Col_Mera_DataOkonchaniyaDeistviya, ProblemKind::ShortYear}}},
        {"a year of four digits with blanks and a trailing point",
         {{Col_Poluchatel_BirthDate, " 12.03.1984. "}},
         {}},
        {"born in 1900", {{Col_Poluchatel_BirthDate, "01.01.1900"}}, {}},
        {"born in 1899",
         {{Col_Poluchatel_BirthDate, "31.12.1899"}},
         {{Col_Poluchatel_BirthDate, ProblemKind::BirthBefore1900}}},
        {"period from the birthday",
         {{Col_Poluchatel_BirthDate, "01.01.2024"}, {Col_Mera_DataResheniyaONaznachenii, "02.01.2024"}},
         {}},
        {"period before the birth",
         {{Col_Poluchatel_BirthDate, "02.01.2024"}, {Col_Mera_DataResheniyaONaznachenii, "03.01.2024"}},
         {{Col_Mera_DataNachalaDeystviya, ProblemKind::PeriodBeforeBirth}}},
        {"sums with a point, two decimals, zeros beyond the kopecks",
         {{Col_Mera_Summa, "1234.500"}, {Col_Mera_SummaEcvivalent, "980.5"}},
         {}},
        {"a sum of zero",
         {{Col_Mera_Summa, "0,00"}, {Col_Mera_SummaEcvivalent, "0"}},
         {{Col_Mera_Summa, ProblemKind::ZeroSum}}},
        {"a sum with an exponent",
         {{Col_Mera_Summa, "1e3"}},
         {{Col_Mera_Summa, ProblemKind::ExponentNotation}}},
        {"sums not numbers",
         {{Col_Mera_Summa, "12,3а"}, {Col_Mera_SummaEcvivalent, "1 234"}},
         {{Col_Mera_Summa, ProblemKind::NotANumber}, {Col_Mera_SummaEcvivalent, ProblemKind::NotANumber}}},
        {"negative and three decimals",
         {{Col_Mera_Summa, "-0,01"}, {Col_Mera_SummaEcvivalent, "1,005"}},
         {{Col_Mera_Summa, ProblemKind::Negative}, {Col_Mera_SummaEcvivalent, ProblemKind::TooManyDecimals}}},
        {"references not found",
         {{Col_ONMSZ_sprOrg_name, ""}, {Col_Mera_sprMera_Name, "Мера 2"}},
         {{Col_ONMSZ_EGISSO_KodONMSZ, ProblemKind::OrganisationNotFound},
          {Col_Mera_EGISSO_IdentifikatorLMSZ, ProblemKind::MeasureNotFound}}},
        {"reference values the package needs",
         {{Col_ONMSZ_sprOrg_ECP_CodeRUV, ""}, {Col_Mera_sprMera_ECP_KodLMSZ, " "}},
         {{Col_ONMSZ_sprOrg_ECP_CodeRUV, ProblemKind::MissingInReference},
          {Col_Mera_sprMera_ECP_KodLMSZ, ProblemKind::MissingInReference}}},
    };
    for (const RuleCase& rule : cases) {
        // A fresh record for each case, so that no change carries over into the next one.
        QStringList cells = goodRecord();
        for (const auto& [column, text] : rule.cells)
            cells[column] = QString::fromUtf8(text);
        // The lists are compared whole, order included. Foreign characters are reported before
        // what is wrong with the value itself: "12\x7f" gives ForeignCharacters and then
        // NotANumber for the same cell. A missing decision date likewise comes before a birth date
        // in the future.
        EXPECT_EQ(problemsOf(cells), rule.expected) << rule.what;
    }
}

TEST(RecordCheck, ErrorsAndWarnings) {
    // Severity depends on the kind and the column together: NotANumber is an error in the sum but
    // a warning in its equivalent, and Missing is an error for a name but a warning for a gender.
    // Column -1 stands for a problem of the record as a whole, such as a repeat.
    const std::tuple<ProblemKind, int, check::Severity, const char*> cases[] = {
        {ProblemKind::NotANumber, Col_Mera_Summa, check::Severity::Error, "the package carries the sum"},
        {ProblemKind::NotANumber, Col_Mera_SummaEcvivalent, check::Severity::Warning,
         "it leaves the equivalent out"},
        {ProblemKind::TooManyDecimals, Col_Mera_SummaEcvivalent, check::Severity::Warning, "the same"},
        {ProblemKind::Missing, Col_Poluchatel_Pol, check::Severity::Warning, "and the genders"},
        {ProblemKind::ForeignCharacters, Col_LicoOsnovanie_Pol, check::Severity::Warning, "the same"},
        {ProblemKind::Missing, Col_Poluchatel_Name, check::Severity::Error, "a name goes out"},
        {ProblemKind::Repeat, -1, check::Severity::Error, "a payment twice"},
        {ProblemKind::SnilsOfOtherPerson, -1, check::Severity::Error, "two people in one decision"},
        {ProblemKind::ZeroSum, Col_Mera_Summa, check::Severity::Warning, "a plausible mistake"},
        {ProblemKind::WrongInn, Col_ONMSZ_sprOrg_ECP_INN, check::Severity::Warning, "not carried"},
    };
    for (const auto& [kind, column, severity, why] : cases)
        EXPECT_EQ(check::severityOf(kind, column), severity) << why;
}

// Pairs the row of each problem of one kind with the earlier row it points to, both counted from
// 0. Other kinds are passed over, so a case may break further rules: a grounds SNILS added alone
// also brings three Missing problems, which do not matter to the repeat test.
std::vector<std::pair<int, int>> earlierRows(const check::CheckOutcome& outcome, ProblemKind kind) {
    std::vector<std::pair<int, int>> found;
    for (const check::Problem& problem : outcome.problems) {
        if (problem.kind == kind)
            found.emplace_back(problem.row, problem.earlierRow);
    }
    return found;
}

// A repeat states the same fact as an earlier record, however it is written; the record number,
// the completed columns and the cells the fact does not hold do not count.
TEST(RecordCheck, FindsRepeatsByTheirMeaning) {
    // The flag says whether the changed copy still counts as a repeat. Values are compared by
    // meaning: 1234.5 equals 1234,50 and 1.1.2024 equals 01.01.2024. In the last case "Иванов" and
    // "аМария" run together into the same letters as "Иванова" and "Мария", so cells joined
    // without a separator would wrongly make a repeat.
    const std::pair<std::vector<std::pair<int, const char*>>, bool> cases[] = {
        {{}, true},
        {{{Col_Poluchatel_SNILS, "11223344595"}}, true},
        {{{Col_Mera_Summa, "1234.5"}}, true},
        {{{Col_Poluchatel_Family, "Иванова "}, {Col_Mera_DataNachalaDeystviya, "1.1.2024"}}, true},
        {{{Col_Mera_sprMera_ECP_KodMSZ, "0101"}, {Col_Mera_SummaEcvivalent, "1"}}, true},
        {{{Col_Poluchatel_SNILS, "112-233-445 96"}}, false},
        {{{Col_Mera_Summa, "1234,51"}}, false},
        {{{Col_Mera_DataOkonchaniyaDeistviya, "30.12.2024"}}, false},
        {{{Col_Mera_EGISSO_IdentifikatorLMSZ, "lmsz-2"}}, false},
        {{{Col_LicoOsnovanie_SNILS, "123-456-789 64"}}, false},
        {{{Col_Poluchatel_Family, "Иванов"}, {Col_Poluchatel_Name, "аМария"}}, false}, // not one run of text
    };
    for (const auto& [changes, repeat] : cases) {
        store::RecordTable records;
        records.appendRow(goodRecord(u"1"_qs));
        QStringList other = goodRecord(u"2"_qs);
        for (const auto& [column, text] : changes)
            other[column] = QString::fromUtf8(text);
        records.appendRow(other);
        const check::CheckOutcome outcome = check::checkRecords(records, sampleReferences(), today, true);
        // {1, 0} is the second record pointing back to the first; no repeat means an empty list,
        // not a pair with some marker.
        const std::vector<std::pair<int, int>> expected =
            repeat ? std::vector<std::pair<int, int>>{{1, 0}} : std::vector<std::pair<int, int>>();
        // The first case changes nothing, so changes[0] may be read only after the test for empty.
        EXPECT_EQ(earlierRows(outcome, ProblemKind::Repeat), expected)
            << (changes.empty() ? "the same record" : changes[0].second);
    }
}

// Records with the digits of one SNILS that name another person are named with the first record of
// that SNILS, once each, in one walk; records whose SNILS holds no digit are no one's.
TEST(RecordCheck, NamesOneSnilsForTwoPeople) {
    store::RecordTable records;
    const auto append = [&records](const char* number, const char* snils, const char* family,
                                   const char* birth) {
        QStringList record = goodRecord(QString::fromUtf8(number));
        record[Col_Poluchatel_SNILS] = QString::fromUtf8(snils);
        record[Col_Poluchatel_Family] = QString::fromUtf8(family);
        record[Col_Poluchatel_BirthDate] = QString::fromUtf8(birth);
        // rowCount is read before the record is appended, so the sums run 1, 2, 3 and on.
        record[Col_Mera_Summa] = QString::number(records.rowCount() + 1); // no repeats
        records.appendRow(record);
    };
    // The first four hold the digits 11223344595 in different spellings. Case and outer blanks do
    // not make another person, so record 2 agrees with record 1, while another family name or a
    // birth date one day later does.
    append("1", "112-233-445 95", "Иванова", "12.03.1984");
    append("2", "11223344595", " ИВАНОВА", "12.03.1984");   // the same person
    append("3", "112 233 445 95", "Петрова", "12.03.1984"); // another
    append("4", "112-233-445 95", "Иванова", "13.03.1984"); // another
    // If records were grouped by their digits without excluding an empty result, these two would
    // share a group, and record 6 would be reported against record 5.
    append("5", "АБВ-ГДЕ-ЖЗИ КЛ", "Сидорова", "12.03.1984");
    append("6", "АБВ", "Козлова", "12.03.1984");

    const check::CheckOutcome outcome = check::checkRecords(records, sampleReferences(), today, true);
    // Rows 2 and 3 are records 3 and 4. Both point to row 0, the first with that SNILS, although
    // record 4 also differs from record 3 just before it.
    EXPECT_EQ(earlierRows(outcome, ProblemKind::SnilsOfOtherPerson),
              (std::vector<std::pair<int, int>>{{2, 0}, {3, 0}}));
    const auto otherPerson =
        std::find_if(outcome.problems.cbegin(), outcome.problems.cend(),
                     [](const auto& p) { return p.kind == ProblemKind::SnilsOfOtherPerson; });
    // Stops the test before the iterator is dereferenced below, should no such problem have been
    // found.
    ASSERT_NE(otherPerson, outcome.problems.cend());
    // The text names the earlier record by its number, 1, while the problem stores its row, 0;
    // describe needs the table to get from one to the other.
    EXPECT_EQ(check::describe(*otherPerson, records), u"один СНИЛС у разных людей № 1"_qs);
}

// Tables of many records are checked in pieces on two threads: the problems still come back by
// row, cell problems before the whole-record ones, wherever the pieces begin and end.
TEST(RecordCheck, ManyRecordsComeBackByRow) {
    store::RecordTable records;
    std::vector<std::pair<int, ProblemKind>> expected;
    for (int row = 0; row < 50'000; ++row) {
        QStringList record = goodRecord(QString::number(row + 1));
        // Row r normally has the sum r + 1, so no two rows agree. Where r mod 9001 is 1 the sum is
        // r, which the row before already has: row 9002 gets 9002, as row 9001 did. Row 1 repeats
        // row 0 even though row 0 has another gender, so the gender is no part of what makes a
        // repeat.
        record[Col_Mera_Summa] =
            QString::number(row % 9'001 == 1 ? row : row + 1); // a repeat of the row before
        if (row % 7'001 == 0) {
            record[Col_Poluchatel_Pol] = u"Unknown"_qs;
            expected.emplace_back(row, ProblemKind::UnknownGender);
        }
        // Added after the gender problem to follow the order the check promises within a row. The
        // expected list is in row order simply because this loop is.
        if (row % 9'001 == 1)
            expected.emplace_back(row, ProblemKind::Repeat);
        records.appendRow(record);
    }
    const check::CheckOutcome outcome = check::checkRecords(records, sampleReferences(), today, true);
    std::vector<std::pair<int, ProblemKind>> found;
    for (const check::Problem& problem : outcome.problems)
        found.emplace_back(problem.row, problem.kind);
    EXPECT_EQ(found, expected);
    // 49007 is 7 × 7001, the last row given an unknown gender. It lies near the end of the table,
    // so the lookup by row has to work beyond the first piece too.
    const check::ProblemList::Range ofRow = outcome.problems.ofRow(49'007);
    ASSERT_EQ(std::distance(ofRow.begin(), ofRow.end()), 1);
    EXPECT_EQ((*ofRow.begin()).kind, ProblemKind::UnknownGender);
}

// Before the enrichment no record is completed: the references are not looked at.
TEST(RecordCheck, RecordsNotCompletedAreNotLookedUp) {
    store::RecordTable records;
    QStringList record = goodRecord();
    record[Col_ONMSZ_sprOrg_name] = QString();
    record[Col_Mera_sprMera_ECP_KodLMSZ] = QString();
    records.appendRow(record);
    // The last argument says whether the records have been completed. With false, the empty
    // organisation name and measure code are passed over. With true, the same record gives two
    // problems, the organisation not found and the code missing in the reference.
    EXPECT_TRUE(check::checkRecords(records, sampleReferences(), today, false).problems.empty());
    EXPECT_EQ(check::checkRecords(records, sampleReferences(), today, true).problems.size(), 2u);
}

// Records completed from reference rows: every record carrying an empty needed value or a foreign
// character of a row is named; the requisites of an organisation in use are named once, those of
// an organisation no record uses not at all.
TEST(RecordCheck, LooksAtTheReferenceRowsRecordsAreCompletedFrom) {
    store::References references;
    // Three of these requisites are wrong. ИНН 2901012345 should end in 0, its weighted sum being
    // 110, a multiple of 11; the КПП has eight digits and the ОКТМО nine. The ОГРН is right and
    // must not be reported.
    references.organisations.appendRow({u"КЦСО"_qs, u"4523"_qs, u"2900101"_qs, u"2901012345"_qs,
                                        u"29010100"_qs, u"1022900000001"_qs, u"117010001"_qs, u"29"_qs});
    // This row has a malformed ИНН as well, but no record is linked to it, so nothing in the
    // expected list below may come from it.
    references.organisations.appendRow({u"Другой"_qs, u"4524"_qs, u""_qs, u"1"_qs});
    // The row is made at full width with the unit of the period left empty. That gap and the
    // control character in the code are the two problems each linked record must show.
    QStringList measure(sprMeraColCount);
    measure[sprMera_Name] = u"Мера 1"_qs;
    measure[sprMera_ECP_KodLMSZ] = u"0102\u0007"_qs;
    measure[sprMera_ECP_Resh_SvedONaz_IDMeri] = u"6f1d3c2a"_qs;
    references.measures.appendRow(measure);

    store::RecordTable records;
    for (const QString& number : {u"1"_qs, u"2"_qs}) {
        QStringList cells = goodRecord(number);
        // Clears the completed columns so that their values can come just from the linked rows.
        // The measure identifier lies among those columns but is part of the record itself, as the
        // repeat test shows by counting it, and has to stay.
        for (int column = Col_ONMSZ_sprOrg_name; column < storageDataColCount; ++column) {
            if (column != Col_Mera_EGISSO_IdentifikatorLMSZ)
                cells[column] = QString();
        }
        cells[Col_Mera_Summa] = number; // no repeat
        records.appendRow(cells);
        // Linking follows appendRow because it is done on the table's own row, found as the last
        // one. The organisation's code 2900101 is then not reported as missing although the
        // record's cell for it is empty, so the check reads through the link.
        records.row(records.rowCount() - 1).linkOrganisation(references.organisations.row(0));
        records.row(records.rowCount() - 1).linkMeasure(references.measures.row(0));
    }

    const check::CheckOutcome outcome = check::checkRecords(records, references, today, true);
    Found found;
    for (const check::Problem& problem : outcome.problems)
        found.emplace_back(problem.column, problem.kind);
    const Found perRecord = {{Col_Mera_sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya,
                              ProblemKind::MissingInReference},
                             {Col_Mera_sprMera_ECP_KodLMSZ, ProblemKind::ForeignCharacters}};
    // Both problems come for the first record and then both for the second: the order is by row,
    // not by kind or by reference row.
    EXPECT_EQ(found, (Found{perRecord[0], perRecord[1], perRecord[0], perRecord[1]}));
    // organisation is the index of a row in the reference, while column is numbered as in the
    // records. Two records use row 0, yet its three wrong requisites appear once each.
    std::vector<std::tuple<int, int, ProblemKind>> requisites;
    for (const check::ReferenceProblem& problem : outcome.referenceProblems)
        requisites.emplace_back(problem.organisation, problem.column, problem.kind);
    EXPECT_EQ(requisites, (std::vector<std::tuple<int, int, ProblemKind>>{
                              {0, Col_ONMSZ_sprOrg_ECP_INN, ProblemKind::WrongInn},
                              {0, Col_ONMSZ_sprOrg_ECP_KPP, ProblemKind::WrongKpp},
                              {0, Col_ONMSZ_sprOrg_ECP_OKTMO, ProblemKind::WrongOktmo}}));
    // The counts are indexed by the kind of problem. Here it is 1 and not 2, since the
    // organisation is counted and not the records that use it.
    EXPECT_EQ(outcome.warnings[static_cast<int>(ProblemKind::WrongInn)], 1);
    EXPECT_EQ(outcome.recordsWithError, 2);
    // Wrong requisites are warnings of the organisation and do not make its records count as
    // records with a warning.
    EXPECT_EQ(outcome.recordsWithWarning, 0);
    EXPECT_EQ(check::describe(outcome.referenceProblems[0], references),
              u"ИНН не из 10 цифр или с неверным контрольным числом (справочник организаций: КЦСО)"_qs);
}

// Two organisations of one name: the requisites checked are those of the row the record was
// completed from, which the check tells by its code.
TEST(RecordCheck, LooksAtTheRequisitesOfTheRowOfATwinName) {
    store::References references = sampleReferences();
    // Just the organisations are replaced; the sample's measure stays, so the record still finds
    // its "Мера 1".
    references.organisations.clear();
    references.organisations.appendRow({u"КЦСО"_qs, u"6001"_qs, u"2960001"_qs, u"7707083893"_qs});
    references.organisations.appendRow({u"КЦСО"_qs, u"6002"_qs, u"2960002"_qs, u"7707083894"_qs});
    store::RecordTable records;
    records.appendRow(goodRecord());
    // The link goes to the second row, whose ИНН ends in 4 where 3 is right. A check that looked
    // the organisation up by name could stop at the first row, find a correct ИНН and report
    // nothing.
    records.row(0).linkOrganisation(references.organisations.row(1));

    const check::CheckOutcome outcome = check::checkRecords(records, references, today, true);
    // One problem in all, although the row gives no КПП, ОГРН or ОКТМО: a requisite left empty is
    // not reported as wrong. The assertion also guards the indexing below.
    ASSERT_EQ(outcome.referenceProblems.size(), 1U);
    EXPECT_EQ(outcome.referenceProblems[0].organisation, 1);
    // The code is added to the text because the name fits two rows; for a name that occurs once,
    // as in the test before, the name alone is given.
    EXPECT_EQ(check::describe(outcome.referenceProblems[0], references),
              u"ИНН не из 10 цифр или с неверным контрольным числом (справочник организаций: КЦСО, код ОНМСЗ "
              u"6002)"_qs);
}

// The notes are found by record number whatever the order of the rows ("10" after "9").
TEST(RecordCheck, NotesSayWhatIsWrongByRecordNumber) {
    store::RecordTable records;
    QStringList warned = goodRecord(u"10"_qs);
    warned[Col_Poluchatel_Pol] = u"Ж"_qs;
    warned[Col_Mera_Summa] = u"0"_qs;
    records.appendRow(warned);
    records.appendRow(goodRecord(u"7"_qs));
    QStringList bad = goodRecord(u"8"_qs);
    bad[Col_Poluchatel_SNILS] = u"112-233-445 96"_qs;
    bad[Col_Mera_Summa] = u"-1"_qs;
    records.appendRow(bad);
    // Differs from record 7 in nothing but its number, which does not count, so this record is the
    // repeat.
    records.appendRow(goodRecord(u"9"_qs));

    const auto outcome = std::make_shared<const check::CheckOutcome>(
        check::checkRecords(records, sampleReferences(), today, true));
    // Records 8 and 9 have errors, the repeat being one even without a wrong cell. Record 10 has
    // two warnings but is counted once.
    EXPECT_EQ(outcome->recordsWithError, 2);
    EXPECT_EQ(outcome->recordsWithWarning, 1);
    const std::shared_ptr<const store::RecordNotes> notes = check::problemNotes(outcome, records);
    // A number without a note gives an empty text, so a missing note shows up as a failed
    // comparison instead of an access to an empty optional.
    const auto text = [&](const char* number) {
        return notes->noteOf(number, true).value_or(store::RecordNote()).text;
    };
    // Record 7 exists but has nothing wrong, even though record 9 points to it. "1" and "100" are
    // no records, yet are close to "10" as text, so a match on the beginning of a number would be
    // caught here.
    for (const char* number : {"7", "1", "100", ""})
        EXPECT_FALSE(notes->noteOf(number, true)) << number;
    // One line for each problem, led by the name of its column. The repeat below belongs to no
    // column, so its line has no such lead.
    EXPECT_EQ(text("8"), u"Получатель_СНИЛС: неверное контрольное число СНИЛС\n"
                         u"Мера_Сумма: отрицательное число"_qs);
    EXPECT_EQ(text("9"), u"повтор записи № 7"_qs);
    EXPECT_EQ(text("10"), u"Получатель_Пол: пол не Male и не Female\nМера_Сумма: сумма равна нулю"_qs);
    // The tint of a cell needs no text.
    for (const auto& [number, error] : {std::pair{"8", true}, {"9", true}, {"10", false}}) {
        // With false the note still says whether the record has an error but leaves its text
        // empty. Record 10 has warnings alone, so it has a note whose error flag is false.
        const std::optional<store::RecordNote> note = notes->noteOf(number, false);
        ASSERT_TRUE(note) << number;
        EXPECT_EQ(note->error, error) << number;
        EXPECT_TRUE(note->text.isEmpty()) << number;
    }
}

// The problems come back as they were added, a record's problems as a whole after its cells', also
// across rows without problems, rows with only a whole-record problem and a list appended after.
TEST(ProblemList, GivesBackTheProblemsByRow) {
    // The fields are row, column, kind and earlier row, with -1 where there is no column or no
    // earlier row. In row 1 the whole-record repeat is added between two cell problems, and the
    // list has to move it behind both.
    const std::vector<check::Problem> first = {
        {1, 3, ProblemKind::NotADate, -1}, {1, -1, ProblemKind::Repeat, 0},
        {1, 5, ProblemKind::Missing, -1},  {2, -1, ProblemKind::SnilsOfOtherPerson, 0},
        {2, -1, ProblemKind::Repeat, 0},   {4, 41, ProblemKind::ZeroSum, -1}};
    const std::vector<check::Problem> later = {{6, 0, ProblemKind::ForeignCharacters, -1},
                                               {9, 2, ProblemKind::SnilsForm, -1}};
    check::ProblemList list;
    for (const check::Problem& problem : first)
        list.push_back(problem);
    check::ProblemList laterList(5);
    for (const check::Problem& problem : later)
        laterList.push_back(problem);
    // The second list is emptied into the first and not used again. Its problems keep their row
    // numbers, 6 and 9, and lie after the last row of the first list, so the result stays in row
    // order.
    list.append(std::move(laterList));

    const std::vector<check::Problem> expected = {first[0], first[2], first[1], first[3],
                                                  first[4], first[5], later[0], later[1]};
    EXPECT_EQ(std::vector<check::Problem>(list.begin(), list.end()), expected);
    EXPECT_EQ(list.size(), expected.size());
    // The walk includes rows with nothing to give back: 0 before the first problem, 3, 5, 7 and 8
    // between others, and 10 past the last. For these, ofRow must return an empty range.
    for (int row = 0; row <= 10; ++row) {
        std::vector<check::Problem> ofRow;
        std::copy_if(expected.cbegin(), expected.cend(), std::back_inserter(ofRow),
                     [row](const check::Problem& problem) { return problem.row == row; });
        const check::ProblemList::Range range = list.ofRow(row);
        EXPECT_EQ(std::vector<check::Problem>(range.begin(), range.end()), ofRow) << row;
    }
    EXPECT_TRUE(check::ProblemList().empty());
    EXPECT_EQ(check::ProblemList().begin(), check::ProblemList().end());
}

// A cancel asked for before the report is written leaves no file.
TEST(CheckReport, ACancelLeavesNoFile) {
    store::RecordTable records;
    records.appendRow(goodRecord());
    check::CheckOutcome outcome;
    // The outcome is put together by hand. writeReport writes what it lists and does not check
    // again, so a good sum can stand here as a wrong one.
    outcome.problems.push_back({0, Col_Mera_Summa, ProblemKind::NotANumber, -1});
    QTemporaryDir folder;
    base::Progress progress;
    progress.requestCancel();
    EXPECT_THROW(
        check::writeReport(outcome, records, store::References(), folder.filePath(u"r.csv"_qs), &progress),
        base::OperationCancelled);
    // Hidden entries are included because a file still being built is hidden; leaving them out
    // would let a forgotten temporary file pass.
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Values from imported files that a spreadsheet would take for a formula are written as text.
TEST(CheckReport, ValuesThatLookLikeFormulasAreWrittenAsText) {
    // The second value is the exact bytes of the field. An apostrophe is put before a leading =, +
    // or @, and before a minus unless the value is a plain number or the minus alone: "-2+3" gets
    // one, "-12,50" does not. The first case holds quotes, so the field is also enclosed in quotes
    // and the inner ones are doubled.
    const std::pair<QString, QByteArray> cases[] = {
        {u"=HYPERLINK(\"http://x\")"_qs, "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {u"+7"_qs, "'+7"},
        {u"@SUM(A1)"_qs, "'@SUM(A1)"},
        {u"-2+3"_qs, "'-2+3"},
        {u"-1"_qs, "-1"},
        {u"-12,50"_qs, "-12,50"},
        {u"-"_qs, "-"},
        {u"Иванов"_qs, "Иванов"},
    };
    for (const auto& [value, written] : cases) {
        store::RecordTable records;
        QStringList record = goodRecord();
        record[Col_Mera_Summa] = value;
        records.appendRow(record);
        check::CheckOutcome outcome;
        outcome.problems.push_back({0, Col_Mera_Summa, ProblemKind::NotANumber, -1});

        QTemporaryDir folder;
        const base::WriteResult result =
            check::writeReport(outcome, records, store::References(), folder.filePath(u"r.csv"_qs));
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        QFile report(result.path);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QList<QByteArray> fields = report.readAll().split('\n').value(1).split(';');
        ASSERT_GE(fields.size(), 6);
        EXPECT_EQ(fields[5], written) << value.toStdString();
    }
}

// Every line says its level; a requisite of the organisation reference follows the records' lines,
// without a record, naming the organisation.
TEST(CheckReport, LevelsAndTheOrganisationReference) {
    store::RecordTable records;
    records.appendRow(goodRecord(u"5"_qs));
    store::References references;
    references.organisations.appendRow({u"КЦСО"_qs, u"4523"_qs, u"2900101"_qs, u"2901012345"_qs});
    check::CheckOutcome outcome;
    // The sum is added before the gender, and the report keeps that order. The levels are not part
    // of a problem: they follow from its kind and column, an error for the sum and a warning for
    // the gender.
    outcome.problems.push_back({0, Col_Mera_Summa, ProblemKind::NotANumber, -1});
    outcome.problems.push_back({0, Col_Poluchatel_Pol, ProblemKind::UnknownGender, -1});
    outcome.referenceProblems.push_back({0, Col_ONMSZ_sprOrg_ECP_INN, ProblemKind::WrongInn});

    QTemporaryDir folder;
    const base::WriteResult result =
        check::writeReport(outcome, records, references, folder.filePath(u"r.csv"_qs));
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    QFile report(result.path);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString expected =
        u"Номер записи;СНИЛС получателя;Фамилия;Имя;Поле;Значение;Уровень;Проблема\r\n"
        u"5;112-233-445 95;Иванова;Мария;Мера_Сумма;1234,50;ошибка;не число\r\n"
        u"5;112-233-445 95;Иванова;Мария;Получатель_Пол;Female;предупреждение;пол не Male и не Female\r\n"
        u";;;;ОНМСЗ_ЕЦП_ИНН;2901012345;предупреждение;ИНН не из 10 цифр или с неверным контрольным числом "
        u"(справочник организаций: КЦСО)\r\n"_qs;
    // The file starts with the UTF-8 byte order mark, by which a spreadsheet can tell the encoding
    // of the Cyrillic text. Comparing the raw bytes also fixes the "\r\n" line ends, which reading
    // in text mode could hide.
    EXPECT_EQ(report.readAll(), "\xEF\xBB\xBF" + expected.toUtf8());
}

} // namespace
