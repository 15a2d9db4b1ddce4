// The summary by organisation and measure: its rows and totals, exact sums, and the records it says
// a package leaves out, which the package export must agree with.

#include "export/SelectionSummary.h"
#include "export/PackageExport.h"
#include "export/PackageTestSupport.h"

#include <vector>

namespace {

struct SumCase {
    const char* name;
    std::vector<QByteArray> terms;
    QString total;
};

class SumTotalTest : public ::testing::TestWithParam<SumCase> {};

TEST_P(SumTotalTest, AddsExactlyAndShowsTheRegionalForm) {
    exports::SumTotal total;
    for (const QByteArray& term : GetParam().terms)
        total.add(*store::sumValue(term));
    EXPECT_EQ(total.text(), GetParam().total);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SumTotalTest,
    ::testing::Values(SumCase{"Nothing", {}, u"0,00"_qs},
                      // Ten binary tenths would not make one.
                      SumCase{"TenTenths", std::vector<QByteArray>(10, "0,1"), u"1,00"_qs},
                      SumCase{"KopecksWithPointOrComma", {"1234,5", "0.05", "100"}, u"1334,55"_qs},
                      SumCase{"MoreDecimalsThanKopecks", {"0,125", "1"}, u"1,125"_qs},
                      SumCase{"TwelfthDecimalBesideMillions",
                              {"0,000000000001", "9000000000"},
                              u"9000000000,000000000001"_qs},
                      // Negative totals keep their fraction apart from the whole units.
                      SumCase{"NegativeWithFraction", {"-1,5", "0,25"}, u"-1,25"_qs},
                      SumCase{"NegativeBelowOne", {"-0,75"}, u"-0,75"_qs},
                      SumCase{"CancelledOut", {"-0,5", "0,5"}, u"0,00"_qs},
                      SumCase{"BeyondSixtyFourBits",
                              {"9223372036854775807", "1"},
                              u"сумма больше 9 223 372 036 854 775 807"_qs}),
    [](const auto& test) { return std::string(test.param.name); });

// Two organisations and two measures of the references; records of each case below.
class SelectionSummaryTest : public ::testing::Test {
protected:
    SelectionSummaryTest() {
        for (const QString& name : {u"Орг Б"_qs, u"Орг А"_qs})
            run.references.organisations.appendRow({name, name + u"-код"_qs});
        for (const QString& name : {u"Мера 2"_qs, u"Мера 1"_qs})
            run.references.measures.appendRow({name, name + u"-ид"_qs});
    }

    // A record of Иванов Иван, born 01.02.1980, unless another family name is given.
    void add(const QString& organisation, const QString& measure, const QString& snils, const QString& sum,
             const QString& equivalent, bool sentBefore = false, const QString& family = u"Иванов"_qs) {
        run.selection.appendRow(record({{Col_NomerZapisi, QString::number(run.selection.rowCount() + 1)},
                                        {Col_Poluchatel_SNILS, snils},
                                        {Col_Poluchatel_Family, family},
                                        {Col_Poluchatel_Name, u"Иван"_qs},
                                        {Col_Poluchatel_BirthDate, u"01.02.1980"_qs},
                                        {Col_Mera_DataResheniyaONaznachenii, u"10.01.2024"_qs},
                                        {Col_Mera_Summa, sum},
                                        {Col_Mera_SummaEcvivalent, equivalent},
                                        {Col_ONMSZ_EGISSO_KodONMSZ, u"9999"_qs},
                                        {Col_ONMSZ_sprOrg_name, organisation},
                                        {Col_Mera_sprMera_Name, measure}}));
        sent.push_back(sentBefore ? exports::PastExport::Sent : exports::PastExport::None);
    }

    exports::SelectionSummary summarise() const {
        return exports::summariseRecords(run.selection, run.references, sent, run.chance.today());
    }

    static QList<QStringList> cellsOf(const exports::SelectionSummary& summary) {
        QList<QStringList> cells;
        for (const exports::SummaryRow& row : summary.rows)
            cells.append(exports::summaryCells(row));
        cells.append(exports::summaryCells(summary.total));
        return cells;
    }

    TestRun run;
    exports::PastExports sent;
};

// A recipient by the digits of the SNILS however written, sums with kopecks, and each reason the
// package has for leaving a record out: rows by name, codes after names, totals last.
TEST_F(SelectionSummaryTest, RowsByOrganisationAndMeasureWithWhatThePackageLeavesOut) {
    add(u"Орг А"_qs, u"Мера 1"_qs, u"112-233-445 95"_qs, u"100,10"_qs, u"1,5"_qs);
    add(u"Орг А"_qs, u"Мера 1"_qs, u"11223344595"_qs, u"200.2"_qs, QString());
    add(u"Орг А"_qs, u"Мера 1"_qs, u"222-333-444 01"_qs, u"0,05"_qs, u"нет"_qs);
    add(u"Орг А"_qs, u"Мера 2"_qs, u"112 233 445 95"_qs, u"1000"_qs, u"1000"_qs);
    add(u"Орг Б"_qs, u"Мера 1"_qs, u"333-444-555 66"_qs, u"10,01"_qs, QString(), true);
    add(QString(), u"Мера 1"_qs, u"444-555-666 77"_qs, u"5"_qs, QString());
    add(u"Орг Б"_qs, u"Мера 2"_qs, u"555-666-777 88"_qs, u"1"_qs, QString());
    add(u"Орг Б"_qs, u"Мера 2"_qs, u"555 666 777 88"_qs, u"2"_qs, QString(), false, u"Петров"_qs);
    add(u"Орг Б"_qs, u"Мера 2"_qs, QString(), u"3"_qs, QString());
    add(u"Орг Б"_qs, u"Мера 2"_qs, u"нет"_qs, u"4"_qs, QString());
    // A record sent before does not take the first place of its group: the others still go.
    add(u"Орг А"_qs, u"Мера 2"_qs, u"666-777-888 99"_qs, u"7"_qs, QString(), true, u"Петров"_qs);
    add(u"Орг А"_qs, u"Мера 2"_qs, u"666-777-888 99"_qs, u"8"_qs, QString());

    const QList<QStringList> expected = {
        {u"Орг А"_qs, u"Мера 1"_qs, u"3"_qs, u"2"_qs, u"300,35"_qs, u"1,50"_qs, u"0"_qs, QString()},
        {u"Орг А"_qs, u"Мера 2"_qs, u"3"_qs, u"2"_qs, u"1015,00"_qs, u"1000,00"_qs, u"1"_qs,
         u"уже выгружались ранее: 1"_qs},
        {u"Орг Б"_qs, u"Мера 1"_qs, u"1"_qs, u"1"_qs, u"10,01"_qs, u"0,00"_qs, u"1"_qs,
         u"уже выгружались ранее: 1"_qs},
        {u"Орг Б"_qs, u"Мера 2"_qs, u"4"_qs, u"1"_qs, u"10,00"_qs, u"0,00"_qs, u"4"_qs,
         u"не указан СНИЛС получателя: 1, СНИЛС получателя не содержит цифр: 1, один СНИЛС у разных людей: 2"_qs},
        {u"код ОНМСЗ 9999"_qs, u"Мера 1"_qs, u"1"_qs, u"1"_qs, u"5,00"_qs, u"0,00"_qs, u"1"_qs,
         u"не найдены в справочниках организация или мера: 1"_qs},
        {u"Итого"_qs, QString(), u"12"_qs, u"6"_qs, u"1340,36"_qs, u"1001,50"_qs, u"7"_qs,
         u"не найдены в справочниках организация или мера: 1, не указан СНИЛС получателя: 1, СНИЛС "
         u"получателя не "
         u"содержит цифр: 1, один СНИЛС у разных людей: 2, уже выгружались ранее: 2"_qs}};
    EXPECT_EQ(cellsOf(summarise()), expected);
}

// The package export of the same records carries exactly those the summary does not leave out.
TEST_F(SelectionSummaryTest, AgreesWithThePackageExport) {
    const QString organisations[] = {u"Орг А"_qs, u"Орг Б"_qs, u"Орг В"_qs};
    const QString measures[] = {u"Мера 1"_qs, u"Мера 2"_qs};
    for (int i = 0; i < 300; ++i) {
        const QString snils =
            i % 17 == 0 ? QString() : QStringLiteral("100-000-%1 00").arg(i % 40, 3, 10, QChar(u'0'));
        add(organisations[i % 3], measures[i % 2], snils, QString::number(i) + u",5"_qs, QString(),
            i % 11 == 0, i % 23 == 0 ? u"Петров"_qs : u"Иванов"_qs);
    }
    const exports::SelectionSummary summary = summarise();

    exports::PackageRequest request{run.selection, run.references, u"0457"_qs, run.exportDir(), true};
    request.pastExports = sent;
    const exports::PackageOutcome outcome = exports::exportPackage(request, run.chance, run.log);
    ASSERT_FALSE(outcome.file().isEmpty()) << run.log.lines().join(u'\n').toStdString();
    EXPECT_GT(summary.total.leftOut[static_cast<size_t>(exports::LeftOutReason::DifferentPeople)], 0);
    EXPECT_EQ(outcome.records, summary.total.records - summary.total.leftOutCount());
}

// Two reference rows of one name are two organisations (or measures), as in the package: a row
// each, told apart by their codes. One SNILS under two of them is a decision in each, so
// different names there are no sign of two people.
TEST_F(SelectionSummaryTest, ReferenceRowsOfOneNameHaveARowEach) {
    run.references.organisations.appendRow({u"КЦСО"_qs, u"6001"_qs, u"2960001"_qs});
    run.references.organisations.appendRow({u"КЦСО"_qs, u"6002"_qs, u"2960002"_qs});
    run.references.measures.appendRow({u"ЕДВ"_qs, u"101"_qs});
    run.references.measures.appendRow({u"ЕДВ"_qs, u"102"_qs});
    // The rows of the references the records are completed from, after the two of the fixture.
    const std::tuple<int, int, QString> records[] = {
        {2, 2, u"Иванов"_qs}, {3, 2, u"Петров"_qs}, {2, 3, u"Иванов"_qs}, {3, 2, u"Петров"_qs}};
    for (const auto& [organisation, measure, family] : records) {
        add(QString(), QString(), u"112-233-445 95"_qs, u"10"_qs, QString(), false, family);
        store::RecordRow& row = run.selection.row(run.selection.rowCount() - 1);
        row.linkOrganisation(run.references.organisations.row(organisation));
        row.linkMeasure(run.references.measures.row(measure));
    }

    const QList<QStringList> expected = {
        {u"КЦСО (код ОНМСЗ 6001)"_qs, u"ЕДВ (ЛМСЗ 101)"_qs, u"1"_qs, u"1"_qs, u"10,00"_qs, u"0,00"_qs,
         u"0"_qs, QString()},
        {u"КЦСО (код ОНМСЗ 6001)"_qs, u"ЕДВ (ЛМСЗ 102)"_qs, u"1"_qs, u"1"_qs, u"10,00"_qs, u"0,00"_qs,
         u"0"_qs, QString()},
        {u"КЦСО (код ОНМСЗ 6002)"_qs, u"ЕДВ (ЛМСЗ 101)"_qs, u"2"_qs, u"1"_qs, u"20,00"_qs, u"0,00"_qs,
         u"0"_qs, QString()},
        {u"Итого"_qs, QString(), u"4"_qs, u"1"_qs, u"40,00"_qs, u"0,00"_qs, u"0"_qs, QString()}};
    EXPECT_EQ(cellsOf(summarise()), expected);
}

TEST_F(SelectionSummaryTest, NoRecordsGiveTotalsOfNothing) {
    const exports::SelectionSummary summary = summarise();
    EXPECT_TRUE(summary.rows.empty());
    EXPECT_EQ(
        exports::summaryCells(summary.total),
        (QStringList{u"Итого"_qs, QString(), u"0"_qs, u"0"_qs, u"0,00"_qs, u"0,00"_qs, u"0"_qs, QString()}));
}

// The file a spreadsheet opens: a byte-order mark, ';' between fields, quotes where a field needs
// them, CR LF; Python's csv module reads back the rows the table shows.
TEST_F(SelectionSummaryTest, SavedFileReadsBackAsTheRows) {
    add(u"Орг \"А\"; филиал"_qs, u"Мера 1"_qs, u"112-233-445 95"_qs, u"100,10"_qs, QString());
    const exports::SelectionSummary summary = summarise();
    const QString path = run.path(u"Сводка.csv"_qs);
    ASSERT_EQ(exports::saveSummary(summary, path), QString());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\xD0\x9E\xD0\x9D\xD0\x9C\xD0\xA1\xD0\x97;"));
    EXPECT_EQ(bytes.count("\r\n"), 3);
    // Python's csv module, a second reader, where it is on the path (not under Wine).
    if (!python3().isEmpty()) {
        const QString script =
            u"import csv, json, sys\n"
            "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
            "    json.dump(list(csv.reader(f, delimiter=';', strict=True)), sys.stdout)\n"_qs;
        EXPECT_EQ(jsonRows(runPythonForJson(script, path).array()),
                  QList<QStringList>{exports::summaryCaptions()} + cellsOf(summary));
    }

    // A folder in the way: the error says why, and nothing is left behind.
    const QString blocked = run.path(u"папка"_qs);
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_NE(exports::saveSummary(summary, blocked), QString());
    EXPECT_EQ(QDir(run.home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Сводка.csv"_qs});
}

} // namespace
