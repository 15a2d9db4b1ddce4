#pragma once

#include <QByteArrayView>

namespace check {

// The forms of an organisation's requisites as the organisation reference holds them. Each rule
// takes a filled value, blanks around it left out.

// The ИНН of an organisation: ten digits, the last the control digit of the first nine (their
// sum weighted 2, 4, 10, 3, 5, 9, 4, 6, 8, modulo 11, modulo 10).
bool isOrganisationInn(QByteArrayView text);

// The КПП: nine characters, the code of the tax office (four digits), the reason for the
// registration (two digits or Latin capitals) and a number (three digits).
bool isKpp(QByteArrayView text);

// The ОГРН: thirteen digits, the last the remainder of the first twelve, as a number, divided by
// 11, modulo 10.
bool isOgrn(QByteArrayView text);

// The ОКТМО: eight digits (a municipality) or eleven (a settlement within it).
bool isOktmo(QByteArrayView text);

} // namespace check
