// The record check on small tables: the SNILS rule, each rule at its edge, repeats, and the
// problems in words.

#include "check/RecordCheck.h"
#include "check/CheckReport.h"
#include "check/Snils.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using check::ProblemKind;
using check::SnilsVerdict;

const QDate today(2026, 12, 15);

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

// A record that passes every check; the cases change one cell or a few.
QStringList goodRecord(const QString& number = u"1"_qs) {
    QStringList cells(storageDataColCount);
    cells[Col_NomerZapisi] = number;
    cells[Col_Poluchatel_SNILS] = u"112-233-445 95"_qs;
    cells[Col_Poluchatel_Family] = u"Иванова"_qs;
    cells[Col_Poluchatel_Name] = u"Мария"_qs;
    cells[Col_Poluchatel_Pol] = u"Female"_qs;
    cells[Col_Poluchatel_BirthDate] = u"12.03.1984"_qs;
    cells[Col_Mera_DataResheniyaONaznachenii] = u"15.01.2024"_qs;
    cells[Col_Mera_DataNachalaDeystviya] = u"01.01.2024"_qs;
    cells[Col_Mera_DataOkonchaniyaDeistviya] = u"31.12.2024"_qs;
    cells[Col_Mera_Summa] = u"1234,50"_qs;
    cells[Col_ONMSZ_EGISSO_KodONMSZ] = u"4523"_qs;
    cells[Col_ONMSZ_sprOrg_name] = u"КЦСО"_qs;
    cells[Col_Mera_EGISSO_IdentifikatorLMSZ] = u"lmsz-1"_qs;
    cells[Col_Mera_sprMera_Name] = u"Мера 1"_qs;
    return cells;
}

References sampleReferences() {
    References references;
    references.organisations.appendRow({u"КЦСО"_qs, u"4523"_qs});
    references.measures.appendRow({u"Мера 1"_qs, u"lmsz-1"_qs});
    return references;
}

using Found = std::vector<std::pair<int, ProblemKind>>;

Found problemsOf(const QStringList& cells) {
    RecordTable records;
    records.appendRow(cells);
    const check::CheckOutcome outcome = check::checkRecords(records, sampleReferences(), today);
    Found found;
    for (const check::Problem& problem : outcome.problems)
        found.emplace_back(problem.column, problem.kind);
    EXPECT_EQ(outcome.recordsWithProblem, found.empty() ? 0 : 1);
    return found;
}

struct RuleCase {
    const char* what;
    std::vector<std::pair<int, const char*>> cells;
    Found expected;
};

TEST(RecordCheck, EachRuleAtItsEdge) {
    const RuleCase cases[] = {
        {"all right", {}, {}},
        {"birth today",
         {{Col_Poluchatel_BirthDate, "15.12.2026"}, {Col_Mera_DataResheniyaONaznachenii, ""}},
         {{Col_Mera_DataResheniyaONaznachenii, ProblemKind::Missing}}},
        {"birth tomorrow",
         {{Col_Poluchatel_BirthDate, "16.12.2026"}, {Col_Mera_DataResheniyaONaznachenii, ""}},
         {{Col_Mera_DataResheniyaONaznachenii, ProblemKind::Missing},
          {Col_Poluchatel_BirthDate, ProblemKind::BirthInFuture}}},
        {"birth the day before the decision", {{Col_Poluchatel_BirthDate, "14.01.2024"}}, {}},
        {"birth on the decision day",
         {{Col_Poluchatel_BirthDate, "15.01.2024"}},
         {{Col_Poluchatel_BirthDate, ProblemKind::BirthNotBeforeDecision}}},
        {"grounds person born after the decision",
         {{Col_LicoOsnovanie_SNILS, "123-456-789 64"}, {Col_LicoOsnovanie_BirthDate, "16.01.2024"}},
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
         {{Col_LicoOsnovanie_SNILS, "123-456-789 65"}},
         {{Col_LicoOsnovanie_SNILS, ProblemKind::SnilsControlNumber}}},
        {"sums with a point, two decimals, zero",
         {{Col_Mera_Summa, "0.00"}, {Col_Mera_SummaEcvivalent, "980.5"}},
         {}},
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
    };
    for (const RuleCase& rule : cases) {
        QStringList cells = goodRecord();
        for (const auto& [column, text] : rule.cells)
            cells[column] = QString::fromUtf8(text);
        EXPECT_EQ(problemsOf(cells), rule.expected) << rule.what;
    }
}

// A repeat is equal in every imported field; the record number and the completed columns do
// not count, and the cells are compared one by one, not as one run of text.
TEST(RecordCheck, FindsRepeatsOfEarlierRecords) {
    RecordTable records;
    records.appendRow(goodRecord(u"1"_qs));
    QStringList otherMeasure = goodRecord(u"2"_qs);
    otherMeasure[Col_Mera_EGISSO_IdentifikatorLMSZ] = u"lmsz-2"_qs;
    records.appendRow(otherMeasure);
    QStringList shifted = goodRecord(u"3"_qs);
    shifted[Col_Poluchatel_Family] = u"Иванов"_qs;
    shifted[Col_Poluchatel_Name] = u"аМария"_qs;
    records.appendRow(shifted);
    QStringList repeat = goodRecord(u"4"_qs);
    repeat[Col_Mera_sprMera_ECP_KodMSZ] = u"0101"_qs;
    records.appendRow(repeat);
    records.appendRow(otherMeasure);

    const check::CheckOutcome outcome = check::checkRecords(records, References(), today);
    std::vector<std::pair<int, int>> repeats;
    for (const check::Problem& problem : outcome.problems) {
        if (problem.kind == ProblemKind::Repeat)
            repeats.emplace_back(problem.row, problem.earlierRow);
    }
    EXPECT_EQ(repeats, (std::vector<std::pair<int, int>>{{3, 0}, {4, 1}}));
    EXPECT_EQ(outcome.counts[static_cast<int>(ProblemKind::Repeat)], 2);
    // Every record also misses its references here: the problems stand by row, a repeat after
    // the record's other problems, though the repeats are found apart from the other checks.
    EXPECT_EQ(outcome.recordsWithProblem, 5);
    std::vector<std::pair<int, ProblemKind>> order;
    for (const check::Problem& problem : outcome.problems)
        order.emplace_back(problem.row, problem.kind);
    std::vector<std::pair<int, ProblemKind>> expected;
    for (int row = 0; row < 5; ++row) {
        expected.emplace_back(row, ProblemKind::OrganisationNotFound);
        expected.emplace_back(row, ProblemKind::MeasureNotFound);
        if (row >= 3)
            expected.emplace_back(row, ProblemKind::Repeat);
    }
    EXPECT_EQ(order, expected);
}

TEST(RecordCheck, NotesSayWhatIsWrongByRecordNumber) {
    RecordTable records;
    records.appendRow(goodRecord(u"7"_qs));
    QStringList bad = goodRecord(u"8"_qs);
    bad[Col_Poluchatel_SNILS] = u"112-233-445 96"_qs;
    bad[Col_Mera_Summa] = u"-1"_qs;
    records.appendRow(bad);
    records.appendRow(goodRecord(u"9"_qs));

    const check::CheckOutcome outcome = check::checkRecords(records, sampleReferences(), today);
    EXPECT_EQ(outcome.recordsWithProblem, 2);
    const QHash<QString, QString> notes = check::problemNotes(outcome, records);
    EXPECT_EQ(notes, (QHash<QString, QString>{
                         {u"8"_qs, u"Получатель_СНИЛС: неверное контрольное число СНИЛС\n"
                                   u"Мера_Сумма: отрицательное число"_qs},
                         {u"9"_qs, u"повтор записи № 7"_qs},
                     }));
}

// Values from imported files that a spreadsheet would take for a formula are written as text.
TEST(CheckReport, ValuesThatLookLikeFormulasAreWrittenAsText) {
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
        RecordTable records;
        QStringList record = goodRecord();
        record[Col_Mera_Summa] = value;
        records.appendRow(record);
        check::CheckOutcome outcome;
        outcome.problems.push_back({0, Col_Mera_Summa, ProblemKind::NotANumber, -1});
        outcome.recordsWithProblem = 1;

        QTemporaryDir folder;
        const files::WriteResult result = check::writeReport(outcome, records, folder.filePath(u"r.csv"_qs));
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        QFile report(result.path);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QList<QByteArray> fields = report.readAll().split('\n').value(1).split(';');
        ASSERT_GE(fields.size(), 6);
        EXPECT_EQ(fields[5], written) << value.toStdString();
    }
}

} // namespace
