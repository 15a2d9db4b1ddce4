#pragma once

#include <QByteArrayView>

namespace check {

enum class SnilsVerdict { Valid, WrongForm, WrongControlNumber };

// A SNILS is eleven digits, written with or without the usual hyphens and blanks. The last two
// are the control number of the first nine: their sum weighted 9, 8, ..., 1; a sum below 100 is
// the control number itself, 100 and 101 give 00, a larger sum is taken modulo 101 and a
// remainder of 100 gives 00. Numbers up to 001-001-998 were issued without a control number.
SnilsVerdict checkSnils(QByteArrayView text);

// The SNILS written where the real one is not known: eleven zeros. It passes the rule above (no
// control number then) and names no one.
bool isPlaceholderSnils(QByteArrayView text);

} // namespace check
