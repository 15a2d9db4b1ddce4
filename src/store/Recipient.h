#pragma once

// Who a record is about. A SNILS names one person whatever way it is written
// ("112-233-445 95", "11223344595", "112 233 445 95"), so recipients are told apart by the
// digits of their SNILS wherever they are grouped or compared; the text as written is kept
// for display.

#include "store/RecordTable.h"

#include <QByteArrayView>
#include <QDate>

namespace store {

// Whether the text holds a digit: a SNILS without one names no one.
bool hasSnilsDigits(QByteArrayView snils);
// Whether two texts hold the same digits in the same order.
bool sameSnilsDigits(QByteArrayView a, QByteArrayView b);
// Texts with the same digits hash alike.
quint64 snilsDigitsHash(QByteArrayView snils);

// Whether two records name the same recipient as a person: surname, name and birth date alike,
// the names without the blanks around them and whatever their letter case, the birth dates as
// dates where both read as one. A SNILS shared by two different people is a slip of typing that
// must not merge them into one decision.
bool samePerson(const RecordRow& a, const RecordRow& b, QDate today);

// The recipient's SNILS by its digits.
struct RecipientSnils {
    quint64 hash(const RecordRow& row) const {
        return store::snilsDigitsHash(row.utf8(Col_Poluchatel_SNILS));
    }
    bool same(const RecordRow& a, const RecordRow& b) const {
        return store::sameSnilsDigits(a.utf8(Col_Poluchatel_SNILS), b.utf8(Col_Poluchatel_SNILS));
    }
};

} // namespace store
