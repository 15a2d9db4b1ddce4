#pragma once

// The values only the exports write: the package's dates and sums, decision numbers, the
// regional form's region code and folder names. They read the record tables' texts by the rules
// of store/ValueHelpers.h.

#include "store/ValueHelpers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <functional>

namespace exports {

// A date of the years 1 to 9999, the ones the record tables read, as yyyy-MM-dd.
void appendIsoDate(QByteArray& out, QDate date);
// The date of a record's text (dd.MM.yyyy, or as store::readRegionalDate reads it) as
// yyyy-MM-dd; nothing when the text is no date.
void appendIsoDateOfRegional(QByteArray& out, QByteArrayView text, QDate today);

// Whether the text is a sum: what store::sumValue reads, the one reading of a sum that the
// package, the regional workbooks, the check, the summary and the journal share, so that a sum
// the check calls no number never goes out as a payment.
bool isSum(QByteArrayView text);
// A sum (isSum) normalised to two decimals with a point and rounded half away from zero
// ("1234,5" -> "1234.50"). Appends nothing and returns false when the text is no sum.
bool appendTwoDecimalSum(QByteArray& out, QByteArrayView text);
// A number held exactly, such as a total of sums, the same way.
void appendTwoDecimals(QByteArray& out, store::Decimal value);

// A decision number: "PHC" (Latin letters), three random digits, a hyphen and thirteen random
// digits. `randomBelow(n)` draws uniformly from 0 to n - 1; the thirteen digits take two draws.
void appendDecisionNumber(QByteArray& out, const std::function<int(int)>& randomBelow);

// A whole number in the 32-bit range: leading blanks, sign, decimal digits or hexadecimal
// digits after "$", "x" or "0x".
bool isInteger(QByteArrayView text);

// A text as a folder or file name: blanks become low lines, and only Russian and Latin letters,
// digits, hyphen-minus and low line are kept.
QString folderName(const QString& text);

} // namespace exports
