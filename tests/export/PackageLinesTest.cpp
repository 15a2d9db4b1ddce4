// The line builders, against whole lines with time and chance pinned.

#include "export/PackageTestSupport.h"

namespace {

// All 42 cells get a value, also those that the lines never show, so a value that lands in a wrong
// field breaks a whole-line comparison. The record's own decision date, 10.01.2025, differs on
// purpose from the date the tests pass as argument, 01.02.2024.
QStringList fullRecord() {
    return record({{Col_NomerZapisi, u"1"_qs},
                   {Col_Poluchatel_SNILS, u"123-456-789 01"_qs},
                   {Col_Poluchatel_Family, u"Иванов"_qs},
                   {Col_Poluchatel_Name, u"Иван"_qs},
                   {Col_Poluchatel_SurName, u"Иванович"_qs},
                   {Col_Poluchatel_Pol, u"М"_qs},
                   {Col_Poluchatel_BirthDate, u"05.03.1980"_qs},
                   {Col_LicoOsnovanie_SNILS, u"987-654-321 00"_qs},
                   {Col_LicoOsnovanie_Family, u"Иванова"_qs},
                   {Col_LicoOsnovanie_Name, u"Мария"_qs},
                   {Col_LicoOsnovanie_SurName, u"Ивановна"_qs},
                   {Col_LicoOsnovanie_Pol, u"Ж"_qs},
                   {Col_LicoOsnovanie_BirthDate, u"01.02.2010"_qs},
                   {Col_Mera_DataResheniyaONaznachenii, u"10.01.2025"_qs},
                   {Col_Mera_DataNachalaDeystviya, u"01.01.2025"_qs},
                   {Col_Mera_DataOkonchaniyaDeistviya, u"31.12.2025"_qs},
                   {Col_Mera_Summa, u"1234,5"_qs},
                   {Col_Mera_SummaEcvivalent, u"99"_qs},
                   {Col_ONMSZ_EGISSO_KodONMSZ, u"4523"_qs},
                   {Col_ONMSZ_sprOrg_name, u"УСЗН"_qs},
                   {Col_ONMSZ_sprOrg_ECP_CodeRUV, u"RUV-01"_qs},
                   {Col_ONMSZ_sprOrg_ECP_INN, u"2901000000"_qs},
                   {Col_ONMSZ_sprOrg_ECP_KPP, u"290101001"_qs},
                   {Col_ONMSZ_sprOrg_ECP_OGRN, u"1022900000000"_qs},
                   {Col_ONMSZ_sprOrg_ECP_OKTMO, u"11701000"_qs},
                   {Col_ONMSZ_sprOrg_ECP_REGION, u"29"_qs},
                   {Col_Mera_EGISSO_IdentifikatorLMSZ, u"lmsz-guid"_qs},
                   {Col_Mera_sprMera_Name, u"Пособие"_qs},
                   {Col_Mera_sprMera_ECP_Name, u"Пособие ЕЦП"_qs},
                   {Col_Mera_sprMera_ECP_KodMSZ, u"MSZ-7"_qs},
                   {Col_Mera_sprMera_ECP_KodLMSZ, u"LMSZ-7"_qs},
                   {Col_Mera_sprMera_ECP_Resh_TipDoc, u"Решение о назначении"_qs},
                   {Col_Mera_sprMera_ECP_Resh_TipDeistviya, u"Назначение"_qs},
                   {Col_Mera_sprMera_ECP_Resh_SvedONaz_OsnovanieResh, u"Заявление"_qs},
                   {Col_Mera_sprMera_ECP_Resh_SvedONaz_FormaPredostavleniya, u"Денежная"_qs},
                   {Col_Mera_sprMera_ECP_Resh_SvedONaz_PeriodichnostPredostavleniya, u"Ежемесячно"_qs},
                   {Col_Mera_sprMera_ECP_Resh_SvedONaz_IstochnikFinansirovaniya, u"Областной бюджет"_qs},
                   {Col_Mera_sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya, u"руб."_qs},
                   {Col_Mera_sprMera_ECP_Resh_SvedONaz_IDMeri, u"ИД-МЕРЫ"_qs},
                   {Col_Mera_sprMera_ECP_Resh_SvedONaz_LMSZ, u"ЛМСЗ-7"_qs},
                   {Col_Mera_sprMera_ECP_Resh_SvedONaz_KategoriyaPoluschatelyaLokalnaya, u"Дети"_qs},
                   {Col_Mera_sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory, u"К-7"_qs}});
}

// The decision line of fullRecord() for the decision date 01.02.2024.
std::map<int, QString> fullDecision() {
    // The keys are field numbers counted from 1. SNILS 123-456-789 01 is expected as bare digits
    // and 05.03.1980 as 1980-03-05. Field 13 is built from the first three pinned draws, 1, 2 and
    // 3, padded to 3, 9 and 4 digits: 001, 000000002 and 0003. Fields that are not listed must be
    // empty.
    return {{3, pinnedUuid(1)},     {4, u"Решение о назначении"_qs},
            {5, u"12345678901"_qs}, {6, u"Иванов"_qs},
            {7, u"Иван"_qs},        {8, u"Иванович"_qs},
            {9, u"1980-03-05"_qs},  {13, u"PHC001-0000000020003"_qs},
            {14, u"2024-02-01"_qs}, {15, u"2024-02-01T10:00:00"_qs},
            {16, u"RUV-01"_qs},     {20, u"MSZ-7"_qs},
            {21, u"LMSZ-7"_qs},     {22, u"Назначение"_qs},
            {24, u"Заявление"_qs},  {26, u"Денежная"_qs},
            {27, u"Ежемесячно"_qs}, {28, u"Областной бюджет"_qs},
            {46, u"ИД-МЕРЫ"_qs},    {47, u"29"_qs},
            {49, u"ЛМСЗ-7"_qs},     {50, u"Дети"_qs},
            {51, u"К-7"_qs},        {52, u"true"_qs}};
}

// The line that fullRecord() gives for its Col_LicoOsnovanie cells. The Pol cell has no field
// here, although the record fills it.
const QString relatedPerson = packageLine({{37, u"98765432100"_qs},
                                           {38, u"Иванова"_qs},
                                           {39, u"Мария"_qs},
                                           {40, u"Ивановна"_qs},
                                           {41, u"2010-02-01"_qs}});

// GoogleTest builds a new fixture for each test, so the pinned identifiers and draws start again
// at 1 in each of them. Within one test they run on from call to call, which makes the order of
// the helper calls part of the expected values.
class PackageLines : public ::testing::Test {
protected:
    // Returns the index of the appended row, which the line helpers take as their argument.
    int addRecord(const QStringList& cells) {
        run.selection.appendRow(cells);
        return run.selection.rowCount() - 1;
    }

    // The lines as the package writes them, one builder per line as a fresh export would have.
    exports::LineBuilder builder() const { return exports::LineBuilder(run.chance, run.chance.today()); }
    static QString text(const QByteArray& utf8) { return QString::fromUtf8(utf8); }
    QString header() const {
        QByteArray out;
        exports::appendHeaderLine(out);
        return text(out);
    }
    QString firstPackageLine(const QString& supplierCode, int decisionCount) const {
        QByteArray out;
        builder().appendPackageLine(out, supplierCode.toUtf8(), decisionCount);
        return text(out);
    }
    QString decisionLine(int row, const QString& date, bool historical) const {
        QByteArray out;
        // The date goes through the same reader as a regional date text, so a text that is no date
        // reaches the builder as a missing date and not as an error.
        builder().appendDecisionLine(out, run.selection.row(row),
                                     store::readRegionalDate(date.toUtf8(), run.chance.today()), historical);
        return text(out);
    }
    // Counts the payment lines written, as the package's name does.
    QString paymentLines(int row) {
        // The builder's return value says whether a payment was written. Only then does the count
        // go up, and a related person's line after the payment does not raise it again.
        QByteArray out;
        if (builder().appendPaymentLines(out, run.selection.row(row)))
            ++paymentCount;
        return text(out);
    }
    QString relatedPersonLine(int row) const {
        QByteArray out;
        builder().appendRelatedPersonLine(out, run.selection.row(row));
        return text(out);
    }

    TestRun run;
    // Adds up over the calls of paymentLines() within a test. A test with several cases has to set
    // it back to 0 itself.
    int paymentCount = 0;
    // Starts from a fresh copy of the full record, so a case names just the cells it is about and
    // cannot disturb another case.
    QStringList changed(std::initializer_list<std::pair<int, QString>> cells) {
        QStringList row = fullRecord();
        for (const auto& [column, value] : cells)
            row[column] = value;
        return row;
    }
};

TEST_F(PackageLines, HeaderNamesAll107FieldsWithTheLatinCInField94) {
    const QString line = header();
    // 106 commas separate 107 fields. Splitting at commas below is sound only as long as no field
    // name contains one.
    EXPECT_EQ(line.count(u','), 106);
    const QStringList names = line.split(u',');
    EXPECT_EQ(names.first(), u"ПоставщикИнформации"_qs);
    // The list counts from 0 and the package from 1: index 51 is field 52, and index 93 is field
    // 94.
    EXPECT_EQ(names[51], u"Решение_СведенияОНазначении_ПризнакИсторическихДанных"_qs);
    // The Latin C is given by its code point because it looks the same as the Cyrillic letter in
    // an editor. Typed directly, it could be swapped without anyone noticing.
    EXPECT_EQ(names[93], u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_Тип"_qs +
                             QChar(0x0043) + u"ертификата"_qs);
    EXPECT_EQ(names.last(), u"КоличествоЗаписей"_qs);
}

TEST_F(PackageLines, PackageLineCarriesTheCodeAsTypedAndTheGroupCount) {
    // The spaces around the code must survive, so the builder may not trim it. This is the first
    // call of the test, hence identifier 1.
    EXPECT_EQ(firstPackageLine(u" 0457 "_qs, 12),
              packageLine({{1, u" 0457 "_qs}, {2, pinnedUuid(1)}, {107, u"12"_qs}}));
    // A second call has drawn another identifier, so just the end of the line and the number of
    // fields are compared. A count of zero is written as 0, not left empty.
    const QString empty = firstPackageLine(u"0457"_qs, 0);
    EXPECT_TRUE(empty.endsWith(u",0"_qs));
    EXPECT_EQ(empty.count(u','), 106);
    // A comma in the code would shift the later fields, so the code is quoted like any other
    // value.
    EXPECT_TRUE(firstPackageLine(u"04,57"_qs, 1).startsWith(u"\"04,57\","_qs));
}

TEST_F(PackageLines, DecisionLineTakesItsDateFromTheArgumentNotFromTheRecord) {
    const int i = addRecord(fullRecord());
    EXPECT_EQ(decisionLine(i, u"01.02.2024"_qs, true), packageLine(fullDecision()));
    // The organisation goes by its РУВ code alone: ИНН, КПП, ОГРН, the sum equivalent and ОКТМО
    // stay empty although the record holds them, and field 23 has no source.
    const QStringList fields = decisionLine(i, u"01.02.2024"_qs, true).split(u',');
    // Field numbers count from 1, so field 17 stands at index 16. The whole-line comparison above
    // covers these fields too; the loop names the field that is wrong.
    for (const int field : {17, 18, 19, 23, 33, 48})
        EXPECT_EQ(fields[field - 1], QString()) << field;

    // A further call draws a new identifier and decision number; the rest stays.
    std::map<int, QString> second = fullDecision();
    // This is the third call. The first took identifier 1 and draws 1 to 3, the call behind the
    // field checks took identifier 2 and draws 4 to 6, so this one gets identifier 3 and draws 7,
    // 8 and 9. Adding or removing a decisionLine() call above changes these values.
    second[3] = pinnedUuid(3);
    second[13] = u"PHC007-0000000080009"_qs;
    second[52] = u"false"_qs;
    EXPECT_EQ(decisionLine(i, u"01.02.2024"_qs, false), packageLine(second));
}

TEST_F(PackageLines, DecisionLineWithoutRecipientSnilsIsEmptyAndDrawsNothing) {
    const int i = addRecord(changed({{Col_Poluchatel_SNILS, QString()}}));
    EXPECT_EQ(decisionLine(i, u"01.02.2024"_qs, true), QString());
    // The check for the SNILS has to come before the identifier and the number are drawn.
    // Otherwise a skipped record would shift the values of the decisions after it.
    EXPECT_EQ(run.uuidCount, 0);
    EXPECT_EQ(run.drawCount, 0);
}

TEST_F(PackageLines, DatesThatAreNoDatesLeaveEmptyFields) {
    // Three ways to have no date: a day that the calendar lacks, a date in another notation, and
    // an empty cell. The SNILS is emptied as well, so that no related person's line follows the
    // payment line.
    const int i = addRecord(changed({{Col_Poluchatel_BirthDate, u"31.02.1980"_qs},
                                     {Col_Mera_DataNachalaDeystviya, u"2025-01-01"_qs},
                                     {Col_Mera_DataOkonchaniyaDeistviya, QString()},
                                     {Col_LicoOsnovanie_SNILS, QString()}}));
    std::map<int, QString> decision = fullDecision();
    // Field 9 is the birth date. Fields 14 and 15 both come from the date argument, so a text that
    // is no date empties the two together.
    decision.erase(9);
    decision.erase(14);
    decision.erase(15);
    EXPECT_EQ(decisionLine(i, u"не дата"_qs, true), packageLine(decision));
    // Fields 31 and 32 stay empty, yet the payment is still written: it depends on the sum, not on
    // its dates.
    EXPECT_EQ(paymentLines(i), packageLine({{29, u"1234.50"_qs}, {30, u"руб."_qs}}));
}

TEST_F(PackageLines, PaymentLineIsFollowedByItsRelatedPersonAndCounted) {
    const int i = addRecord(fullRecord());
    const QString payment =
        packageLine({{29, u"1234.50"_qs}, {30, u"руб."_qs}, {31, u"2025-01-01"_qs}, {32, u"2025-12-31"_qs}});
    // The line break stands between the two lines and not after the last one, so whoever joins
    // lines must add the next separator.
    EXPECT_EQ(paymentLines(i), payment + u"\r\n"_qs + relatedPerson);
    EXPECT_EQ(relatedPersonLine(i), relatedPerson);
    EXPECT_EQ(paymentCount, 1);
}

TEST_F(PackageLines, PaymentLineCases) {
    struct Case {
        const char* name;
        QStringList cells;
        QString payment;
        int counted;
    };
    // 7.005 must become 7.01. The nearest binary floating-point number lies slightly below 7.005
    // and would round to 7.00, so the amount has to be rounded as a decimal.
    const Case cases[] = {
        {"no sum: no line, no related person, not counted", changed({{Col_Mera_Summa, QString()}}), QString(),
         0},
        // Not a payment with an empty amount.
        {"a sum that is no number: no line, no related person, not counted",
         changed({{Col_Mera_Summa, u"1 234,50"_qs}}), QString(), 0},
        {"a related person with a SNILS only",
         changed({{Col_Mera_Summa, u"7.005"_qs},
                  {Col_LicoOsnovanie_Family, QString()},
                  {Col_LicoOsnovanie_Name, QString()},
                  {Col_LicoOsnovanie_SurName, QString()},
                  {Col_LicoOsnovanie_BirthDate, QString()}}),
         packageLine({{29, u"7.01"_qs}, {30, u"руб."_qs}, {31, u"2025-01-01"_qs}, {32, u"2025-12-31"_qs}}) +
             u"\r\n"_qs + packageLine({{37, u"98765432100"_qs}}),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // paymentLines() only ever adds to the count, so each case starts from zero.
        paymentCount = 0;
        EXPECT_EQ(paymentLines(addRecord(c.cells)), c.payment);
        EXPECT_EQ(paymentCount, c.counted);
    }
    // The SNILS decides whether there is a related person: without it the name and birth date,
    // which are still in the record, produce no line.
    EXPECT_EQ(relatedPersonLine(addRecord(changed({{Col_LicoOsnovanie_SNILS, QString()}}))), QString());
}

TEST_F(PackageLines, ValuesWithCommasQuotesOrLineBreaksAreQuotedFields) {
    const int i = addRecord(
        changed({{Col_Mera_sprMera_ECP_Resh_SvedONaz_OsnovanieResh, u"Закон №1, ст. \"5\"\r\nп.2"_qs},
                 {Col_Poluchatel_Family, u"Д\"Артаньян"_qs},
                 {Col_LicoOsnovanie_Name, u"Анна\nМария"_qs}}));
    // packageLine() joins its fields without quoting, so the expected values are written here
    // already quoted: the whole field in quotes, each inner quote doubled. Д"Артаньян becomes
    // "Д""Артаньян".
    std::map<int, QString> decision = fullDecision();
    decision[6] = u"\"Д\"\"Артаньян\""_qs;
    decision[24] = u"\"Закон №1, ст. \"\"5\"\"\r\nп.2\""_qs;
    EXPECT_EQ(decisionLine(i, u"01.02.2024"_qs, true), packageLine(decision));
    // A lone line feed is enough to need quotes, not just a carriage return with a line feed.
    EXPECT_TRUE(relatedPersonLine(i).contains(u",\"Анна\nМария\","_qs));
}

} // namespace
