#pragma once

// The value rules of the record tables on UTF-8 text, without allocation where it matters: the
// import, the check and the exports run them a million times. What only an export writes (its
// dates, sums and numbers) lives in export/ExportValues.h.
//
// Dates and numbers follow fixed Russian regional settings on every machine: short date
// dd.MM.yyyy, date separator ".", decimal separator ",". Nothing here reads the process
// locale.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

#include <optional>
#include <string>

namespace store {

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

// dd.MM.yyyy written with digits, whether or not such a day exists: the form the tables keep.
bool isInTableDateForm(QByteArrayView text);

// The day a date text names, as yyyymmdd (20240115 for "15.01.2024"), as readRegionalDate reads
// it on `today`; nothing when it is no date. The tables' own form is read without the general
// reader and without a QDate: the check and the package read every date of a million records,
// and days in this form compare as numbers.
std::optional<int> readRegionalDay(QByteArrayView text, QDate today);

// A date of the years 1 to 9999, the ones readDate gives, as dd.MM.yyyy.
void appendRegionalDate(QByteArray& out, QDate date);

// `value` as `width` digits of `base` (lower-case beyond 9), leading zeros included, written in
// place; returns the end.
char* writeDigits(char* at, quint64 value, int width, int base = 10);

// A number as written in the regional notation, or with a point for the comma: blanks, sign,
// digits with at most one decimal separator, an optional exponent, blanks; within the range of a
// double. Its digits are kept as written, so any magnitude is exact.
struct WrittenNumber {
    bool negative = false;
    std::string digits;
    long long lastDigitPower = 0; // the power of ten of the last digit

    // The magnitude in units of 10 to the power `power`, rounded half away from zero, as decimal
    // digits.
    std::string unitsOf(long long power) const;
};
std::optional<WrittenNumber> readNumber(QByteArrayView text);

// A number exactly as written: `units` times 10 to the power -`scale`.
struct Decimal {
    static constexpr int maxScale = 12;
    qint64 units = 0;
    int scale = 0;
};

// A sum written with a point or a comma (as readNumber reads it), exactly; digits beyond the
// twelfth decimal are rounded half away from zero. Nothing when the text is no number or its
// units do not fit 64 bits.
std::optional<Decimal> readDecimal(QByteArrayView text);

// The number a sum names, without the zeros its decimals end with ("1234,50", "1234.5" and
// "1234,500" are all 1234.5), as readDecimal reads it; nothing when it is no number. This is the
// one reading of a sum: the package and its payment lines, the regional workbooks, the check,
// the summary and the journal's record identity all take a sum as this reads it, so what one of
// them calls no number ("1 234,50", "1e30", twenty digits) none of them takes for one. The usual
// form, digits with a comma or a point, is read without the general reader: the check reads two
// sums of each of a million records.
std::optional<Decimal> sumValue(QByteArrayView text);

// The digits 0-9 of the text, in order.
void appendDigits(QByteArray& out, QByteArrayView text);

} // namespace store
