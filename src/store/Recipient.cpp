#include "store/Recipient.h"

#include "store/ValueHelpers.h"

#include <QString>

#include <optional>

namespace store {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The position of the next digit from `at`, or the text's size when there is none.
qsizetype nextDigit(QByteArrayView text, qsizetype at) {
    while (at < text.size() && !isDigit(text[at]))
        ++at;
    return at;
}

QString trimmedText(QByteArrayView utf8) {
    return QString::fromUtf8(utf8).trimmed();
}

// Names alike but for the blanks around them and the letter case.
bool sameName(QByteArrayView a, QByteArrayView b) {
    return a == b || trimmedText(a).compare(trimmedText(b), Qt::CaseInsensitive) == 0;
}

bool sameBirthDate(QByteArrayView a, QByteArrayView b, QDate today) {
    if (a == b)
        return true;
    const std::optional<QDate> first = store::readRegionalDate(a, today);
    const std::optional<QDate> second = store::readRegionalDate(b, today);
    if (first && second)
        return *first == *second;
    return trimmedText(a) == trimmedText(b);
}

} // namespace

bool hasSnilsDigits(QByteArrayView snils) {
    return nextDigit(snils, 0) < snils.size();
}

bool sameSnilsDigits(QByteArrayView a, QByteArrayView b) {
    if (a == b)
        return true;
    qsizetype inA = nextDigit(a, 0);
    qsizetype inB = nextDigit(b, 0);
    for (; inA < a.size() && inB < b.size(); inA = nextDigit(a, inA + 1), inB = nextDigit(b, inB + 1)) {
        if (a[inA] != b[inB])
            return false;
    }
    return inA == a.size() && inB == b.size();
}

quint64 snilsDigitsHash(QByteArrayView snils) {
    // The digits read as one number (wrapping past nineteen of them) and their count: one step of
    // a multiplication by ten a digit instead of a full mixing, and the mixing once at the end.
    quint64 number = 0;
    quint64 digits = 0;
    for (const char c : snils) {
        if (isDigit(c)) {
            number = number * 10 + static_cast<quint64>(c - '0');
            ++digits;
        }
    }
    constexpr quint64 factor = 0x9E3779B97F4A7C15ULL;
    const quint64 hash = (number ^ (digits << 58)) * factor;
    return hash ^ (hash >> 29);
}

bool samePerson(const RecordRow& a, const RecordRow& b, QDate today) {
    return sameName(a.utf8(Col_Poluchatel_Family), b.utf8(Col_Poluchatel_Family)) &&
           sameName(a.utf8(Col_Poluchatel_Name), b.utf8(Col_Poluchatel_Name)) &&
           sameBirthDate(a.utf8(Col_Poluchatel_BirthDate), b.utf8(Col_Poluchatel_BirthDate), today);
}

} // namespace store
