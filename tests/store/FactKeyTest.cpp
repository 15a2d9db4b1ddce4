// The record identity the export journal stores: one fact written in different ways gives one
// key, a change of any part of the fact gives another, and the key never changes between runs.

#include "store/FactKey.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

const QDate today(2026, 12, 15);

QStringList sentRecord() {
    QStringList cells(storageDataColCount);
    cells[Col_Poluchatel_SNILS] = u"112-233-445 95"_qs;
    cells[Col_Poluchatel_Family] = u"Иванова"_qs;
    cells[Col_Poluchatel_Name] = u"Мария"_qs;
    cells[Col_Mera_EGISSO_IdentifikatorLMSZ] = u"a1b2c3"_qs;
    cells[Col_ONMSZ_EGISSO_KodONMSZ] = u"0101"_qs;
    cells[Col_Mera_DataResheniyaONaznachenii] = u"15.01.2024"_qs;
    cells[Col_Mera_DataNachalaDeystviya] = u"01.02.2024"_qs;
    cells[Col_Mera_DataOkonchaniyaDeistviya] = u"бессрочно"_qs;
    cells[Col_Mera_Summa] = u"1234.50"_qs;
    cells[Col_LicoOsnovanie_SNILS] = u"123-456-789 64"_qs;
    return cells;
}

store::FactKey keyOf(const QStringList& cells) {
    store::RecordTable table;
    table.appendRow(cells);
    return store::factKey(table.row(0), today);
}

std::string hex(const store::FactKey& key) {
    return QByteArray(reinterpret_cast<const char*>(key.bytes.data()), 16).toHex().toStdString();
}

struct Variant {
    const char* why;
    int column;
    QString value;
};

TEST(FactKey, OneFactWrittenDifferentlyHasOneKey) {
    const store::FactKey sent = keyOf(sentRecord());
    const Variant sameFact[] = {
        {"SNILS without dashes", Col_Poluchatel_SNILS, u"11223344595"_qs},
        {"SNILS with blanks only", Col_Poluchatel_SNILS, u"112 233 445 95"_qs},
        {"measure with blanks around", Col_Mera_EGISSO_IdentifikatorLMSZ, u"  a1b2c3 "_qs},
        {"organisation with blanks around", Col_ONMSZ_EGISSO_KodONMSZ, u" 0101"_qs},
        {"date without leading zeros", Col_Mera_DataResheniyaONaznachenii, u"15.1.2024"_qs},
        {"date with a short year", Col_Mera_DataNachalaDeystviya, u"01.02.24"_qs},
        {"date with a trailing separator and blanks", Col_Mera_DataNachalaDeystviya, u" 1.2.2024. "_qs},
        {"text that is no date, with blanks", Col_Mera_DataOkonchaniyaDeistviya, u" бессрочно "_qs},
        {"sum with a comma", Col_Mera_Summa, u"1234,5"_qs},
        {"sum with more zeros and blanks", Col_Mera_Summa, u" 1234,500 "_qs},
        {"grounds SNILS without dashes", Col_LicoOsnovanie_SNILS, u"12345678964"_qs},
        {"recipient's name is no part of the fact", Col_Poluchatel_Family, u"Иванова-Петрова"_qs},
        {"nor is the measure's name", Col_Mera_sprMera_Name, u"Пособие"_qs},
    };
    for (const Variant& variant : sameFact) {
        QStringList cells = sentRecord();
        cells[variant.column] = variant.value;
        EXPECT_EQ(hex(keyOf(cells)), hex(sent)) << variant.why;
    }
}

TEST(FactKey, EachPartOfTheFactChangesTheKey) {
    const store::FactKey sent = keyOf(sentRecord());
    const Variant otherFact[] = {
        {"recipient", Col_Poluchatel_SNILS, u"112-233-445 96"_qs},
        {"measure", Col_Mera_EGISSO_IdentifikatorLMSZ, u"a1b2c4"_qs},
        {"organisation", Col_ONMSZ_EGISSO_KodONMSZ, u"0102"_qs},
        {"decision date", Col_Mera_DataResheniyaONaznachenii, u"16.01.2024"_qs},
        {"period start", Col_Mera_DataNachalaDeystviya, u"01.03.2024"_qs},
        {"period end", Col_Mera_DataOkonchaniyaDeistviya, u"31.12.2024"_qs},
        {"sum", Col_Mera_Summa, u"1234,51"_qs},
        {"sum of ten times as much", Col_Mera_Summa, u"12345"_qs},
        {"sum written as text", Col_Mera_Summa, u"1234.50 руб."_qs},
        {"grounds person", Col_LicoOsnovanie_SNILS, QString()},
    };
    for (const Variant& variant : otherFact) {
        QStringList cells = sentRecord();
        cells[variant.column] = variant.value;
        EXPECT_NE(hex(keyOf(cells)), hex(sent)) << variant.why;
    }
}

// A value must not pass from one field to its neighbour unnoticed: each field is tagged and
// its length written, so moving text between the measure and the organisation makes a new fact.
TEST(FactKey, FieldsDoNotRunIntoEachOther) {
    QStringList joined = sentRecord();
    joined[Col_Mera_EGISSO_IdentifikatorLMSZ] = u"a1b2c30101"_qs;
    joined[Col_ONMSZ_EGISSO_KodONMSZ] = QString();
    EXPECT_NE(hex(keyOf(joined)), hex(keyOf(sentRecord())));

    QStringList swapped = sentRecord();
    std::swap(swapped[Col_Poluchatel_SNILS], swapped[Col_LicoOsnovanie_SNILS]);
    EXPECT_NE(hex(keyOf(swapped)), hex(keyOf(sentRecord())));
}

// A sum goes into the key as the one reading of a sum takes it: a number by its value, anything
// that reading refuses (twenty digits, 1e30) as its text, so such a record is the same fact only
// when written the same way. Keys of numbers are stored in journals and pinned here.
TEST(FactKey, ASumIsKeyedAsTheOneReadingOfASumTakesIt) {
    const auto keyOfSum = [](const QString& sum) {
        QStringList cells = sentRecord();
        cells[Col_Mera_Summa] = sum;
        return hex(keyOf(cells));
    };
    const std::pair<QString, std::string> numbers[] = {
        {u"1000"_qs, "a616a4d57d8675a9c690cf208d3905a9"},
        {u"-12,34"_qs, "63c04c2edec715919712befb0919f59b"},
        {u"1234,5678"_qs, "a9b313a3aa3fc4aeb00dc59378291071"},
        {u"1e3"_qs, "a616a4d57d8675a9c690cf208d3905a9"},
        {u"0,1234567890125"_qs, "18a0359f3de3c56746e95e282424aa4b"},
        {u"9223372036854775807"_qs, "7d2f074c0b2dade357391c01641e2f78"},
    };
    for (const auto& [sum, key] : numbers)
        EXPECT_EQ(keyOfSum(sum), key) << sum.toStdString();

    EXPECT_EQ(keyOfSum(u"1E3"_qs), keyOfSum(u"1000,00"_qs));
    EXPECT_EQ(keyOfSum(u" 99999999999999999999 "_qs), keyOfSum(u"99999999999999999999"_qs));
    EXPECT_NE(keyOfSum(u"99999999999999999999,00"_qs), keyOfSum(u"99999999999999999999"_qs));
    EXPECT_NE(keyOfSum(u"1E30"_qs), keyOfSum(u"1e30"_qs));
}

// Keys are stored: a change of the canonical form or of the hash would make every record sent
// before look new.
TEST(FactKey, KeysAreStableAcrossRunsAndPlatforms) {
    EXPECT_EQ(hex(store::murmur3x64Hash128({})), "00000000000000000000000000000000");
    EXPECT_EQ(hex(store::murmur3x64Hash128("The quick brown fox jumps over the lazy dog")),
              "6c1b07bc7bbc4be347939ac4a93c437a");
    EXPECT_EQ(hex(keyOf(sentRecord())), "7e820b571b12e8063a5880f33ebd8a53");
}

} // namespace

namespace {

store::RecordDetails detailsOf(const QStringList& cells) {
    store::RecordTable table;
    table.appendRow(cells);
    return store::factKeysAndDetails(table, today).details[0];
}

// A record's details tell what a correction changes (sum, decision date) from its subject (whom, by
// whom, what, for when), and the recipient's personal data as digests, each read as the key reads
// its fields.
TEST(RecordDetails, TellTheSubjectFromWhatACorrectionChanges) {
    const store::RecordDetails sent = detailsOf(sentRecord());
    EXPECT_EQ(std::tuple(sent.sumUnits, sent.sumScale, sent.decisionDay),
              std::tuple(12345LL, qint8(1), 20240115));
    enum Change { Nothing, Values, Subject, Person };
    const struct {
        const char* why;
        int column;
        QString value;
        Change change;
    } cases[] = {
        {"SNILS written otherwise", Col_Poluchatel_SNILS, u"11223344595"_qs, Nothing},
        {"sum written otherwise", Col_Mera_Summa, u"1234,5"_qs, Nothing},
        {"surname with blanks around", Col_Poluchatel_Family, u" Иванова "_qs, Nothing},
        {"grounds person", Col_LicoOsnovanie_SNILS, u"111-111-111 45"_qs, Nothing},
        {"another sum", Col_Mera_Summa, u"1300"_qs, Values},
        {"another decision date", Col_Mera_DataResheniyaONaznachenii, u"16.01.2024"_qs, Values},
        {"another recipient", Col_Poluchatel_SNILS, u"112-233-445 96"_qs, Subject},
        {"another measure", Col_Mera_EGISSO_IdentifikatorLMSZ, u"a1b2c4"_qs, Subject},
        {"another organisation", Col_ONMSZ_EGISSO_KodONMSZ, u"0102"_qs, Subject},
        {"another period", Col_Mera_DataNachalaDeystviya, u"01.03.2024"_qs, Subject},
        {"another surname", Col_Poluchatel_Family, u"Петрова"_qs, Person},
        {"another patronymic", Col_Poluchatel_SurName, u"Ивановна"_qs, Person},
        {"another birth date", Col_Poluchatel_BirthDate, u"01.01.1990"_qs, Person},
    };
    for (const auto& c : cases) {
        QStringList cells = sentRecord();
        cells[c.column] = c.value;
        const store::RecordDetails changed = detailsOf(cells);
        EXPECT_EQ(changed.subject != sent.subject, c.change == Subject) << c.why;
        EXPECT_EQ(!changed.sameValues(sent), c.change == Values) << c.why;
        EXPECT_EQ(changed.person != sent.person, c.change == Person) << c.why;
    }
    QStringList born = sentRecord();
    born[Col_Poluchatel_BirthDate] = u"12.03.1984"_qs;
    QStringList bornWrittenOtherwise = born;
    bornWrittenOtherwise[Col_Poluchatel_BirthDate] = u"12.3.1984"_qs;
    EXPECT_EQ(detailsOf(born).person, detailsOf(bornWrittenOtherwise).person);
}

} // namespace
