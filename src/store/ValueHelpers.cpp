#include "store/ValueHelpers.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

namespace store {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A cursor over ASCII text; every non-ASCII byte is simply not a digit, blank or sign.
struct Scanner {
    QByteArrayView text;
    qsizetype at = 0;

    bool atEnd() const { return at >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[at]; }
    void skipBlanks() {
        while (peek() == ' ')
            ++at;
    }
    bool take(char c) {
        if (peek() != c)
            return false;
        ++at;
        return true;
    }
};

struct DateNumber {
    int value = 0;
    int writtenDigits = 0;
};

// A number of a date: at most four digits after any leading zeros.
std::optional<DateNumber> scanDateNumber(Scanner& s) {
    DateNumber number;
    int significant = 0;
    while (isDigit(s.peek())) {
        const int digit = s.peek() - '0';
        if (significant > 0 || digit != 0)
            ++significant;
        if (significant > 4)
            return std::nullopt;
        number.value = number.value * 10 + digit;
        ++number.writtenDigits;
        ++s.at;
    }
    if (number.writtenDigits == 0)
        return std::nullopt;
    return number;
}

int completeShortYear(const DateNumber& year, QDate today) {
    if (year.writtenDigits > 2)
        return year.value;
    // The one year with these last digits from 50 years before to 49 years after today.
    const int first = today.year() - 50;
    int candidate = first - first % 100 + year.value;
    if (candidate < first)
        candidate += 100;
    return candidate;
}

} // namespace

namespace {

// The value of `count` digits at `at`, or -1 when one of them is no digit.
int fixedDigits(const char* at, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (!isDigit(at[i]))
            return -1;
        value = value * 10 + (at[i] - '0');
    }
    return value;
}

// A day of the proleptic Gregorian calendar, as QDate counts them, without asking QDate:
// the package checks every date of a million records.
bool isRealDay(int year, int month, int day) {
    static constexpr int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= monthDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

struct DayMonthYear {
    int day;
    int month;
    int year;
};

// dd.MM.yyyy exactly, the form the record tables keep, as its three numbers whether or not such a
// day exists: read without the general scanner, for the checks that read every date of a
// million records. Nothing for another form.
std::optional<DayMonthYear> fixedDateParts(QByteArrayView text, char separator) {
    if (text.size() != 10 || text[2] != separator || text[5] != separator)
        return std::nullopt;
    const int day = fixedDigits(text.data(), 2);
    const int month = fixedDigits(text.data() + 3, 2);
    const int year = fixedDigits(text.data() + 6, 4);
    if (day < 0 || month < 0 || year < 0)
        return std::nullopt;
    return DayMonthYear{day, month, year};
}

// Returns false when the text has another form than dd.MM.yyyy; otherwise `date` is the date, or
// nothing when there is no such day.
bool readFixedDate(QByteArrayView text, char separator, std::optional<QDate>& date) {
    const std::optional<DayMonthYear> parts = fixedDateParts(text, separator);
    if (!parts)
        return false;
    date.reset();
    if (isRealDay(parts->year, parts->month, parts->day))
        date = QDate(parts->year, parts->month, parts->day);
    return true;
}

} // namespace

std::optional<QDate> readDate(QByteArrayView text, char separator, DateOrder order, QDate today) {
    if (std::optional<QDate> date; order == DateOrder::DayMonthYear && readFixedDate(text, separator, date))
        return date;
    Scanner s{text};
    DateNumber numbers[3];
    int count = 0;
    s.skipBlanks();
    while (count < 3) {
        const std::optional<DateNumber> number = scanDateNumber(s);
        if (!number)
            return std::nullopt;
        numbers[count++] = *number;
        s.skipBlanks();
        if (!s.take(separator))
            break;
        s.skipBlanks();
        if (s.atEnd())
            break; // one trailing separator
    }
    s.skipBlanks();
    // Two numbers are no date: a year guessed for them would send a wrong date on.
    if (!s.atEnd() || count < 3)
        return std::nullopt;

    const bool dayFirst = order == DateOrder::DayMonthYear;
    const int day = numbers[dayFirst ? 0 : 2].value;
    const int month = numbers[1].value;
    const int year = completeShortYear(numbers[dayFirst ? 2 : 0], today);
    if (!isRealDay(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

bool isInTableDateForm(QByteArrayView text) {
    return fixedDateParts(text, '.').has_value();
}

std::optional<int> readRegionalDay(QByteArrayView text, QDate today) {
    if (const std::optional<DayMonthYear> parts = fixedDateParts(text, '.')) {
        if (!isRealDay(parts->year, parts->month, parts->day))
            return std::nullopt;
        return parts->year * 10000 + parts->month * 100 + parts->day;
    }
    const std::optional<QDate> date = readRegionalDate(text, today);
    if (!date)
        return std::nullopt;
    return date->year() * 10000 + date->month() * 100 + date->day();
}

namespace {

// Whether any of the eight bytes of `word` equals `c`.
bool holdsByte(quint64 word, char c) {
    constexpr quint64 ones = 0x0101010101010101ULL;
    const quint64 x = word ^ (ones * static_cast<unsigned char>(c));
    return ((x - ones) & ~x & (ones << 7)) != 0;
}

} // namespace

// Every value of a package passes here, so the text is looked at eight bytes at a time.
bool needsCsvQuotes(QByteArrayView value, char separator) {
    qsizetype at = 0;
    for (; at + 8 <= value.size(); at += 8) {
        quint64 word;
        std::memcpy(&word, value.data() + at, 8);
        if (holdsByte(word, separator) || holdsByte(word, '"') || holdsByte(word, '\r') ||
            holdsByte(word, '\n'))
            return true;
    }
    for (; at < value.size(); ++at) {
        const char c = value[at];
        if (c == separator || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

// Reference texts such as the basis of a decision often hold a comma, so this runs for many
// lines of a package: written in place, not by the byte.
void appendQuoted(QByteArray& out, QByteArrayView value) {
    const qsizetype start = out.size();
    out.resize(start + 2 * value.size() + 2); // every byte a quote at worst
    char* to = out.data() + start;
    *to++ = '"';
    for (const char c : value) {
        if (c == '"')
            *to++ = '"';
        *to++ = c;
    }
    *to++ = '"';
    out.resize(to - out.constData());
}

void appendCsvField(QByteArray& out, QByteArrayView value, char separator) {
    if (needsCsvQuotes(value, separator))
        appendQuoted(out, value);
    else
        appendBytes(out, value);
}

void appendBytes(QByteArray& out, QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

char* writeDigits(char* at, quint64 value, int width, int base) {
    static constexpr char digits[] = "0123456789abcdef";
    for (int i = width - 1; i >= 0; --i, value /= base)
        at[i] = digits[value % base];
    return at + width;
}

void appendRegionalDate(QByteArray& out, QDate date) {
    Q_ASSERT(date.year() >= 1 && date.year() <= 9999);
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    char text[10];
    char* at = writeDigits(text, day, 2);
    *at++ = '.';
    at = writeDigits(at, month, 2);
    *at++ = '.';
    writeDigits(at, year, 4);
    appendBytes(out, QByteArrayView(text, sizeof text));
}

namespace {

// Reads the regional number notation, with a point or a comma as the decimal separator.
std::optional<WrittenNumber> scanNumber(QByteArrayView text) {
    Scanner s{text};
    WrittenNumber number;
    s.skipBlanks();
    if (s.take('-'))
        number.negative = true;
    else
        s.take('+');
    qsizetype fractionDigits = 0;
    bool separatorSeen = false;
    while (true) {
        const char c = s.peek();
        if (isDigit(c)) {
            number.digits.push_back(c);
            if (separatorSeen)
                ++fractionDigits;
        } else if (!separatorSeen && (c == ',' || c == '.')) {
            separatorSeen = true;
        } else {
            break;
        }
        ++s.at;
    }
    if (number.digits.empty())
        return std::nullopt;
    long long exponent = 0;
    if (s.peek() == 'e' || s.peek() == 'E') {
        ++s.at;
        const bool negativeExponent = s.take('-');
        if (!negativeExponent)
            s.take('+');
        if (!isDigit(s.peek()))
            return std::nullopt;
        while (isDigit(s.peek())) {
            if (exponent < 100000)
                exponent = exponent * 10 + (s.peek() - '0');
            ++s.at;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    s.skipBlanks();
    if (!s.atEnd())
        return std::nullopt;
    number.lastDigitPower = exponent - fractionDigits;
    return number;
}

// Within the range of a double: the magnitude must not overflow (underflow reads as 0).
bool fitsDouble(const WrittenNumber& number) {
    const auto firstNonZero = number.digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
        return true;
    const std::string significant = number.digits.substr(firstNonZero);
    const long long power = number.lastDigitPower + static_cast<long long>(significant.size()) - 1;
    if (power < 300)
        return true;
    if (power > 400)
        return false;
    const std::string scientific = significant + "e" + std::to_string(number.lastDigitPower);
    double value = 0;
    const auto result = std::from_chars(scientific.data(), scientific.data() + scientific.size(), value);
    return result.ec == std::errc();
}

} // namespace

std::string WrittenNumber::unitsOf(long long power) const {
    std::string units = digits;
    const long long shift = lastDigitPower - power;
    if (shift >= 0)
        return units.append(static_cast<size_t>(shift), '0');
    const long long dropped = -shift;
    if (dropped > static_cast<long long>(units.size()))
        return "0";
    const bool roundUp = units[units.size() - static_cast<size_t>(dropped)] >= '5';
    units.resize(units.size() - static_cast<size_t>(dropped));
    if (roundUp) {
        int i = static_cast<int>(units.size()) - 1;
        for (; i >= 0 && units[i] == '9'; --i)
            units[i] = '0';
        if (i >= 0)
            ++units[i];
        else
            units.insert(units.begin(), '1');
    }
    return units.empty() ? "0" : units;
}

std::optional<WrittenNumber> readNumber(QByteArrayView text) {
    std::optional<WrittenNumber> number = scanNumber(text);
    if (number && !fitsDouble(*number))
        number.reset();
    return number;
}

std::optional<Decimal> readDecimal(QByteArrayView text) {
    const std::optional<WrittenNumber> number = readNumber(text);
    if (!number)
        return std::nullopt;
    const auto scale = static_cast<int>(std::clamp(-number->lastDigitPower, 0LL, 1LL * Decimal::maxScale));
    const std::string digits = number->unitsOf(-scale);
    Decimal value{0, scale};
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value.units);
    if (result.ec != std::errc())
        return std::nullopt;
    if (number->negative)
        value.units = -value.units;
    return value;
}

namespace {

// Digits, then a comma or a point and at least one digit, with a minus before them or not: up to
// eighteen digits, twelve of them after the separator, so that the units fit and nothing is
// rounded. Nothing for any other form, which readDecimal reads.
std::optional<Decimal> plainDecimal(QByteArrayView text) {
    const bool negative = text.startsWith('-');
    quint64 units = 0; // unsigned: a long text wraps instead of overflowing, and is refused below
    int digits = 0;
    int decimals = 0;
    bool separator = false;
    for (qsizetype at = negative ? 1 : 0; at < text.size(); ++at) {
        const char c = text[at];
        if (isDigit(c)) {
            units = units * 10 + static_cast<quint64>(c - '0');
            ++digits;
            decimals += separator ? 1 : 0;
        } else if ((c == ',' || c == '.') && !separator && digits > 0) {
            separator = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || digits > 18 || decimals > 12 || (separator && decimals == 0))
        return std::nullopt;
    const auto value = static_cast<qint64>(units);
    return Decimal{negative ? -value : value, decimals};
}

} // namespace

std::optional<Decimal> sumValue(QByteArrayView text) {
    std::optional<Decimal> sum = plainDecimal(text);
    if (!sum)
        sum = readDecimal(text);
    while (sum && sum->scale > 0 && sum->units % 10 == 0) {
        sum->units /= 10;
        --sum->scale;
    }
    return sum;
}

void appendDigits(QByteArray& out, QByteArrayView text) {
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char* end = out.data() + at;
    for (const char c : text) {
        if (isDigit(c))
            *end++ = c;
    }
    out.resize(end - out.constData());
}

} // namespace store
