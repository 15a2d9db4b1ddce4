#include "store/RecordIdentity.h"

#include "store/Recipient.h"
#include "store/ValueHelpers.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace store {

namespace {

// The names of the recipient, the organisation and the measure, compared as text. Only the
// organisation's and the measure's go into the hash: records alike in all but the recipient's name
// are rare (one SNILS for two people), and the table compares the names whenever hashes agree.
constexpr int personNameColumns[] = {Col_Poluchatel_Family, Col_Poluchatel_Name, Col_Poluchatel_SurName};
constexpr int codeColumns[] = {Col_ONMSZ_EGISSO_KodONMSZ, Col_Mera_EGISSO_IdentifikatorLMSZ};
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

// A quick hash of a text without the blanks around it, eight bytes at a time: the table compares
// the values whenever hashes agree, so it needs spread, not strength.
quint64 textHash(QByteArrayView text) {
    if (!text.isEmpty() && (text.front() <= ' ' || text.back() <= ' '))
        text = text.trimmed();
    quint64 hash = static_cast<quint64>(text.size());
    const char* at = text.data();
    const char* end = at + text.size();
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        hash = mixed(hash, word);
    }
    if (at != end) {
        quint64 tail = 0;
        std::memcpy(&tail, at, static_cast<size_t>(end - at));
        hash = mixed(hash, tail);
    }
    return hash;
}

// Sums that are no number hash apart from those that are.
constexpr quint64 writtenAsText = 0x5bd1e995;

// A date hashes as its text in the tables' form, a text that is no date as itself without the
// blanks around it: the two never meet, as such a text would be a date. A text already in that
// form therefore hashes as it stands, without being read: almost every date of the tables.
quint64 dateHash(QByteArrayView text, QDate today) {
    if (store::isInTableDateForm(text))
        return textHash(text);
    const std::optional<QDate> date = store::readRegionalDate(text, today);
    if (!date)
        return textHash(text);
    QByteArray tableForm;
    store::appendRegionalDate(tableForm, *date);
    return textHash(tableForm);
}

bool sameDate(QByteArrayView a, QByteArrayView b, QDate today) {
    if (a == b)
        return true;
    const std::optional<int> dayA = store::readRegionalDay(a, today);
    const std::optional<int> dayB = store::readRegionalDay(b, today);
    if (dayA || dayB)
        return dayA == dayB;
    return a.trimmed() == b.trimmed();
}

quint64 sumHash(QByteArrayView text) {
    const std::optional<store::Decimal> sum = store::sumValue(text);
    return sum ? mixed(static_cast<quint64>(sum->units), static_cast<quint64>(sum->scale))
               : textHash(text) ^ writtenAsText;
}

bool sameSum(QByteArrayView a, QByteArrayView b) {
    const std::optional<store::Decimal> sumA = store::sumValue(a);
    const std::optional<store::Decimal> sumB = store::sumValue(b);
    if (sumA && sumB)
        return sumA->units == sumB->units && sumA->scale == sumB->scale;
    if (sumA || sumB)
        return false;
    return a.trimmed() == b.trimmed();
}

bool sameTexts(const RecordRow& a, const RecordRow& b, std::span<const int> columns) {
    return std::all_of(columns.begin(), columns.end(),
                       [&](int column) { return cell(a, column).trimmed() == cell(b, column).trimmed(); });
}

} // namespace

quint64 RecordFact::hash(const RecordRow& record) const {
    quint64 hash = 0;
    for (const int column : snilsColumns)
        hash = mixed(hash, store::snilsDigitsHash(cell(record, column)));
    for (const int column : codeColumns)
        hash = mixed(hash, textHash(cell(record, column)));
    for (const int column : dateColumns)
        hash = mixed(hash, dateHash(cell(record, column), today));
    return mixed(hash, sumHash(cell(record, Col_Mera_Summa)));
}

bool RecordFact::same(const RecordRow& a, const RecordRow& b) const {
    for (const int column : snilsColumns) {
        if (!store::sameSnilsDigits(cell(a, column), cell(b, column)))
            return false;
    }
    if (!sameTexts(a, b, personNameColumns) || !sameTexts(a, b, codeColumns))
        return false;
    for (const int column : dateColumns) {
        if (!sameDate(cell(a, column), cell(b, column), today))
            return false;
    }
    return sameSum(cell(a, Col_Mera_Summa), cell(b, Col_Mera_Summa));
}

} // namespace store
