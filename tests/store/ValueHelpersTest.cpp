// The value helpers as tables of cases. Every table runs under the C locale and under a
// Russian one and must give the same results: the helpers never read the process locale.

#include "store/ValueHelpers.h"
#include "base/TimeAndChance.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <set>

namespace {

class ValueHelpers : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, GetParam()))
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        QLocale::setDefault(QString::fromLatin1(GetParam()).startsWith(u"ru") ? QLocale(QLocale::Russian)
                                                                              : QLocale::c());
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }
};

const QDate today(2026, 12, 15);

// A record's date (dd.MM.yyyy) as the package writes it (yyyy-MM-dd); empty when it is no date.
QString regionalToIso(const QString& text) {
    const std::optional<QDate> date = values::readRegionalDate(text.toUtf8(), today);
    QByteArray out;
    if (date)
        values::appendIsoDate(out, *date);
    return QString::fromLatin1(out);
}

// A file's date (yyyy-MM-dd) as the record tables keep it; empty when it is no date.
QString isoToRegional(const QString& text) {
    const std::optional<QDate> date =
        values::readDate(text.toUtf8(), '-', values::DateOrder::YearMonthDay, today);
    QByteArray out;
    if (date)
        values::appendRegionalDate(out, *date);
    return QString::fromLatin1(out);
}

QString summ(const QString& text) {
    QByteArray out;
    values::appendSumm(out, text.toUtf8());
    return QString::fromLatin1(out);
}

QString digits(const QString& text) {
    QByteArray out;
    values::appendDigits(out, text.toUtf8());
    return QString::fromLatin1(out);
}

QString reshNumber(const std::function<int(int)>& randomBelow) {
    QByteArray out;
    values::appendReshNumber(out, randomBelow);
    return QString::fromLatin1(out);
}

struct TextCase {
    QString input;
    QString expected;
};

TEST_P(ValueHelpers, RegionalDatesAreReadAsTheRecordTablesWriteThem) {
    const TextCase cases[] = {
        {u"05.03.2024"_qs, u"2024-03-05"_qs},
        {u"5.3.2024"_qs, u"2024-03-05"_qs},
        {u" 05 . 03 . 2024 "_qs, u"2024-03-05"_qs},
        {u"05.03.2024."_qs, u"2024-03-05"_qs},
        {u"29.02.2024"_qs, u"2024-02-29"_qs},
        {u"05.03.24"_qs, u"2024-03-05"_qs}, // two-digit years: 1976..2075 around 2026
        {u"05.03.76"_qs, u"1976-03-05"_qs},
        {u"05.03.75"_qs, u"2075-03-05"_qs},
        {u"005.0003.02024"_qs, u"2024-03-05"_qs}, // leading zeros do not count
        {u"31.02.2024"_qs, QString()},
        {u"29.02.2023"_qs, QString()},
        {u"29.02.2000"_qs, u"2000-02-29"_qs},
        {u"29.02.1900"_qs, QString()},
        {u"31.04.2024"_qs, QString()},
        {u"31.12.9999"_qs, u"9999-12-31"_qs},
        {u"01.01.0000"_qs, QString()},
        {u"00.01.2024"_qs, QString()},
        {u"01.13.2024"_qs, QString()},
        {u"2024-03-05"_qs, QString()},
        {u"05.03.2024 10:00"_qs, QString()},
        {u"05.03.2024.."_qs, QString()},
        {u"05.03.12024"_qs, QString()},
        {u"05/03/2024"_qs, QString()},
        {u"05.03.2024г"_qs, QString()},
        {u"05"_qs, QString()},
        {QString(), QString()},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(regionalToIso(c.input), c.expected) << c.input.toStdString();
        // The package's way, straight from text to text, agrees.
        QByteArray iso;
        values::appendIsoDateOfRegional(iso, c.input.toUtf8(), today);
        EXPECT_EQ(QString::fromLatin1(iso), c.expected) << c.input.toStdString();
    }
}

// Day and month alone are no date in any form: a year made up for them would go into the
// package as a date the file never held.
TEST_P(ValueHelpers, ADateWithoutItsYearIsNoDate) {
    const QString regional[] = {u"15.01"_qs, u"15.01."_qs, u" 15 . 01 "_qs, u"5.3"_qs, u"29.02"_qs};
    for (const QString& text : regional) {
        EXPECT_EQ(regionalToIso(text), QString()) << text.toStdString();
        QByteArray iso;
        values::appendIsoDateOfRegional(iso, text.toUtf8(), today);
        EXPECT_EQ(iso, QByteArray()) << text.toStdString();
    }
    const QString yearMonthDay[] = {u"01-15"_qs, u"01-15-"_qs, u"2024-01"_qs, u"3-5"_qs};
    for (const QString& text : yearMonthDay)
        EXPECT_EQ(isoToRegional(text), QString()) << text.toStdString();
}

TEST_P(ValueHelpers, YearMonthDayDatesBecomeTheRegionalForm) {
    const TextCase cases[] = {
        {u"2024-03-05"_qs, u"05.03.2024"_qs},
        {u"2024-3-5"_qs, u"05.03.2024"_qs},
        {u" 2024-03-05 "_qs, u"05.03.2024"_qs},
        {u"05.03.2024"_qs, QString()},
        {u"2024-02-30"_qs, QString()},
        {u"2024-03-05 10:00:00"_qs, QString()},
        {u"   "_qs, QString()},
        {u"abc"_qs, QString()},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(isoToRegional(c.input), c.expected) << c.input.toStdString();
}

TEST_P(ValueHelpers, SumsAreNormalisedToTwoDecimalsWithAPoint) {
    const TextCase cases[] = {
        {u"1234.5"_qs, u"1234.50"_qs}, {u"1234,5"_qs, u"1234.50"_qs}, {u"0"_qs, u"0.00"_qs},
        {u"-12,345"_qs, u"-12.35"_qs}, {u"0,005"_qs, u"0.01"_qs},     {u"1,004"_qs, u"1.00"_qs},
        {u"99,999"_qs, u"100.00"_qs},  {u" +7 "_qs, u"7.00"_qs},      {u"1,5E3"_qs, u"1500.00"_qs},
        {u"2e-1"_qs, u"0.20"_qs},      {u",5"_qs, u"0.50"_qs},        {u"5,"_qs, u"5.00"_qs},
        {u"-0,001"_qs, u"0.00"_qs},    {u"1 234,50"_qs, QString()},   {u"1.234,50"_qs, QString()},
        {u"12 руб."_qs, QString()},    {u"$12"_qs, QString()},        {u"1e999"_qs, QString()},
        {QString(), QString()},        {u"-"_qs, QString()},          {u"1e"_qs, QString()},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(summ(c.input), c.expected) << c.input.toStdString();
}

TEST_P(ValueHelpers, ReadDecimalKeepsTheDigitsAsWritten) {
    struct Case {
        const char* text;
        std::optional<std::pair<qint64, int>> units; // units, scale
    };
    const Case cases[] = {
        {"2.675", {{2675, 3}}},
        {"100,00", {{10000, 2}}},
        {"-0,5", {{-5, 1}}},
        {"1,5E3", {{1500, 0}}},
        {"0,1234567890125", {{123456789013, 12}}}, // rounded at the twelfth decimal
        {"1e-20", {{0, 12}}},
        {"922337203685477580,8", std::nullopt}, // beyond 64 bits
        {"1 234,50", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<values::Decimal> read = values::readDecimal(c.text);
        ASSERT_EQ(read.has_value(), c.units.has_value()) << c.text;
        if (read) {
            EXPECT_EQ(read->units, c.units->first) << c.text;
            EXPECT_EQ(read->scale, c.units->second) << c.text;
        }
    }
}

TEST_P(ValueHelpers, NumberTests) {
    struct Case {
        QString text;
        bool isFloat;
        bool isInteger;
    };
    const Case cases[] = {
        {u"29"_qs, true, true},         {u"  -17"_qs, true, true},       {u"+5"_qs, true, true},
        {u"12,5"_qs, true, false},      {u"12.5"_qs, false, false},      {u"1E5"_qs, true, false},
        {u"0x1F"_qs, false, true},      {u"$FF"_qs, false, true},        {u"x10"_qs, false, true},
        {u"2147483647"_qs, true, true}, {u"2147483648"_qs, true, false}, {u"-2147483648"_qs, true, true},
        {u"29 "_qs, true, false},       {u"2 9"_qs, false, false},       {u"29а"_qs, false, false},
        {u"0x"_qs, false, false},       {QString(), false, false},       {u"1 234"_qs, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(values::isFloat(c.text.toUtf8()), c.isFloat) << c.text.toStdString();
        EXPECT_EQ(values::isInteger(c.text.toUtf8()), c.isInteger) << c.text.toStdString();
    }
}

TEST_P(ValueHelpers, TextCleaning) {
    EXPECT_EQ(values::folderName(u"ГБУ АО «Ёлочка-ё_1». Отд. №2 (new)/x"_qs),
              u"ГБУ_АО_Ёлочка-ё_1_Отд_2_newx"_qs);
    EXPECT_EQ(values::folderName(u"a b\tc\u00A0d"_qs), u"a_bcd"_qs);
    EXPECT_EQ(values::folderName(u"«»"_qs), QString());
    EXPECT_EQ(digits(u"123-456-789 01"_qs), u"12345678901"_qs);
    EXPECT_EQ(digits(u"123-456-789 0"_qs), u"1234567890"_qs);
    EXPECT_EQ(digits(u"СНИЛС нет"_qs), QString());
}

INSTANTIATE_TEST_SUITE_P(Locales, ValueHelpers, ::testing::Values("C", "ru_RU.UTF-8"));

TEST(RandomValues, DecisionNumbersUseLatinLettersAndEveryDigit) {
    const TimeAndChance chance = TimeAndChance::system();
    std::set<QChar> digitsSeen;
    for (int i = 0; i < 200; ++i) {
        const QString number = reshNumber(chance.randomBelow);
        ASSERT_EQ(number.size(), 20);
        EXPECT_EQ(number.left(3), QString::fromLatin1("PHC")); // Latin, not the look-alike Cyrillic letters
        EXPECT_EQ(number[6], u'-');
        for (int at : {3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
            ASSERT_TRUE(number[at].isDigit()) << number.toStdString();
            digitsSeen.insert(number[at]);
        }
    }
    EXPECT_EQ(digitsSeen.size(), 10u);
}

TEST(RandomValues, PinnedDrawsGiveTheDigitsInOrder) {
    QList<int> draws = {7, 123456789, 42};
    EXPECT_EQ(reshNumber([&draws](int) { return draws.takeFirst(); }), u"PHC007-1234567890042"_qs);
}

TEST(RandomValues, UuidsAreRandomAndNew) {
    const TimeAndChance chance = TimeAndChance::system();
    const QRegularExpression shape(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_qs);
    std::set<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString id = chance.createUuid().toString(QUuid::WithoutBraces);
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
