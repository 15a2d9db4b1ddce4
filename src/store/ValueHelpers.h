#pragma once

// The value rules of the program on UTF-8 text, without allocation where it matters: the
// import and the package export run them a million times.
//
// Dates and numbers follow fixed Russian regional settings on every machine: short date
// dd.MM.yyyy, date separator ".", decimal separator ",". Nothing here reads the process
// locale.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace values {

// Appends with a resize and a copy: QByteArray::append of a piece goes through its general
// insert, about three times the cost, and a package appends some fifty pieces per record.
void appendBytes(QByteArray& out, QByteArrayView bytes);

// CSV fields: a value that holds the separator, a quote or a line break goes between double
// quotes with its quotes doubled, so that a line keeps its fields for every CSV reader.
bool needsCsvQuotes(QByteArrayView value, char separator);
void appendQuoted(QByteArray& out, QByteArrayView value); // always quoted
void appendCsvField(QByteArray& out, QByteArrayView value, char separator);

enum class DateOrder { DayMonthYear, YearMonthDay };

// Reads a date: three numbers (day, month and year in `order`) of at most four significant
// digits joined by `separator`, blanks allowed before any number or separator and at the end,
// one trailing separator allowed. A text without its year is no date. A year written with one
// or two digits is the one that lies from 50 years before to 49 years after `today`.
std::optional<QDate> readDate(QByteArrayView text, char separator, DateOrder order, QDate today);

// dd.MM.yyyy, the form dates are kept in the record tables.
inline std::optional<QDate> readRegionalDate(QByteArrayView text, QDate today) {
    return readDate(text, '.', DateOrder::DayMonthYear, today);
}

// Dates of the years 1 to 9999, the ones readDate gives.
void appendIsoDate(QByteArray& out, QDate date);      // yyyy-MM-dd
void appendRegionalDate(QByteArray& out, QDate date); // dd.MM.yyyy
// The date of a regional text (as readRegionalDate reads it) as yyyy-MM-dd; nothing when the
// text is no date.
void appendIsoDateOfRegional(QByteArray& out, QByteArrayView text, QDate today);

// A number in the regional notation: blanks, sign, digits with at most one decimal
// separator, an optional exponent, blanks; within the range of a double.
bool isFloat(QByteArrayView text);

// A sum written with a point or a comma, normalised to two decimals with a point and
// rounded half away from zero ("1234,5" -> "1234.50"). Appends nothing and returns false
// when the text is no number.
bool appendSumm(QByteArray& out, QByteArrayView text);
// Whether appendSumm reads the text as a number.
bool isSumm(QByteArrayView text);

// A number exactly as written: `units` times 10 to the power -`scale`.
struct Decimal {
    static constexpr int maxScale = 12;
    qint64 units = 0;
    int scale = 0;
};

// A sum written with a point or a comma (as appendSumm reads it), exactly; digits beyond the
// twelfth decimal are rounded half away from zero. Nothing when the text is no number or its
// units do not fit 64 bits.
std::optional<Decimal> readDecimal(QByteArrayView text);

// The digits 0-9 of the text, in order.
void appendDigits(QByteArray& out, QByteArrayView text);

// A decision number: "PHC" (Latin letters), three random digits, a hyphen and thirteen random
// digits. `randomBelow(n)` draws uniformly from 0 to n - 1; the thirteen digits take two draws.
void appendReshNumber(QByteArray& out, const std::function<int(int)>& randomBelow);

// A whole number in the 32-bit range: leading blanks, sign, decimal digits or hexadecimal
// digits after "$", "x" or "0x".
bool isInteger(QByteArrayView text);

// A text as a folder or file name: blanks become low lines, and only Russian and Latin letters,
// digits, hyphen-minus and low line are kept.
QString folderName(const QString& text);

} // namespace values
