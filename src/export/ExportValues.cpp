#include "export/ExportValues.h"

#include "store/ValueHelpers.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace exports {

namespace {

// A day written as the number yyyymmdd, as yyyy-MM-dd.
void appendIsoDay(QByteArray& out, int day) {
    char text[10];
    char* at = store::writeDigits(text, day / 10000, 4);
    *at++ = '-';
    at = store::writeDigits(at, day / 100 % 100, 2);
    *at++ = '-';
    store::writeDigits(at, day % 100, 2);
    store::appendBytes(out, QByteArrayView(text, sizeof text));
}

} // namespace

void appendIsoDate(QByteArray& out, QDate date) {
    Q_ASSERT(date.year() >= 1 && date.year() <= 9999);
    appendIsoDay(out, date.year() * 10000 + date.month() * 100 + date.day());
}

// Every date of a package passes here: the tables' own form is read without making a QDate.
void appendIsoDateOfRegional(QByteArray& out, QByteArrayView text, QDate today) {
    if (const std::optional<int> day = store::readRegionalDay(text, today))
        appendIsoDay(out, *day);
}

bool isSum(QByteArrayView text) {
    return store::sumValue(text).has_value();
}

namespace {

// Rounded to hundredths half away from zero, without a minus before zero.
void appendHundredths(QByteArray& out, const store::WrittenNumber& number) {
    std::string value = number.unitsOf(-2);
    const auto firstNonZero = value.find_first_not_of('0');
    value.erase(0, std::min(firstNonZero, value.size()));
    while (value.size() < 3)
        value.insert(value.begin(), '0');
    if (number.negative && firstNonZero != std::string::npos)
        out.append('-');
    out.append(value.data(), static_cast<qsizetype>(value.size() - 2));
    out.append('.');
    out.append(value.data() + value.size() - 2, 2);
}

} // namespace

bool appendTwoDecimalSum(QByteArray& out, QByteArrayView text) {
    if (!isSum(text))
        return false;
    // Rounded once, from the digits as written: the value isSum reads is rounded at the twelfth
    // decimal, and rounding that again would make 0.01 of 0,0049999999999995.
    appendHundredths(out, *store::readNumber(text));
    return true;
}

void appendTwoDecimals(QByteArray& out, store::Decimal value) {
    // The magnitude as unsigned, so that the least 64-bit number has one too.
    const quint64 magnitude =
        value.units < 0 ? 0 - static_cast<quint64>(value.units) : static_cast<quint64>(value.units);
    appendHundredths(out, store::WrittenNumber{value.units < 0, std::to_string(magnitude), -value.scale});
}

void appendDecisionNumber(QByteArray& out, const std::function<int(int)>& randomBelow) {
    char text[20] = {'P', 'H', 'C'};
    char* at = store::writeDigits(text + 3, randomBelow(1000), 3);
    *at++ = '-';
    at = store::writeDigits(at, randomBelow(1000000000), 9);
    store::writeDigits(at, randomBelow(10000), 4);
    store::appendBytes(out, QByteArrayView(text, sizeof text));
}

bool isInteger(QByteArrayView text) {
    qsizetype at = 0;
    const auto take = [&](char c) {
        if (at >= text.size() || text[at] != c)
            return false;
        ++at;
        return true;
    };
    while (take(' ')) {
    }
    const bool negative = take('-');
    if (!negative)
        take('+');
    int base = 10;
    if (take('$') || take('x') || take('X')) {
        base = 16;
    } else if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        at += 2;
        base = 16;
    }
    const char* begin = text.data() + at;
    const char* end = text.data() + text.size();
    if (begin == end || *begin == '-' || *begin == '+')
        return false;
    long long value = 0;
    const auto result = std::from_chars(begin, end, value, base);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    if (negative)
        value = -value;
    return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
}

QString folderName(const QString& text) {
    static const QString allowed =
        QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_");
    QString name;
    for (const QChar c : text) {
        const QChar kept = c == u' ' ? u'_' : c;
        if (allowed.contains(kept))
            name.append(kept);
    }
    return name;
}

} // namespace exports
