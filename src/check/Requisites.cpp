/*
 * Checks the length, the characters and, for two of the four requisites, the control digit. Each
 * check trims the text first and tests its length before reading single characters, so empty or
 * short text gives false.
 */
#include "check/Requisites.h"

#include <algorithm>

namespace check {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), isDigit);
}

int digitAt(QByteArrayView text, qsizetype at) {
    return text[at] - '0';
}

} // namespace

bool isOrganisationInn(QByteArrayView text) {
    text = text.trimmed();
    if (text.size() != 10 || !allDigits(text))
        return false;
    static constexpr int weights[9] = {2, 4, 10, 3, 5, 9, 4, 6, 8};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digitAt(text, i) * weights[i];
    // A remainder of 10 becomes 0, so one digit is enough. For 123456789 the sum is 279, which
    // leaves 4, so 1234567894 passes.
    return sum % 11 % 10 == digitAt(text, 9);
}

bool isKpp(QByteArrayView text) {
    text = text.trimmed();
    if (text.size() != 9)
        return false;
    const auto isDigitOrCapital = [](char c) { return isDigit(c) || (c >= 'A' && c <= 'Z'); };
    return allDigits(text.first(4)) && isDigitOrCapital(text[4]) && isDigitOrCapital(text[5]) &&
           allDigits(text.last(3));
}

bool isOgrn(QByteArrayView text) {
    text = text.trimmed();
    if (text.size() != 13 || !allDigits(text))
        return false;
    // Twelve digits do not fit 32 bits, hence the 64-bit number.
    qint64 number = 0;
    for (int i = 0; i < 12; ++i)
        number = number * 10 + digitAt(text, i);
    return number % 11 % 10 == digitAt(text, 12);
}

bool isOktmo(QByteArrayView text) {
    text = text.trimmed();
    return (text.size() == 8 || text.size() == 11) && allDigits(text);
}

} // namespace check
