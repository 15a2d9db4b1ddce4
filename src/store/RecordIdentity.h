#pragma once

// When two records state the same fact, however each of them was written: the check names the
// second as a repeat, and whatever keeps records apart across files can use the same notion.

#include "store/RecordTable.h"

#include <QDate>

namespace store {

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

} // namespace store
