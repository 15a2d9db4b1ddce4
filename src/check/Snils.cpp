/*
 * Tests a SNILS by collecting its digits in a fixed array and comparing the control number of the
 * first nine with the last two. Eleven zeros pass that test, so a separate function recognises
 * them.
 */
#include "check/Snils.h"

namespace check {

namespace {

constexpr int snilsDigits = 11;
// The last number issued before control numbers came in, as its first nine digits.
constexpr int lastNumberWithoutControl = 1001998;

int controlNumber(const int (&digits)[snilsDigits]) {
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digits[i] * (9 - i);
    // For 112233445 the sum is 95 and stays as it is; a sum of 201 leaves 100, which becomes 0
    // below.
    if (sum > 101)
        sum %= 101;
    return sum >= 100 ? 0 : sum;
}

} // namespace

SnilsVerdict checkSnils(QByteArrayView text) {
    int digits[snilsDigits];
    int count = 0;
    for (const char c : text) {
        if (c == '-' || c == ' ')
            continue;
        // A twelfth digit is refused here, before it could be written past the array.
        if (c < '0' || c > '9' || count == snilsDigits)
            return SnilsVerdict::WrongForm;
        digits[count++] = c - '0';
    }
    if (count != snilsDigits)
        return SnilsVerdict::WrongForm;
    int number = 0;
    for (int i = 0; i < 9; ++i)
        number = number * 10 + digits[i];
    // For these numbers the last two digits are not compared with anything.
    if (number <= lastNumberWithoutControl)
        return SnilsVerdict::Valid;
    return controlNumber(digits) == digits[9] * 10 + digits[10] ? SnilsVerdict::Valid
                                                                : SnilsVerdict::WrongControlNumber;
}

bool isPlaceholderSnils(QByteArrayView text) {
    // The empty test comes first because front() needs a character.
    if (text.isEmpty() || text.front() != '0')
        return false;
    int zeros = 0;
    for (const char c : text) {
        if (c == '0')
            ++zeros;
        else if (c != '-' && c != ' ')
            return false;
    }
    return zeros == snilsDigits;
}

} // namespace check
