// The value helpers of the record tables as tables of cases, under two locales.

#include "store/ValueHelpers.h"
#include "base/TimeAndChance.h"
#include "support/FixedLocales.h"

#include <QRegularExpression>

#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace {

// Feeds date, decimal and digit texts to the store's helpers and compares exact results, where an
// empty text or nullopt means that nothing was read. Small wrappers turn helpers that append to a
// byte array into functions from text to text, so a row needs only an input and an expected value.
// Tests on this fixture run once per locale listed in the instantiation, set up and reset around
// each test by the base class. The UUID test stands apart and draws on the system's own chance.
class ValueHelpers : public UnderEachLocale {};

// Handed to the date readers in place of the clock, so results cannot change with the day of the
// run.
const QDate today(2026, 12, 15);

// A file's date (yyyy-MM-dd) as the record tables keep it; empty when it is no date.
QString isoToRegional(const QString& text) {
    const std::optional<QDate> date =
        store::readDate(text.toUtf8(), '-', store::DateOrder::YearMonthDay, today);
    QByteArray out;
    // Without a date nothing is appended, and the empty result compares equal to QString().
    if (date)
        store::appendRegionalDate(out, *date);
    return QString::fromLatin1(out);
}

QString digits(const QString& text) {
    QByteArray out;
    store::appendDigits(out, text.toUtf8());
    return QString::fromLatin1(out);
}

struct TextCase {
    QString input;
    QString expected;
};

// Day and month alone are no date in any form: a year made up for them would go into the
// package as a date the file never held.
TEST_P(ValueHelpers, ADateWithoutItsYearIsNoDate) {
    const QString yearMonthDay[] = {u"01-15"_qs, u"01-15-"_qs, u"2024-01"_qs, u"3-5"_qs};
    for (const QString& text : yearMonthDay)
        EXPECT_EQ(isoToRegional(text), QString()) << text.toStdString();
}

TEST_P(ValueHelpers, YearMonthDayDatesBecomeTheRegionalForm) {
    // Short days and months gain their zeros, while 30 February must be refused, not rolled into
    // March.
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

TEST_P(ValueHelpers, ReadDecimalKeepsTheDigitsAsWritten) {
    struct Case {
        const char* text;
        // The value is units divided by ten to the power of scale: 2675 with scale 3 is 2.675.
        std::optional<std::pair<qint64, int>> units; // units, scale
    };
    // 922337203685477580,8 would need 9223372036854775808 units at scale 1, one more than qint64
    // holds.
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
        const std::optional<store::Decimal> read = store::readDecimal(c.text);
        // ASSERT ends the test on a mismatch, as the lines below would otherwise dereference an
        // empty c.units.
        ASSERT_EQ(read.has_value(), c.units.has_value()) << c.text;
        if (read) {
            EXPECT_EQ(read->units, c.units->first) << c.text;
            EXPECT_EQ(read->scale, c.units->second) << c.text;
        }
    }
}

TEST_P(ValueHelpers, DigitsAreKeptInOrder) {
    EXPECT_EQ(digits(u"123-456-789 01"_qs), u"12345678901"_qs);
    EXPECT_EQ(digits(u"123-456-789 0"_qs), u"1234567890"_qs);
    EXPECT_EQ(digits(u"СНИЛС нет"_qs), QString());
}

// Where a locale is not installed, SetUp skips its runs instead of failing them.
INSTANTIATE_TEST_SUITE_P(Locales, ValueHelpers, ::testing::Values("C", "ru_RU.UTF-8"));

TEST(RandomValues, UuidsAreRandomAndNew) {
    const base::TimeAndChance chance = base::TimeAndChance::system();
    const QRegularExpression shape(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_qs);
    // A set drops repeats, so its size reaches 100 only if no two identifiers were equal.
    std::set<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString id = chance.createUuid().toString(QUuid::WithoutBraces);
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

// The usual forms are read on a path of their own: each must give what the general readers give.
TEST_P(ValueHelpers, SumsAndDaysOnTheirQuickPathAsTheGeneralReadersReadThem) {
    // Zeros at the end are dropped here, so 1234,50 is 12345 at scale 1, whereas readDecimal keeps
    // 100,00 at scale 2. Hence the two readers are compared only on whether they accept a text.
    const std::tuple<const char*, std::optional<qint64>, int, const char*> sums[] = {
        {"1234,50", 12345, 1, "the zero at the end does not count"},
        {"1234.500", 12345, 1, "nor two of them"},
        {"-0,00", 0, 0, "no minus zero"},
        {"1e3", 1000, 0, "an exponent, read by the general reader"},
        {" 12,5 ", 125, 1, "blanks around, the same"},
        {"123456789012345678", 123456789012345678, 0, "eighteen digits fit"},
        {"12,", 12, 0, "a separator without decimals, read by the general reader"},
        {"1 234,50", std::nullopt, 0, "a blank inside"},
        {"", std::nullopt, 0, "nothing"},
    };
    for (const auto& [text, units, scale, why] : sums) {
        const std::optional<store::Decimal> read = store::readDecimal(text);
        const std::optional<store::Decimal> value = store::sumValue(text);
        EXPECT_EQ(value.has_value(), read.has_value()) << why;
        EXPECT_EQ(value ? std::optional<qint64>(value->units) : std::nullopt, units) << why;
        if (value) {
            EXPECT_EQ(value->scale, scale) << why;
        }
    }
    // A day is year * 10000 + month * 100 + day: 15.01.2024 gives 20240000 + 100 + 15 = 20240115.
    const std::pair<const char*, std::optional<int>> days[] = {
        {"15.01.2024", 20240115},     {"29.02.2024", 20240229}, {"29.02.2023", std::nullopt},
        {"00.01.2024", std::nullopt}, {"1.1.2024", 20240101},   {"15.01.24", 20240115},
        {"15.01", std::nullopt},      {"январь", std::nullopt},
    };
    for (const auto& [text, day] : days) {
        EXPECT_EQ(store::readRegionalDay(text, today), day) << text;
        EXPECT_EQ(store::readRegionalDay(text, today).has_value(),
                  store::readRegionalDate(text, today).has_value())
            << text;
    }
}

} // namespace
