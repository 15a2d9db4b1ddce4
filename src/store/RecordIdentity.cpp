#include "store/RecordIdentity.h"

#include "store/Recipient.h"
#include "store/ValueHelpers.h"

#include <QHashFunctions>

#include <optional>

namespace {

constexpr int nameColumns[] = {Col_Poluchatel_Family, Col_Poluchatel_Name, Col_Poluchatel_SurName,
                               Col_ONMSZ_EGISSO_KodONMSZ, Col_Mera_EGISSO_IdentifikatorLMSZ};
constexpr int dateColumns[] = {Col_Mera_DataResheniyaONaznachenii, Col_Mera_DataNachalaDeystviya,
                               Col_Mera_DataOkonchaniyaDeistviya};
constexpr int snilsColumns[] = {Col_Poluchatel_SNILS, Col_LicoOsnovanie_SNILS};

// The imported columns are always the record's own cells.
QByteArrayView cell(const RecordRow& record, int column) {
    return record.ownCells().utf8(column);
}

quint64 mixed(quint64 hash, quint64 part) {
    constexpr quint64 factor = 0x9E3779B97F4A7C15ULL;
    hash = (hash ^ part) * factor;
    return hash ^ (hash >> 29);
}

quint64 textHash(QByteArrayView text) {
    return qHash(text.trimmed());
}

std::optional<qint64> dayOf(QByteArrayView text, QDate today) {
    const std::optional<QDate> date = values::readRegionalDate(text, today);
    return date ? std::optional<qint64>(date->toJulianDay()) : std::nullopt;
}

// A sum without the zeros its decimals end with: "1234,50" and "1234.5" are one number.
std::optional<values::Decimal> sumOf(QByteArrayView text) {
    std::optional<values::Decimal> sum = values::readDecimal(text);
    while (sum && sum->scale > 0 && sum->units % 10 == 0) {
        sum->units /= 10;
        --sum->scale;
    }
    return sum;
}

// Values that do not read as a date or a number hash apart from those that do.
constexpr quint64 writtenAsText = 0x5bd1e995;

quint64 dateHash(QByteArrayView text, QDate today) {
    const std::optional<qint64> day = dayOf(text, today);
    return day ? static_cast<quint64>(*day) : textHash(text) ^ writtenAsText;
}

bool sameDate(QByteArrayView a, QByteArrayView b, QDate today) {
    const std::optional<qint64> dayA = dayOf(a, today);
    const std::optional<qint64> dayB = dayOf(b, today);
    if (dayA || dayB)
        return dayA == dayB;
    return a.trimmed() == b.trimmed();
}

quint64 sumHash(QByteArrayView text) {
    const std::optional<values::Decimal> sum = sumOf(text);
    return sum ? mixed(static_cast<quint64>(sum->units), static_cast<quint64>(sum->scale))
               : textHash(text) ^ writtenAsText;
}

bool sameSum(QByteArrayView a, QByteArrayView b) {
    const std::optional<values::Decimal> sumA = sumOf(a);
    const std::optional<values::Decimal> sumB = sumOf(b);
    if (sumA && sumB)
        return sumA->units == sumB->units && sumA->scale == sumB->scale;
    if (sumA || sumB)
        return false;
    return a.trimmed() == b.trimmed();
}

} // namespace

quint64 RecordFact::hash(const RecordRow& record) const {
    quint64 hash = 0;
    for (const int column : snilsColumns)
        hash = mixed(hash, recipient::snilsDigitsHash(cell(record, column)));
    for (const int column : nameColumns)
        hash = mixed(hash, textHash(cell(record, column)));
    for (const int column : dateColumns)
        hash = mixed(hash, dateHash(cell(record, column), today));
    return mixed(hash, sumHash(cell(record, Col_Mera_Summa)));
}

bool RecordFact::same(const RecordRow& a, const RecordRow& b) const {
    for (const int column : snilsColumns) {
        if (!recipient::sameSnilsDigits(cell(a, column), cell(b, column)))
            return false;
    }
    for (const int column : nameColumns) {
        if (cell(a, column).trimmed() != cell(b, column).trimmed())
            return false;
    }
    for (const int column : dateColumns) {
        if (!sameDate(cell(a, column), cell(b, column), today))
            return false;
    }
    return sameSum(cell(a, Col_Mera_Summa), cell(b, Col_Mera_Summa));
}
