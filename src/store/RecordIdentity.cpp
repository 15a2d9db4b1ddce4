#include "store/RecordIdentity.h"

#include "store/Recipient.h"

#include <algorithm>
#include <cstring>
#include <span>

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

// dd.MM.yyyy written with digits, whether or not such a day exists.
bool inTableForm(QByteArrayView text) {
    if (text.size() != 10 || text[2] != '.' || text[5] != '.')
        return false;
    for (const int at : {0, 1, 3, 4, 6, 7, 8, 9}) {
        if (text[at] < '0' || text[at] > '9')
            return false;
    }
    return true;
}

// A date hashes as its text in the tables' form, a text that is no date as itself without the
// blanks around it: the two never meet, as such a text would be a date. A text already in that
// form therefore hashes as it stands, without being read: almost every date of the tables.
quint64 dateHash(QByteArrayView text, QDate today) {
    if (inTableForm(text))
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
    const std::optional<int> dayA = dayNumber(a, today);
    const std::optional<int> dayB = dayNumber(b, today);
    if (dayA || dayB)
        return dayA == dayB;
    return a.trimmed() == b.trimmed();
}

quint64 sumHash(QByteArrayView text) {
    const std::optional<store::Decimal> sum = sumValue(text);
    return sum ? mixed(static_cast<quint64>(sum->units), static_cast<quint64>(sum->scale))
               : textHash(text) ^ writtenAsText;
}

bool sameSum(QByteArrayView a, QByteArrayView b) {
    const std::optional<store::Decimal> sumA = sumValue(a);
    const std::optional<store::Decimal> sumB = sumValue(b);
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

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits, then a comma or a point and at least one digit, with a minus before them or not: up to
// eighteen digits, twelve of them after the separator, so that the units fit and nothing is
// rounded. Nothing for any other form, which store::readDecimal reads.
std::optional<store::Decimal> plainDecimal(QByteArrayView text) {
    const bool negative = text.startsWith('-');
    quint64 units = 0; // unsigned: a long text wraps instead of overflowing, and is refused below
    int digits = 0;
    int decimals = 0;
    bool separator = false;
    for (qsizetype at = negative ? 1 : 0; at < text.size(); ++at) {
        const char c = text[at];
        if (isDigit(c)) {
            units = units * 10 + static_cast<quint64>(c - '0');
            ++digits;
            decimals += separator ? 1 : 0;
        } else if ((c == ',' || c == '.') && !separator && digits > 0) {
            separator = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || digits > 18 || decimals > 12 || (separator && decimals == 0))
        return std::nullopt;
    const auto value = static_cast<qint64>(units);
    return store::Decimal{negative ? -value : value, decimals};
}

} // namespace

std::optional<store::Decimal> sumValue(QByteArrayView text) {
    std::optional<store::Decimal> sum = plainDecimal(text);
    if (!sum)
        sum = store::readDecimal(text);
    while (sum && sum->scale > 0 && sum->units % 10 == 0) {
        sum->units /= 10;
        --sum->scale;
    }
    return sum;
}

std::optional<int> dayNumber(QByteArrayView text, QDate today) {
    if (inTableForm(text)) {
        const auto number = [&text](int at, int digits) {
            int value = 0;
            for (int i = at; i < at + digits; ++i)
                value = value * 10 + (text[i] - '0');
            return value;
        };
        const int day = number(0, 2);
        const int month = number(3, 2);
        const int year = number(6, 4);
        if (!QDate::isValid(year, month, day))
            return std::nullopt;
        return year * 10000 + month * 100 + day;
    }
    const std::optional<QDate> date = store::readRegionalDate(text, today);
    if (!date)
        return std::nullopt;
    return date->year() * 10000 + date->month() * 100 + date->day();
}
