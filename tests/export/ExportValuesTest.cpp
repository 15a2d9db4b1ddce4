// The values only the exports write, as tables of cases under two locales.

#include "export/ExportValues.h"
#include "base/TimeAndChance.h"
#include "store/ValueHelpers.h"
#include "support/FixedLocales.h"

#include <optional>
#include <set>

namespace {

// Checks the text that single values take on their way into a package: dates, sums, region codes,
// folder names and decision numbers. The small helpers append into an empty byte array and hand it
// back as a string, so an empty expected text means that the writer added nothing. The table tests
// run once per locale, which shows that the system's decimal sign and date habits do not reach the
// output. The decision number tests stand outside that fixture and feed the writer either real or
// scripted draws.
class ExportValues : public UnderEachLocale {};

// A fixed day for both ways of reading a date. The century of a two-digit year hangs on it, so
// with the real clock a case such as "05.03.76" would change its answer as the years pass.
const QDate today(2026, 12, 15);

// A record's date (dd.MM.yyyy) as the package writes it (yyyy-MM-dd); empty when it is no date.
QString regionalToIso(const QString& text) {
    const std::optional<QDate> date = store::readRegionalDate(text.toUtf8(), today);
    QByteArray out;
    if (date)
        exports::appendIsoDate(out, *date);
    return QString::fromLatin1(out);
}

// A text that is no number leaves the array empty, while zero gives "0.00"; the two can therefore
// be told apart in the tables.
QString twoDecimalSum(const QString& text) {
    QByteArray out;
    exports::appendTwoDecimalSum(out, text.toUtf8());
    return QString::fromLatin1(out);
}

// The writer takes its digits from the function passed in, so a test can give it real randomness
// or a fixed list of draws.
QString decisionNumber(const std::function<int(int)>& randomBelow) {
    QByteArray out;
    exports::appendDecisionNumber(out, randomBelow);
    return QString::fromLatin1(out);
}

struct TextCase {
    QString input;
    QString expected;
};

TEST_P(ExportValues, RegionalDatesAreReadAsTheRecordTablesWriteThem) {
    // One closing dot is accepted and two are not. Leading zeros may stretch a part, so 02024 is
    // the year 2024, but 12024 has five digits that count and is refused. 1900 was no leap year
    // and 2000 was, hence the two answers for 29.02.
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
        exports::appendIsoDateOfRegional(iso, c.input.toUtf8(), today);
        EXPECT_EQ(QString::fromLatin1(iso), c.expected) << c.input.toStdString();
    }
}

TEST_P(ExportValues, SumsAreNormalisedToTwoDecimalsWithAPoint) {
    // Either a comma or a point may part the decimals, and halves are rounded away from zero:
    // -12,345 gives -12.35. A negative sum that rounds to nothing loses its sign. Blanks around
    // the number are dropped, but one between its digits makes it no number.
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
        EXPECT_EQ(twoDecimalSum(c.input), c.expected) << c.input.toStdString();
}

// The package takes a sum as store::sumValue reads it, and writes it rounded once from its digits.
TEST_P(ExportValues, APackageSumIsWhatTheOneReadingOfASumCallsANumber) {
    // The first sum is 2^63 - 1. A double cannot hold it and would turn it into ...808, so the
    // exact digits in the result show that the value does not pass through one; the next whole
    // number is already refused.
    const TextCase cases[] = {
        {u"9223372036854775807"_qs, u"9223372036854775807.00"_qs}, // the largest sum held exactly
        {u"9223372036854775808"_qs, QString()},
        {u"99999999999999999999"_qs, QString()},
        {u"1e30"_qs, QString()},
        {u"0,0049999999999995"_qs, u"0.00"_qs}, // not 0.005 first, then 0.01
        {u"1,00000000000000000001"_qs, u"1.00"_qs},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(twoDecimalSum(c.input), c.expected) << c.input.toStdString();
}

TEST_P(ExportValues, RegionCodesAreWholeNumbersOf32Bits) {
    struct Case {
        QString text;
        bool isInteger;
    };
    // Hexadecimal forms count as whole numbers with any of the prefixes 0x, x or $, but a prefix
    // without digits does not. Blanks are allowed before the number and not after it. The limits
    // are uneven: -2147483648 fits, 2147483648 does not.
    const Case cases[] = {
        {u"29"_qs, true},    {u"  -17"_qs, true},      {u"+5"_qs, true},          {u"12,5"_qs, false},
        {u"12.5"_qs, false}, {u"1E5"_qs, false},       {u"0x1F"_qs, true},        {u"$FF"_qs, true},
        {u"x10"_qs, true},   {u"2147483647"_qs, true}, {u"2147483648"_qs, false}, {u"-2147483648"_qs, true},
        {u"29 "_qs, false},  {u"2 9"_qs, false},       {u"29а"_qs, false},        {u"0x"_qs, false},
        {QString(), false},  {u"1 234"_qs, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exports::isInteger(c.text.toUtf8()), c.isInteger) << c.text.toStdString();
}

TEST_P(ExportValues, FolderNamesKeepLettersDigitsHyphensAndLowLines) {
    // Blanks turn into low lines, while quotes, dots, brackets and the number sign vanish. The
    // slash vanishes too, so "(new)/x" becomes "newx" and the name stays one folder.
    EXPECT_EQ(exports::folderName(u"ГБУ АО «Ёлочка-ё_1». Отд. №2 (new)/x"_qs),
              u"ГБУ_АО_Ёлочка-ё_1_Отд_2_newx"_qs);
    // Only the plain blank becomes a low line; the tab and the no-break space are dropped, which
    // joins b, c and d.
    EXPECT_EQ(exports::folderName(u"a b\tc\u00A0d"_qs), u"a_bcd"_qs);
    // A name with nothing to keep gives an empty text, which a caller has to expect.
    EXPECT_EQ(exports::folderName(u"«»"_qs), QString());
}

// Day and month alone are no date: a year made up for them would go into the package as a date
// the file never held.
TEST_P(ExportValues, ADateWithoutItsYearIsNoDate) {
    const QString regional[] = {u"15.01"_qs, u"15.01."_qs, u" 15 . 01 "_qs, u"5.3"_qs, u"29.02"_qs};
    for (const QString& text : regional) {
        EXPECT_EQ(regionalToIso(text), QString()) << text.toStdString();
        QByteArray iso;
        // The direct way from text to text is checked as well, since it could fill in a year on
        // its own.
        exports::appendIsoDateOfRegional(iso, text.toUtf8(), today);
        EXPECT_EQ(iso, QByteArray()) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ExportValues, ::testing::Values("C", "ru_RU.UTF-8"));

TEST(RandomValues, DecisionNumbersUseLatinLettersAndEveryDigit) {
    const base::TimeAndChance chance = base::TimeAndChance::system();
    std::set<QChar> digitsSeen;
    for (int i = 0; i < 200; ++i) {
        const QString number = decisionNumber(chance.randomBelow);
        ASSERT_EQ(number.size(), 20);
        EXPECT_EQ(number.left(3), QString::fromLatin1("PHC")); // Latin, not the look-alike Cyrillic letters
        EXPECT_EQ(number[6], u'-');
        // Three letters, three digits, a hyphen and thirteen digits make up the 20 characters;
        // position 6 is the hyphen and is left out here.
        for (int at : {3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
            ASSERT_TRUE(number[at].isDigit()) << number.toStdString();
            digitsSeen.insert(number[at]);
        }
    }
    // 200 numbers of 16 digits give 3200 digits, so with even draws a missing digit is practically
    // impossible.
    EXPECT_EQ(digitsSeen.size(), 10u);
}

TEST(RandomValues, PinnedDrawsGiveTheDigitsInOrder) {
    // Three draws fill one number: 7 is padded to 007, 123456789 fills nine places and 42 becomes
    // 0042. A fourth draw would call takeFirst on an empty list, which is not allowed.
    QList<int> draws = {7, 123456789, 42};
    EXPECT_EQ(decisionNumber([&draws](int) { return draws.takeFirst(); }), u"PHC007-1234567890042"_qs);
}

} // namespace
