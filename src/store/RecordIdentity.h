#pragma once

// When two records state the same fact, however each of them was written: the check names the
// second as a repeat, and whatever keeps records apart across files can use the same notion.

#include "store/RecordTable.h"
#include "store/ValueHelpers.h"

#include <QDate>

#include <optional>

// Two records state the same fact when they grant the same measure (its ЕГИССО identifier) of the
// same organisation (its ЕГИССО code) to the same recipient (the digits of the SNILS; the surname,
// name and patronymic) with the same decision date, period and sum, for the same grounds person
// (the digits of the SNILS). Dates are compared as days and sums as numbers where they read as
// such ("1234.50" is "1234,5"), other values as text without the blanks around it. A key of
// FirstRowOf: records of the same fact have the same hash.
struct RecordFact {
    QDate today; // dates are read as the record tables keep them, on this day

    quint64 hash(const RecordRow& record) const;
    bool same(const RecordRow& a, const RecordRow& b) const;
};

// The number a sum names, without the zeros its decimals end with ("1234,50", "1234.5" and
// "1234,500" are all 1234.5), as store::readDecimal reads it; nothing when it is no number. The
// usual form, digits with a comma or a point, is read without the general reader: the check
// reads two sums of each of a million records.
std::optional<store::Decimal> sumValue(QByteArrayView text);

// The day a date text names, as yyyymmdd (20240115 for "15.01.2024"), as store::readRegionalDate
// reads it on `today`; nothing when it is no date. The tables' own form dd.MM.yyyy is read
// without the general reader and without a QDate: the check reads five dates of each of a million
// records, and days in this form compare as numbers.
std::optional<int> dayNumber(QByteArrayView text, QDate today);
