// The package export: grouping and order, the file, the log, and the cases that must not
// lose, repeat or overwrite data.

#include "export/PackageExport.h"
#include "base/VisibleText.h"
#include "export/PackageTestSupport.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs the whole package export on small selections and compares the file, the log and the
// returned outcome with what is expected. A test fills the selection, adjusts the fixture's
// settings, exports, and then reads the file back either by lines or through Python's CSV reader.
// Clock, identifiers and random draws are pinned, so expected values depend on the order of
// writing: the package line takes the first identifier, and each decision takes the next one and
// three draws. The later tests cover name clashes, parallel exports, refusals and records sent
// before.
const QString ruleLine(114, u'-');
const QByteArray bom("\xEF\xBB\xBF");
// The pinned time as it stands at the start of a file name. It does not move between exports, so
// two exports with equal counts want the same name.
const QString stamp = u"2026-12-15_13-05-09"_qs;

// A package export of the selection in a program folder of its own.
class PackageExport : public ::testing::Test {
protected:
    PackageExport() {
        // The order of these rows matters: groups come out in reference order, so Орг А precedes
        // Орг Б whatever the order of the selection.
        for (const QString& name : {u"Орг А"_qs, u"Орг Б"_qs})
            run.references.organisations.appendRow({name, name + u"-код"_qs});
        for (const QString& name : {u"Мера 1"_qs, u"Мера 2"_qs})
            run.references.measures.appendRow({name, name + u"-ид"_qs});
    }

    // Exports the selection of `from` into `exportDir`, which other runs may share.
    static exports::PackageOutcome exportFrom(TestRun& from, const QString& supplierCode,
                                              const QString& exportDir, bool enriched = true) {
        // Works on the run it is given and touches no member of the fixture, which lets several
        // threads call it at once, each with a run of its own.
        exports::PackageOutcome outcome = exports::exportPackage(
            {from.selection, from.references, supplierCode, exportDir, enriched}, from.chance, from.log);
        // The selection is emptied as the session does when the export asks for it.
        if (outcome.selectionToEmpty)
            from.selection.clear();
        return outcome;
    }
    // Reads the members at the time of the call, so a test has to set the supplier code, folder or
    // flag before it.
    void exportPackage() { outcome = exportFrom(run, supplierCode, exportDir, enriched); }

    // A selected record; its number also makes its sum, so payment lines show whose they are. The
    // patronymic shows whose cells a decision line took: it does not tell one person from another.
    void select(int number, const QString& snils, const QString& organisation, const QString& measure,
                const QString& decisionDate, const QString& patronymic = QString()) {
        // Organisation and measure are given by name alone, without a link to a reference row.
        // Record 4 gets the sum 4 and so the payment line with 4.00. The patronymic goes into the
        // SurName column; the surname has its own column, Family.
        run.selection.appendRow(record({{Col_NomerZapisi, QString::number(number)},
                                        {Col_Poluchatel_SNILS, snils},
                                        {Col_Poluchatel_SurName, patronymic},
                                        {Col_Mera_DataResheniyaONaznachenii, decisionDate},
                                        {Col_Mera_Summa, QString::number(number)},
                                        {Col_ONMSZ_sprOrg_name, organisation},
                                        {Col_Mera_sprMera_Name, measure}}));
    }

    // The package's lines (the file split at CR LF) after checking its mark and its last line end.
    QStringList packageLines(const QString& name) const {
        const QByteArray bytes = run.exportedBytes(name);
        EXPECT_TRUE(bytes.startsWith(bom));
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // The text ends with CR LF, so the split leaves an empty last item, which is removed next.
        // A CR LF inside a quoted value would be split as well; tests with such values need a real
        // CSV reader.
        QStringList lines = QString::fromUtf8(bytes.mid(bom.size())).split(u"\r\n"_qs);
        lines.removeLast();
        return lines;
    }

    // The log of the export, without its heading.
    QStringList exportLog() const {
        // Counts from the start of the log, so the heading that is checked and cut off is that of
        // the first export in this run.
        const QStringList& lines = run.log.lines();
        EXPECT_EQ(lines.mid(0, 4),
                  (QStringList{QString(), ruleLine, u"Выгрузка выборки записей в пакеты ЕЦП"_qs, ruleLine}));
        return lines.mid(4);
    }

    // Built by the export's own writer, so a comparison with it proves the header's place in the
    // file and not the wording of its captions.
    static QString headerLine() {
        QByteArray out;
        exports::appendHeaderLine(out);
        return QString::fromUtf8(out);
    }
    // A line with no field set. The packages compared here in full end with two of them.
    static QString fillerLine() { return packageLine({}); }
    // Field 29 holds the sum with two decimals; as the sum equals the record number, payment(4)
    // can only belong to record 4.
    static QString payment(int number) { return packageLine({{29, QString::number(number) + u".00"_qs}}); }
    static QString decision(int uuid, const QString& number, const QString& snils, const QString& patronymic,
                            const QString& date) {
        // Field numbers here count from 1, while rows from the CSV reader are indexed from 0: the
        // SNILS is field 5 here and index 4 there. The one decision date fills field 14 and, with
        // a fixed time added, field 15.
        return packageLine({{3, pinnedUuid(uuid)},
                            {5, snils},
                            {8, patronymic},
                            {13, number},
                            {14, date},
                            {15, date + u"T10:00:00"_qs},
                            {52, u"true"_qs}});
    }

    // Has to stay above exportDir, whose initial value is asked of this object; members are
    // initialised in the order of their declaration.
    TestRun run;
    QString supplierCode = u"0457"_qs;
    // Tells the export whether the records were completed from the references; false leads to an
    // error message of its own.
    bool enriched = true;
    QString exportDir = run.exportDir();
    exports::PackageOutcome outcome;
};

// A package without a single decision would load as an empty delivery: nothing is written, and
// one error line says why, naming what to do when the operator skipped a step.
struct NothingToWriteCase {
    // Becomes part of the test's name in GoogleTest, so it may hold only ASCII letters and digits
    // and must differ from case to case.
    const char* name;
    bool enriched;
    QList<QStringList> records; // SNILS, organisation, measure
    // One digit for each count, picked out by position: "212" stands for 2 organisations, 1
    // measure and 2 recipients. A count above 9 would not fit.
    QString counts;             // organisations, measures, recipients
    QString error;
};

class PackageNothingToWrite : public PackageExport,
                              public ::testing::WithParamInterface<NothingToWriteCase> {};

TEST_P(PackageNothingToWrite, WritesNoFileAndSaysWhy) {
    const NothingToWriteCase& c = GetParam();
    enriched = c.enriched;
    // Numbers run on from the present row count, so no record number repeats; a repeated one would
    // end the export with another error and an emptied selection.
    for (const QStringList& r : c.records)
        select(run.selection.rowCount() + 1, r[0], r[1], r[2], u"01.01.2024"_qs);
    exportPackage();

    // The counts are logged before the refusal and cover the distinct values as selected,
    // including empty and unknown ones. In NoneWithARecipient, Орг А and the unknown name make 2
    // organisations, and the empty SNILS and 222 make 2 recipients.
    EXPECT_EQ(exportLog(),
              (QStringList{u"Определён код поставщика: 0457"_qs, u"Формирование разных выборок:"_qs,
                           u"Количество найденных ОНМСЗ: "_qs + c.counts[0],
                           u"Количество найденных мер: "_qs + c.counts[1],
                           u"Количество найденных СНИЛС: "_qs + c.counts[2],
                           u"Обнаружены ошибки:  "_qs + c.error, u"Выгрузка данных отменена"_qs}));
    EXPECT_EQ(run.log.errorCount(), 1);
    // Not even the folder is made when there is nothing to write.
    EXPECT_FALSE(QDir(exportDir).exists());
    EXPECT_EQ(outcome.file(), QString());
}

// The flag picks the message, not the cells: the record of NeverCompleted also opens
// NoneInTheReferences, where it counts as missing from the references. When records drop out for
// different reasons, the error lists each reason with its own count.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackageNothingToWrite,
    ::testing::Values(
        NothingToWriteCase{
            "EmptySelection",
            true,
            {},
            u"000"_qs,
            u"Выборка записей пуста, выгружать нечего: добавьте записи кнопкой «Добавить записи в "
            u"выборку» (шаг select)"_qs},
        NothingToWriteCase{"NeverCompleted",
                           false,
                           {{u"111"_qs, QString(), QString()}},
                           u"111"_qs,
                           u"Записи не дополнены данными из справочников, выгружать нечего: сначала нажмите "
                           u"«Добавить данные из справочников» (шаг enrich), затем снова добавьте записи в "
                           u"выборку"_qs},
        NothingToWriteCase{"NoneInTheReferences",
                           true,
                           {{u"111"_qs, QString(), QString()}, {u"222"_qs, u"Орг А"_qs, u"Мера 9"_qs}},
                           u"222"_qs,
                           u"Ни одна запись выборки не может быть выгружена, выгружать нечего: не найдены в "
                           u"справочниках организация или мера: 2"_qs},
        NothingToWriteCase{
            "NoneWithARecipient",
            true,
            {{QString(), u"Орг А"_qs, u"Мера 1"_qs}, {u"222"_qs, u"Нет такой"_qs, u"Мера 1"_qs}},
            u"212"_qs,
            u"Ни одна запись выборки не может быть выгружена, выгружать нечего: не найдены в "
            u"справочниках организация или мера: 1, не указан СНИЛС получателя: 1"_qs}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The supplier code stands in the package line among comma-separated fields: blanks around it
// are dropped, and a code that would break the line stops the export before anything is counted.
struct SupplierCodeCase {
    QString typed;
    QString written; // the code in the package, or empty when the export stops
    // Empty for a code that is accepted; the test chooses its branch by this field.
    QString error;
};

class PackageSupplierCode : public PackageExport, public ::testing::WithParamInterface<SupplierCodeCase> {};

TEST_P(PackageSupplierCode, IsTrimmedAndCheckedBeforeAnythingIsWritten) {
    const SupplierCodeCase& c = GetParam();
    // A record that could be exported, so that the supplier code alone decides whether a package
    // appears.
    select(1, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    supplierCode = c.typed;
    exportPackage();

    const QStringList log = exportLog();
    if (c.error.isEmpty()) {
        // The log already shows the code without the blanks around it, just as the package holds
        // it.
        EXPECT_EQ(log.first(), u"Определён код поставщика: "_qs + c.written);
        ASSERT_EQ(run.exportedFiles().size(), 1);
        if (!python3().isEmpty()) { // a second reader of the package, where there is one
            EXPECT_EQ(readWithPythonCsv(exportDir + run.exportedFiles().first())[1][0], c.written);
        }
        return;
    }
    // These two lines are the whole log after the heading: no counts come before them, because the
    // code is checked first.
    EXPECT_EQ(log, (QStringList{u"Обнаружены ошибки:  "_qs + c.error, u"Выгрузка данных отменена"_qs}));
    EXPECT_EQ(run.log.errorCount(), 1);
    // The selection survives this error, unlike the one for repeated record numbers, so the export
    // can be run again with another code.
    EXPECT_EQ(run.selection.rowCount(), 1);
    EXPECT_FALSE(QDir(exportDir).exists());
}

// The log shows a control character of the code as U+FFFD.
SupplierCodeCase holding(const QString& code, const QString& what) {
    // Makes the expected error for a code with one forbidden character. An empty second field
    // marks the case as one that stops the export.
    return {code, QString(),
            u"Код РУВ поставщика информации «"_qs + base::visibleText(code) + u"» содержит "_qs + what +
                u", а в пакете он стоит в строке, поля которой разделены запятыми"_qs};
}

const QString missingCode = u"Не указан код РУВ поставщика информации"_qs;
const QString breakOrControl = u"управляющий символ или перевод строки"_qs;

// Tabs, blanks and no-break spaces at the ends are trimmed, yet a CR LF at the end is refused, not
// trimmed. Letters, hyphens and slashes are fine, so the code need not be a number. A semicolon
// and angle quotes are refused too, although the fields are parted by commas.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackageSupplierCode,
    ::testing::Values(SupplierCodeCase{u" \t0457\u00A0 "_qs, u"0457"_qs, QString()},
                      SupplierCodeCase{u"Р-29/1"_qs, u"Р-29/1"_qs, QString()},
                      SupplierCodeCase{QString(), QString(), missingCode},
                      SupplierCodeCase{u" \t "_qs, QString(), missingCode},
                      holding(u"04 57"_qs, u"пробел"_qs), holding(u"04,57"_qs, u"запятую"_qs),
                      holding(u"04;57"_qs, u"точку с запятой"_qs), holding(u"04\"57"_qs, u"кавычку"_qs),
                      holding(u"«0457»"_qs, u"кавычку"_qs), holding(u"0457\r\n"_qs, breakOrControl),
                      holding(u"04\u000157"_qs, breakOrControl)));

TEST_F(PackageExport, GroupsFollowTheReferencesAndRecipientsTheirFirstAppearance) {
    // First in the selection and last in the package, since Орг Б stands second in the reference.
    // It also puts 111 ahead of 222 for every group that follows.
    select(1, u"111"_qs, u"Орг Б"_qs, u"Мера 1"_qs, u"10.05.2024"_qs, u"Борисов"_qs);
    select(2, u"222"_qs, u"Орг А"_qs, u"Мера 2"_qs, u"01.03.2025"_qs, u"Вторых"_qs);
    // Under Орг А and Мера 2 the recipient 222 was selected before this record, but 111 is still
    // written first: the order comes from the first appearance in the whole selection, not within
    // the group.
    select(3, u"111"_qs, u"Орг А"_qs, u"Мера 2"_qs, u"01.01.2023"_qs, u"Ранний"_qs);
    select(4, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"15.12.2030"_qs, u"Будущий"_qs);
    select(5, u"111"_qs, u"Орг А"_qs, u"Мера 2"_qs, u"01.06.2024"_qs, u"Последний"_qs);
    select(6, u"222"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"не дата"_qs, u"Шестой"_qs);
    exportPackage();

    // Six records make five decisions because records 3 and 5 share organisation, measure and
    // recipient; each record still has its own payment line.
    const QString name = stamp + u"_resh-5_fact-6.csv"_qs;
    ASSERT_EQ(run.exportedFiles(), QStringList{name});
    const QString today = u"2026-12-15"_qs;
    // Each decision number uses three draws in a row: 1, 2 and 3 give PHC001-0000000020003, and
    // the next decision goes on with 4, 5 and 6. Identifier 1 belongs to the package line, whose
    // last field holds the number of decisions. A change in the order of writing therefore shifts
    // numbers and identifiers together.
    EXPECT_EQ(packageLines(name),
              (QStringList{
                  headerLine(),
                  packageLine({{1, u"0457"_qs}, {2, pinnedUuid(1)}, {107, u"5"_qs}}),
                  // Орг А, Мера 1: a date after today gives today; so does a text that is no date.
                  decision(2, u"PHC001-0000000020003"_qs, u"111"_qs, u"Будущий"_qs, today),
                  payment(4),
                  decision(3, u"PHC004-0000000050006"_qs, u"222"_qs, u"Шестой"_qs, today),
                  payment(6),
                  // Орг А, Мера 2: the line of the last record with the earliest date of the group.
                  decision(4, u"PHC007-0000000080009"_qs, u"111"_qs, u"Последний"_qs, u"2023-01-01"_qs),
                  payment(3),
                  payment(5),
                  decision(5, u"PHC010-0000000110012"_qs, u"222"_qs, u"Вторых"_qs, u"2025-03-01"_qs),
                  payment(2),
                  decision(6, u"PHC013-0000000140015"_qs, u"111"_qs, u"Борисов"_qs, u"2024-05-10"_qs),
                  payment(1),
                  fillerLine(),
                  fillerLine(),
              }));
    // Skips the line with the supplier code. The counts are of distinct values in the selection,
    // not of groups, so five decisions still show 2, 2 and 2.
    EXPECT_EQ(exportLog().mid(1, 4),
              (QStringList{u"Формирование разных выборок:"_qs, u"Количество найденных ОНМСЗ: 2"_qs,
                           u"Количество найденных мер: 2"_qs, u"Количество найденных СНИЛС: 2"_qs}));
    EXPECT_EQ(outcome.decisionCount, 5);
    EXPECT_EQ(outcome.paymentCount, 6);
    // A successful export leaves the selection as it was.
    EXPECT_EQ(run.selection.rowCount(), 6);
}

// A SNILS names one person however it is written: the package already writes its digits, and
// one person under one organisation and measure is one decision.
TEST_F(PackageExport, OneRecipientIsOneDecisionWhateverTheFormOfTheSnils) {
    // The first three records hold the same eleven digits in three spellings. The earliest date
    // sits in the second of them, so neither the first nor the last record would give the right
    // date by accident.
    select(1, u"112-233-445 95"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.03.2024"_qs, u"Первый"_qs);
    select(2, u"11223344595"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.02.2024"_qs, u"Первый"_qs);
    select(3, u"112 233 445 95"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.04.2024"_qs, u"Первый"_qs);
    select(4, u"11223344595"_qs, u"Орг Б"_qs, u"Мера 1"_qs, u"01.04.2024"_qs, u"Первый"_qs);
    exportPackage();

    const QString name = stamp + u"_resh-2_fact-4.csv"_qs;
    ASSERT_EQ(run.exportedFiles(), QStringList{name});
    // Starts after the header and package lines. Орг Б gets a decision of its own for the same
    // person, as the organisation is part of the group.
    EXPECT_EQ(packageLines(name).mid(2, 6),
              (QStringList{
                  decision(2, u"PHC001-0000000020003"_qs, u"11223344595"_qs, u"Первый"_qs, u"2024-02-01"_qs),
                  payment(1), payment(2), payment(3),
                  decision(3, u"PHC004-0000000050006"_qs, u"11223344595"_qs, u"Первый"_qs, u"2024-04-01"_qs),
                  payment(4)}));
    // One person is counted, though three spellings of the SNILS were selected.
    EXPECT_TRUE(run.log.lines().contains(u"Количество найденных СНИЛС: 1"_qs));
}

// Two people under one SNILS would become one decision under the last one's name carrying the
// other's payments: the group is left out and named. Names written with other blanks or letter
// case, or a birth date written another way, are still one person.
struct TwoPeopleCase {
    const char* name;
    // A column and the value that overwrites it in the second record; the two records otherwise
    // agree in surname, name and birth date.
    std::pair<int, QString> second; // the second record's differing cell
    bool onePerson;
};

class PackageOneSnilsTwoPeople : public PackageExport, public ::testing::WithParamInterface<TwoPeopleCase> {};

// Both records share organisation, measure and date, so only the person can part them. The SNILS
// is spelled in two ways, which shows that the comparison runs on its digits.
TEST_P(PackageOneSnilsTwoPeople, AreLeftOutAndNamed) {
    const TwoPeopleCase& c = GetParam();
    for (int number = 1; number <= 2; ++number) {
        select(number, number == 1 ? u"112-233-445 95"_qs : u"11223344595"_qs, u"Орг А"_qs, u"Мера 1"_qs,
               u"01.01.2024"_qs);
        run.selection.setCell(number - 1, Col_Poluchatel_Family, u"Иванов"_qs);
        run.selection.setCell(number - 1, Col_Poluchatel_Name, u"Иван"_qs);
        run.selection.setCell(number - 1, Col_Poluchatel_BirthDate, u"05.03.1980"_qs);
    }
    // Row 1 is the second record, as rows count from 0 and record numbers from 1.
    run.selection.setCell(1, c.second.first, c.second.second);
    // A third record with another SNILS keeps something to export when the pair is left out;
    // without it the run would end in an error and write no file.
    select(3, u"222"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs, u"Другой"_qs);
    exportPackage();

    // Both records are dropped and named, not just the later one, since nothing tells which of
    // them holds the right person.
    const QString leftOut = u"Один СНИЛС у разных людей, записи не выгружены: 2 (номера записей: 1, 2)"_qs;
    EXPECT_EQ(run.log.lines().contains(leftOut), !c.onePerson);
    // One person gives two decisions and three payments; two people leave the single decision and
    // payment of record 3.
    EXPECT_EQ(run.exportedFiles(),
              QStringList{stamp + (c.onePerson ? u"_resh-2_fact-3.csv"_qs : u"_resh-1_fact-1.csv"_qs)});
    // Leaving records out is no error as long as a package can still be written.
    EXPECT_EQ(run.log.errorCount(), 0);
}

// A missing birth date counts as a difference from a given one, while 5.3.1980 and 05.03.1980 are
// compared as dates and agree. The patronymic plays no part in telling people apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackageOneSnilsTwoPeople,
    ::testing::Values(
        TwoPeopleCase{"OtherSurname", {Col_Poluchatel_Family, u"Петров"_qs}, false},
        TwoPeopleCase{"OtherName", {Col_Poluchatel_Name, u"Пётр"_qs}, false},
        TwoPeopleCase{"OtherBirthDate", {Col_Poluchatel_BirthDate, u"06.03.1980"_qs}, false},
        TwoPeopleCase{"NoBirthDate", {Col_Poluchatel_BirthDate, QString()}, false},
        TwoPeopleCase{"SurnameInCapitalsWithBlanks", {Col_Poluchatel_Family, u" ИВАНОВ "_qs}, true},
        TwoPeopleCase{"BirthDateWrittenShort", {Col_Poluchatel_BirthDate, u"5.3.1980"_qs}, true},
        TwoPeopleCase{"OtherPatronymic", {Col_Poluchatel_SurName, u"Петрович"_qs}, true}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(PackageExport, EveryLineIs107FieldsForACsvReaderWhateverTheValuesHold) {
    SKIP_WITHOUT_PYTHON();
    // Holds a comma, quotes and a CR LF at once, each of which would break the line if the field
    // were not quoted and its inner quotes doubled.
    const QString awkward = u"Закон №1, ст. \"5\"\r\nп. 2"_qs;
    run.selection.appendRow(record({{Col_NomerZapisi, u"1"_qs},
                                    {Col_Poluchatel_SNILS, u"111"_qs},
                                    {Col_Poluchatel_Family, u"Д'Арк, \"Жанна\""_qs},
                                    {Col_LicoOsnovanie_SNILS, u"333"_qs},
                                    {Col_LicoOsnovanie_Name, u"Анна\nМария"_qs},
                                    {Col_Mera_Summa, u"10"_qs},
                                    {Col_ONMSZ_sprOrg_name, u"Орг А"_qs},
                                    {Col_Mera_sprMera_Name, u"Мера 1"_qs},
                                    {Col_Mera_sprMera_ECP_Resh_SvedONaz_OsnovanieResh, awkward}}));
    exportPackage();

    ASSERT_EQ(run.exportedFiles().size(), 1);
    // Read by a real CSV reader, because cutting the file at each CR LF would tear this decision
    // line in two.
    const QList<QStringList> rows = readWithPythonCsv(exportDir + run.exportedFiles().first());
    ASSERT_EQ(rows.size(), 7); // header, package, decision, payment, related person, two fillers
    for (const QStringList& row : rows)
        EXPECT_EQ(row.size(), 107);
    EXPECT_EQ(rows[2][5], u"Д'Арк, \"Жанна\""_qs);
    // The value comes back unchanged, line break included. Index 23 is field 24 in the count that
    // starts at 1.
    EXPECT_EQ(rows[2][23], awkward);
    EXPECT_EQ(rows[4][38], u"Анна\nМария"_qs);
}

TEST_F(PackageExport, RecordsOutsideTheReferencesAreReportedNotLostInSilence) {
    select(1, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    // Gives 101 bad records: the odd ones name an unknown organisation, the even ones an unknown
    // measure. Both kinds are reported together in one line.
    for (int number = 2; number <= 102; ++number)
        select(number, u"111"_qs, number % 2 ? u"Нет такой"_qs : u"Орг А"_qs,
               number % 2 ? u"Мера 1"_qs : u"Мера 9"_qs, u"01.01.2024"_qs);
    exportPackage();

    QStringList numbers;
    // The log names at most a hundred records, here 2 to 101, and shows an ellipsis for the one
    // left over, while the count before the list still says 101.
    for (int number = 2; number <= 101; ++number)
        numbers.append(QString::number(number));
    EXPECT_TRUE(
        run.log.lines().contains(u"Не найдены в справочниках организация или мера, записи не выгружены: 101 "
                                 u"(номера записей: "_qs +
                                 numbers.join(u", "_qs) + u", …)"_qs));
    // The one good record goes out all the same, and the bad ones do not count as errors.
    EXPECT_EQ(run.exportedFiles(), QStringList{stamp + u"_resh-1_fact-1.csv"_qs});
    EXPECT_EQ(run.log.errorCount(), 0);
}

TEST_F(PackageExport, RecordsWithoutRecipientSnilsAreLeftOutAndReported) {
    select(1, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs, u"Первый"_qs);
    // Records 2 and 3 stand under different organisations but share one log line: the report is by
    // reason, not by group.
    select(2, QString(), u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    select(3, QString(), u"Орг Б"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    select(4, u"АБВ-ГДЕ-ЖЗИ КЛ"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs); // would be an empty field 5
    exportPackage();

    EXPECT_TRUE(run.log.lines().contains(
        u"Не указан СНИЛС получателя, записи не выгружены: 2 (номера записей: 2, 3)"_qs));
    // A SNILS without digits has a reason of its own, apart from an empty one.
    EXPECT_TRUE(run.log.lines().contains(
        u"СНИЛС получателя не содержит цифр, записи не выгружены: 1 (номера записей: 4)"_qs));
    const QString name = stamp + u"_resh-1_fact-1.csv"_qs;
    ASSERT_EQ(run.exportedFiles(), QStringList{name});
    const QStringList lines = packageLines(name);
    // A null QString equals an empty one, so this looks for any blank line left behind by a
    // dropped record.
    EXPECT_FALSE(lines.contains(QString()));
    EXPECT_EQ(lines.mid(2, 2),
              (QStringList{decision(2, u"PHC001-0000000020003"_qs, u"111"_qs, u"Первый"_qs, u"2024-01-01"_qs),
                           payment(1)}));
}

TEST_F(PackageExport, RecordsWithoutANumberForSumGetNoPaymentLineAndAreNotCounted) {
    select(1, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs, u"Первый"_qs);
    select(2, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs, u"Второй"_qs);
    select(3, u"222"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs, u"Третий"_qs);
    // Row 1 is record 2 and row 2 is record 3. An empty sum and one that cannot be read are
    // reported under separate reasons.
    run.selection.setCell(1, Col_Mera_Summa, QString());
    run.selection.setCell(2, Col_Mera_Summa, u"1 234,50"_qs); // thousands apart: no number
    // Gives record 3 a related person, whose line would follow the payment line that this record
    // does not get.
    run.selection.setCell(2, Col_LicoOsnovanie_SNILS, u"333"_qs);
    exportPackage();

    EXPECT_TRUE(run.log.lines().contains(
        u"Не указана сумма, строки выплат не сформированы: 1 (номера записей: 2)"_qs));
    EXPECT_TRUE(run.log.lines().contains(
        u"Сумма не является числом, строки выплат не сформированы: 1 (номера записей: 3)"_qs));
    // The related person's line stands under the payment line and is lost with it: said, not silent.
    EXPECT_TRUE(run.log.lines().contains(
        u"Без строки выплаты не сформированы и строки связанных лиц: 1 (номера записей: 3)"_qs));
    // A group whose records all lack a sum that reads as a number keeps its decision and counts as
    // a decision; no payment line goes out with an empty amount.
    const QString name = stamp + u"_resh-2_fact-1.csv"_qs;
    ASSERT_EQ(run.exportedFiles(), QStringList{name});
    // Record 2 has no payment line but still supplies the cells of the first decision: it is the
    // last record with the group's earliest date. The second decision is followed straight by the
    // fillers.
    EXPECT_EQ(packageLines(name).mid(2),
              (QStringList{decision(2, u"PHC001-0000000020003"_qs, u"111"_qs, u"Второй"_qs, u"2024-01-01"_qs),
                           payment(1),
                           decision(3, u"PHC004-0000000050006"_qs, u"222"_qs, u"Третий"_qs, u"2024-01-01"_qs),
                           fillerLine(), fillerLine()}));
    // The outcome carries the same counts as the file name: decisions without payments are
    // counted, records without a payment line are not.
    EXPECT_EQ(outcome.decisionCount, 2);
    EXPECT_EQ(outcome.paymentCount, 1);
}

TEST_F(PackageExport, ANameTwiceInAReferenceStillWritesEachGroupOnce) {
    // The second row differs only in its code. The records below know their organisation by name
    // alone, so a walk over the reference rows could meet the same group twice.
    run.references.organisations.appendRow({u"Орг А"_qs, u"другой код"_qs});
    run.references.measures.appendRow({u"Мера 1"_qs, u"другой ид"_qs});
    select(1, u"111"_qs, u"Орг Б"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    select(2, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    exportPackage();

    const QString name = stamp + u"_resh-2_fact-2.csv"_qs;
    ASSERT_EQ(run.exportedFiles(), QStringList{name});
    const QStringList lines = packageLines(name);
    // Header, package line, two decisions with a payment each, and two fillers. A group written
    // twice would make the file longer.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[3], payment(2)); // Орг А keeps the place of its first row
    EXPECT_EQ(lines[5], payment(1));
}

// Two reference rows of one name are two organisations (or measures) with codes of their own: the
// records completed from each make decisions of their own, never one decision with the last
// record's code and the payments of both.
TEST_F(PackageExport, ReferenceRowsOfOneNameMakeDecisionsOfTheirOwn) {
    store::References& references = run.references;
    // The rows of the fixture go first, so that the row numbers used for linking below start at 0
    // with the rows added here.
    references.organisations.clear();
    references.measures.clear();
    references.organisations.appendRow({u"КЦСО"_qs, u"6001"_qs, u"2960001"_qs});
    references.organisations.appendRow({u"КЦСО"_qs, u"6002"_qs, u"2960002"_qs});
    for (const QString& id : {u"101"_qs, u"102"_qs}) {
        QStringList measure(sprMeraColCount);
        measure[sprMera_Name] = u"ЕДВ"_qs;
        measure[sprMera_Egisso_LMSZ_Id] = id;
        measure[sprMera_ECP_KodLMSZ] = u"ЛМСЗ-"_qs + id;
        references.measures.appendRow(measure);
    }
    // Record: organisation row, measure row.
    const std::pair<int, int> rowsOf[] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        // Names are left empty here; the links made next give the record its organisation and
        // measure, down to the exact reference row.
        select(i + 1, u"112-233-445 95"_qs, QString(), QString(), u"01.01.2024"_qs);
        run.selection.row(i).linkOrganisation(references.organisations.row(rowsOf[i].first));
        run.selection.row(i).linkMeasure(references.measures.row(rowsOf[i].second));
    }
    exportPackage();

    const QString name = stamp + u"_resh-3_fact-4.csv"_qs;
    ASSERT_EQ(run.exportedFiles(), QStringList{name});
    const QStringList lines = packageLines(name);
    // Header, package line, three decisions, four payments and two fillers.
    ASSERT_EQ(lines.size(), 11);
    // Decision lines: the organisation's РУВ code in field 16, the measure's КодЛМСЗ in field 21.
    const auto codes = [&](int line) {
        // Cutting at commas is enough here, since none of the values holds a comma or needs
        // quotes. Fields 16 and 21 are indexes 15 and 20.
        const QStringList fields = lines[line].split(u',');
        return std::pair(fields[15], fields[20]);
    };
    EXPECT_EQ(codes(2), std::pair(u"2960001"_qs, u"ЛМСЗ-101"_qs));
    EXPECT_EQ(lines[3], payment(1));
    EXPECT_EQ(codes(4), std::pair(u"2960001"_qs, u"ЛМСЗ-102"_qs));
    EXPECT_EQ(lines[5], payment(3));
    EXPECT_EQ(codes(6), std::pair(u"2960002"_qs, u"ЛМСЗ-101"_qs));
    EXPECT_EQ(lines.mid(7, 2), (QStringList{payment(2), payment(4)}));
    // The counts are 2 and 2 although each reference holds a single name: linked records are told
    // apart by row, not by name.
    EXPECT_EQ(exportLog().mid(2, 2),
              (QStringList{u"Количество найденных ОНМСЗ: 2"_qs, u"Количество найденных мер: 2"_qs}));
}

TEST_F(PackageExport, AnExistingPackageIsNeverReplaced) {
    select(1, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    exportPackage();
    const QString first = stamp + u"_resh-1_fact-1.csv"_qs;
    // Kept from before the second export, so that the comparison below would notice any change to
    // the first file.
    const QByteArray firstBytes = run.exportedBytes(first);
    exportPackage();
    // Time and counts are the same in each export, so the plain name is already taken and a number
    // is added, starting from 2.
    const QString second = stamp + u"_resh-1_fact-1_2.csv"_qs;
    EXPECT_EQ(outcome.file(), exportDir + second);
    exportPackage();

    EXPECT_EQ(run.exportedFiles(), (QStringList{first, second, stamp + u"_resh-1_fact-1_3.csv"_qs}));
    EXPECT_EQ(run.exportedBytes(first), firstBytes);
    EXPECT_TRUE(run.log.lines().contains(u"Файл выгрузки: "_qs + exportDir + second));
}

// Exports of other program instances in the same second into the same folder: threads claim
// file names through the file system just as processes do.
TEST_F(PackageExport, ExportsOfTheSameSecondEachKeepTheirOwnPackage) {
    constexpr int instances = 6;
    std::vector<std::unique_ptr<TestRun>> runs;
    // Has its full size before the threads start, so each thread writes an element of its own and
    // the vector does not move in memory.
    std::vector<exports::PackageOutcome> outcomes(instances);
    select(1, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    for (int i = 0; i < instances; ++i) {
        // Every instance has its own selection, references, log and pinned sources; the folder is
        // the one thing they share, so any clash can only be over file names.
        runs.push_back(std::make_unique<TestRun>());
        runs.back()->references = run.references;
        runs.back()->selection.appendRow(run.selection.row(0));
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < instances; ++i) {
        // The index is captured by value because the loop changes it while earlier threads may
        // still be running. The vectors are captured by reference and outlive the threads, which
        // are joined below.
        threads.emplace_back([this, i, &runs, &outcomes] {
            outcomes[i] = exportFrom(*runs[i], u"код-"_qs + QString::number(i), exportDir);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    QStringList suppliers;
    // The first field of the package line is the supplier code, different for each instance. A
    // lost or overwritten package would show as a missing code; sorting takes away the chance
    // order in which the threads finished.
    for (const QString& name : run.exportedFiles())
        suppliers.append(packageLines(name).value(1).section(u',', 0, 0));
    suppliers.sort();
    EXPECT_EQ(suppliers,
              (QStringList{u"код-0"_qs, u"код-1"_qs, u"код-2"_qs, u"код-3"_qs, u"код-4"_qs, u"код-5"_qs}));
    for (int i = 0; i < instances; ++i) {
        EXPECT_EQ(runs[i]->log.errorCount(), 0) << runs[i]->log.lines().join(u"\n"_qs).toStdString();
        // The path that the instance itself logged, with the caption cut off its front.
        const QString named = runs[i]->log.lines().last().mid(QStringLiteral("Файл выгрузки: ").size());
        EXPECT_EQ(outcomes[i].file(), named);
        // The file under that path has to hold this instance's code, which shows that no thread
        // reported a name that another one had claimed.
        EXPECT_TRUE(run.exportedBytes(QFileInfo(named).fileName()).contains("код-" + QByteArray::number(i)))
            << named.toStdString();
    }
}

TEST_F(PackageExport, AFolderThatCannotBeMadeIsAnErrorAndLeavesNoFile) {
    // An ordinary file now stands where the export needs a parent folder, so the folder cannot be
    // made.
    const QString blocker = run.write(u"занято"_qs, QByteArray());
    exportDir = blocker + u"/Выгрузки данных/"_qs;
    select(1, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    exportPackage();

    const QStringList& lines = run.log.lines();
    // Looks at the end of the log only: the export finds out about the folder after it has logged
    // the earlier steps.
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{u"Обнаружены ошибки:  Не удалось создать папку "_qs + exportDir +
                               u": на месте папки стоит файл "_qs + QDir::toNativeSeparators(blocker),
                           u"Выгрузка данных отменена"_qs}));
    EXPECT_EQ(run.log.errorCount(), 1);
    EXPECT_EQ(outcome.file(), QString());
    // The blocking file is still there and no half-written package lies beside it.
    EXPECT_EQ(QDir(run.home.path()).entryList(QDir::Files), QStringList{u"занято"_qs});
}

TEST_F(PackageExport, RepeatedRecordNumbersEmptyTheSelectionAndWriteNothing) {
    select(1, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    select(2, u"222"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    // Repeats number 1 with the very cells of the first record, so the selection holds one record
    // twice.
    select(1, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.01.2024"_qs);
    exportPackage();

    // The counts are still logged, and the emptying of the selection is announced before the error
    // itself.
    EXPECT_EQ(exportLog(),
              (QStringList{u"Определён код поставщика: 0457"_qs, u"Формирование разных выборок:"_qs,
                           u"Количество найденных ОНМСЗ: 1"_qs, u"Количество найденных мер: 1"_qs,
                           u"Количество найденных СНИЛС: 2"_qs, u"Выборка записей очищена"_qs,
                           u"Обнаружены ошибки: Обнаружены дублирующиеся записи"_qs,
                           u"Выгрузка данных отменена"_qs}));
    // The outcome asks for the emptying and the fixture's exportFrom carries it out, as the export
    // itself only reports the wish.
    EXPECT_EQ(run.selection.rowCount(), 0);
    EXPECT_EQ(run.log.errorCount(), 1);
    EXPECT_FALSE(QDir(exportDir).exists());
    EXPECT_EQ(outcome.file(), QString());
    // The counts stay at zero, since they describe a written package and there is none.
    EXPECT_EQ(outcome.paymentCount, 0);
    EXPECT_EQ(outcome.decisionCount, 0);
}

// Records completed from the references share the reference rows: the fields that come from
// them must follow each record's own organisation and measure from line to line.
TEST_F(PackageExport, DecisionsOfLinkedRecordsCarryTheirOwnReferenceFields) {
    SKIP_WITHOUT_PYTHON();
    store::References& references = run.references;
    references.organisations.clear();
    references.measures.clear();
    references.organisations.appendRow({u"Орг А"_qs, u"4523"_qs, u"РУВ-А"_qs, {}, {}, {}, {}, u"29"_qs});
    QStringList measure(sprMeraColCount);
    for (const QString& name : {u"Мера 1"_qs, u"Мера 2"_qs}) {
        // Every cell gets a text that names its measure and its column, so a value from the wrong
        // row or the wrong column cannot pass for the right one.
        for (int cell = 0; cell < sprMeraColCount; ++cell)
            measure[cell] = name + u" ячейка "_qs + QString::number(cell);
        measure[sprMera_Name] = name;
        measure[sprMera_ECP_Resh_SvedONaz_OsnovanieResh] = name + u", основание"_qs;
        references.measures.appendRow(measure);
    }
    // Record 2 has the other measure and stands between records of the first, so reference fields
    // carried over from a neighbouring record would show.
    const int measureOf[] = {0, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // No sum is given, so there are no payment lines: the eight rows below are the header, the
        // package line, four decisions and two fillers.
        run.selection.appendRow(record({{Col_NomerZapisi, QString::number(i + 1)},
                                        {Col_Poluchatel_SNILS, QString::number(100 + i)},
                                        {Col_Mera_DataResheniyaONaznachenii, u"01.01.2024"_qs}}));
        run.selection.row(i).linkOrganisation(references.organisations.row(0));
        run.selection.row(i).linkMeasure(references.measures.row(measureOf[i]));
    }
    exportPackage();

    ASSERT_EQ(run.exportedFiles().size(), 1);
    const QList<QStringList> rows = readWithPythonCsv(exportDir + run.exportedFiles().first());
    ASSERT_EQ(rows.size(), 8);
    const int decisionRow[] = {2, 5, 3, 4}; // Мера 1 first: records 1, 3, 4, then record 2
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QStringList& line = rows[decisionRow[i]];
        const QString name = measureOf[i] ? u"Мера 2"_qs : u"Мера 1"_qs;
        // The SNILS ties the line to its record: 100 for the first record up to 103 for the
        // fourth. The checks after it then compare the reference fields of that same record.
        EXPECT_EQ(line[4], QString::number(100 + i));
        EXPECT_EQ(line[15], u"РУВ-А"_qs);
        EXPECT_EQ(line[19], name + u" ячейка 3"_qs);
        EXPECT_EQ(line[23], name + u", основание"_qs);
        EXPECT_EQ(line[46], u"29"_qs);
        EXPECT_EQ(line[50], name + u" ячейка 15"_qs);
        EXPECT_EQ(line[51], u"true"_qs);
    }
}

} // namespace

namespace {

// Whoever keeps account of packages hears of each one whole, before it takes its name: the
// records in package order with their decision's identifier, the counts and the file's digest.
TEST_F(PackageExport, TheAccountHearsOfThePackageBeforeItsNameAndMayRefuseIt) {
    select(1, u"111"_qs, u"Орг Б"_qs, u"Мера 1"_qs, u"10.05.2024"_qs);
    select(2, u"222"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.03.2025"_qs);
    select(3, u"222"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.03.2025"_qs);
    QStringList heard;
    exports::PackageContent told;
    exports::PackageRequest request{run.selection, run.references, supplierCode, exportDir, true};
    // Called once the content is complete but before the file bears its final name; the mark for
    // an existing file would show up in the list if the name were already taken. An empty answer
    // lets the export go on.
    request.account.beforeNaming = [&](const QString& path, const exports::PackageContent& content) {
        heard.append(u"перед "_qs + QFileInfo(path).fileName() +
                     (QFileInfo::exists(path) ? u" (есть)"_qs : QString()));
        told = content;
        return QString();
    };
    // Called after the file has its name, and so the second entry in the list.
    request.account.named = [&](const QString& path) {
        heard.append(u"после "_qs + QFileInfo(path).fileName());
    };
    outcome = exports::exportPackage(request, run.chance, run.log);

    const QString name = stamp + u"_resh-2_fact-3.csv"_qs;
    EXPECT_EQ(heard, (QStringList{u"перед "_qs + name, u"после "_qs + name}));
    // Rows of the selection, counted from 0, in package order: records 2 and 3 of Орг А first,
    // then record 1 of Орг Б.
    EXPECT_EQ(told.rows, (std::vector<int>{1, 2, 0}));
    // The package line takes the first identifier, then one per decision.
    EXPECT_EQ(told.decisionIds,
              (std::vector<QUuid>{QUuid(pinnedUuid(2)), QUuid(pinnedUuid(2)), QUuid(pinnedUuid(3))}));
    // Taken over the whole file, its leading byte mark included, so it can be checked against the
    // file on disk.
    EXPECT_EQ(told.sha256, QCryptographicHash::hash(run.exportedBytes(name), QCryptographicHash::Sha256));
    EXPECT_EQ(told.decisionCount, 2);
    EXPECT_EQ(told.paymentCount, 3);

    // Any text that is not empty refuses the package and is used as the reason in the log.
    request.account.beforeNaming = [](const QString&, const exports::PackageContent&) {
        return u"журнал занят"_qs;
    };
    const exports::PackageOutcome refused = exports::exportPackage(request, run.chance, run.log);
    EXPECT_EQ(refused.file(), QString());
    // The refused package leaves nothing in the folder, and the earlier one stays.
    EXPECT_EQ(run.exportedFiles(), QStringList{name});
    // The reason closes the last line but one of the log.
    EXPECT_TRUE(run.log.lines().last(2).first().endsWith(u": журнал занят"_qs))
        << run.log.lines().join(u'\n').toStdString();
}

// Records sent in earlier packages stay out of the new one and are named in one warning line; a
// selection of nothing else writes no package.
TEST_F(PackageExport, RecordsSentBeforeAreLeftOutAndNamed) {
    select(1, u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"10.05.2024"_qs);
    select(2, u"222"_qs, u"Орг А"_qs, u"Мера 1"_qs, u"01.03.2025"_qs);
    exports::PackageRequest request{run.selection, run.references, supplierCode, exportDir, true};
    // One entry for each row of the selection, in its order: here the second record has already
    // been sent.
    request.pastExports = {exports::PastExport::None, exports::PastExport::Sent};
    // The beginning of the warning line; the export adds the count and the record numbers to it.
    request.sentBeforeReason = u"Уже выгружались: "_qs;
    outcome = exports::exportPackage(request, run.chance, run.log);
    EXPECT_EQ(run.exportedFiles(), QStringList{stamp + u"_resh-1_fact-1.csv"_qs});
    EXPECT_TRUE(run.log.lines().contains(u"Уже выгружались: 1 (номера записей: 2)"_qs));
    // The omission is a warning, as a package is still written without the record.
    EXPECT_EQ(run.log.warningsSince(0), QStringList{u"Уже выгружались: 1 (номера записей: 2)"_qs});

    // With both records sent before, nothing is left to export, and what was a warning becomes an
    // error without a file.
    request.pastExports = {exports::PastExport::Sent, exports::PastExport::Sent};
    const exports::PackageOutcome nothing = exports::exportPackage(request, run.chance, run.log);
    EXPECT_EQ(nothing.file(), QString());
    // The first export added no error, so the list from the start holds just this one. The reason
    // inside it has its own wording and does not repeat the text set in the request.
    EXPECT_EQ(
        run.log.errorsSince(0),
        QStringList{u"Обнаружены ошибки:  Ни одна запись выборки не может быть выгружена, выгружать нечего: "
                    u"уже выгружались ранее: 2"_qs});
}

} // namespace
