#include "store/FactKey.h"

#include "base/SideThread.h"
#include "store/ValueHelpers.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace store {

namespace {

// The canonical form of a fact is a run of fields, each a tag byte (which field, and whether its
// value was read as a day, a number or kept as text), four bytes of length and the value, so no
// two different facts share a form.
enum FieldTag : char {
    RecipientSnils = 'R',
    Measure = 'M',
    Organisation = 'O',
    DecisionDate = 'D',
    PeriodStart = 'S',
    PeriodEnd = 'E',
    Sum = 'U',
    GroundsSnils = 'G',
};
enum ValueKind : char { AsText = 't', AsDay = 'd', AsNumber = 'n' };

// The form is written through a pointer into room made for each field, not a byte at a time: the
// key is worked out for every record imported, and appending byte by byte took most of its time.
class CanonicalForm {
public:
    void clear() { size_ = 0; }
    QByteArrayView bytes() const { return {room_.data(), size_}; }
    qsizetype size() const { return size_; }

    void appendField(FieldTag tag, ValueKind kind, QByteArrayView value) {
        char* at = appendHead(tag, kind, value.size(), value.size());
        if (!value.isEmpty())
            std::memcpy(at, value.data(), static_cast<size_t>(value.size()));
    }

    // Only the digits go into the form; their count goes into the head written before them.
    void appendDigitsField(FieldTag tag, QByteArrayView text) {
        char* const start = appendHead(tag, AsText, 0, text.size());
        char* end = start;
        for (const char c : text) {
            if (c >= '0' && c <= '9')
                *end++ = c;
        }
        const qsizetype length = end - start;
        writeLittleEndian(start - 4, static_cast<quint64>(length), 4);
        size_ -= text.size() - length;
    }

    void appendNumberField(FieldTag tag, ValueKind kind, quint64 value, int byteCount) {
        writeLittleEndian(appendHead(tag, kind, byteCount, byteCount), value, byteCount);
    }

    void appendSumField(const Decimal& sum) {
        char* at = appendHead(Sum, AsNumber, 9, 9);
        writeLittleEndian(at, static_cast<quint64>(sum.units), 8);
        writeLittleEndian(at + 8, static_cast<quint64>(sum.scale), 1);
    }

private:
    static void writeLittleEndian(char* at, quint64 value, int byteCount) {
        for (int i = 0; i < byteCount; ++i)
            at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }

    // Writes a field's tag, kind and length and makes room for `room` bytes of value after them;
    // returns where the value goes.
    char* appendHead(FieldTag tag, ValueKind kind, qsizetype length, qsizetype room) {
        constexpr qsizetype headSize = 6;
        const auto needed = static_cast<size_t>(size_ + headSize + room);
        if (needed > room_.size())
            room_.resize(std::max(needed, 2 * room_.size()));
        char* at = room_.data() + size_;
        at[0] = tag;
        at[1] = kind;
        writeLittleEndian(at + 2, static_cast<quint64>(length), 4);
        size_ += headSize + room;
        return at + headSize;
    }

    std::vector<char> room_ = std::vector<char>(256);
    qsizetype size_ = 0;
};

// Returns the day the text names, if it names one.
std::optional<int> appendDate(CanonicalForm& form, FieldTag tag, QByteArrayView text, QDate today) {
    const std::optional<int> day = readRegionalDay(text, today);
    if (day)
        form.appendNumberField(tag, AsDay, static_cast<quint64>(*day), 4);
    else
        form.appendField(tag, AsText, text.trimmed());
    return day;
}

// sumValue drops the zeros the decimals end with, so "1234,50" and "1234.5" give one value.
// Returns the sum, if the text is one.
std::optional<Decimal> appendSum(CanonicalForm& form, QByteArrayView text) {
    const std::optional<Decimal> sum = sumValue(text);
    if (sum)
        form.appendSumField(*sum);
    else
        form.appendField(Sum, AsText, text.trimmed());
    return sum;
}

constexpr quint64 rotateLeft(quint64 x, int r) {
    return (x << r) | (x >> (64 - r));
}

constexpr quint64 finalMix(quint64 k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// Reads `count` bytes as a little-endian number whatever the machine's byte order.
quint64 readLittleEndian(const unsigned char* at, int count) {
    quint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

constexpr quint64 c1 = 0x87c37b91114253d5ULL;
constexpr quint64 c2 = 0x4cf5ad432745937fULL;

quint64 mixFirst(quint64 k1) {
    return rotateLeft(k1 * c1, 31) * c2;
}

quint64 mixSecond(quint64 k2) {
    return rotateLeft(k2 * c2, 33) * c1;
}

} // namespace

FactKey murmur3x64Hash128(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto length = static_cast<quint64>(bytes.size());
    const qsizetype blockCount = bytes.size() / 16;
    quint64 h1 = 0;
    quint64 h2 = 0;
    for (qsizetype block = 0; block < blockCount; ++block) {
        const unsigned char* at = data + block * 16;
        h1 ^= mixFirst(readLittleEndian(at, 8));
        h1 = rotateLeft(h1, 27) + h2;
        h1 = h1 * 5 + 0x52dce729;
        h2 ^= mixSecond(readLittleEndian(at + 8, 8));
        h2 = rotateLeft(h2, 31) + h1;
        h2 = h2 * 5 + 0x38495ab5;
    }
    const unsigned char* tail = data + blockCount * 16;
    const int tailLength = static_cast<int>(length & 15);
    if (tailLength > 8)
        h2 ^= mixSecond(readLittleEndian(tail + 8, tailLength - 8));
    if (tailLength > 0)
        h1 ^= mixFirst(readLittleEndian(tail, std::min(tailLength, 8)));

    h1 ^= length;
    h2 ^= length;
    h1 += h2;
    h2 += h1;
    h1 = finalMix(h1);
    h2 = finalMix(h2);
    h1 += h2;
    h2 += h1;

    FactKey key;
    for (int i = 0; i < 8; ++i) {
        key.bytes[i] = static_cast<unsigned char>(h1 >> (8 * i));
        key.bytes[8 + i] = static_cast<unsigned char>(h2 >> (8 * i));
    }
    return key;
}

namespace {

// What a record's canonical form gives besides its key: where its decision date and its period
// lie in the form, and the values read on the way.
struct FormParts {
    qsizetype decisionDateAt = 0;
    qsizetype periodAt = 0;
    qsizetype periodEnd = 0;
    std::optional<int> decisionDay;
    std::optional<Decimal> sum;
};

// Writes the record's canonical form into `form`, whose room the caller keeps from record to record.
FormParts writeForm(CanonicalForm& form, const TextRow& cells, QDate today) {
    FormParts parts;
    form.clear();
    form.appendDigitsField(RecipientSnils, cells.utf8(Col_Poluchatel_SNILS));
    form.appendField(Measure, AsText, cells.utf8(Col_Mera_EGISSO_IdentifikatorLMSZ).trimmed());
    form.appendField(Organisation, AsText, cells.utf8(Col_ONMSZ_EGISSO_KodONMSZ).trimmed());
    parts.decisionDateAt = form.size();
    parts.decisionDay = appendDate(form, DecisionDate, cells.utf8(Col_Mera_DataResheniyaONaznachenii), today);
    parts.periodAt = form.size();
    appendDate(form, PeriodStart, cells.utf8(Col_Mera_DataNachalaDeystviya), today);
    appendDate(form, PeriodEnd, cells.utf8(Col_Mera_DataOkonchaniyaDeistviya), today);
    parts.periodEnd = form.size();
    parts.sum = appendSum(form, cells.utf8(Col_Mera_Summa));
    form.appendDigitsField(GroundsSnils, cells.utf8(Col_LicoOsnovanie_SNILS));
    return parts;
}

// The imported columns are always the record's own cells.
FactKey factKeyWith(CanonicalForm& form, const RecordRow& record, QDate today) {
    writeForm(form, record.ownCells(), today);
    return murmur3x64Hash128(form.bytes());
}

// A digest of a personal value, stored to tell a change, never to read the value back: FNV-1a.
quint32 valueDigest(QByteArrayView value) {
    quint32 digest = 2166136261u;
    for (const char c : value)
        digest = (digest ^ static_cast<unsigned char>(c)) * 16777619u;
    return digest;
}

// The key and the details from one canonical form. The subject is the form without the decision
// date, the sum and the grounds person: whom, by whom, what and for when it was granted.
struct KeyAndDetails {
    FactKey key;
    RecordDetails details;
};

KeyAndDetails keyAndDetailsWith(CanonicalForm& form, const RecordRow& record, QDate today) {
    const TextRow& cells = record.ownCells();
    const FormParts parts = writeForm(form, cells, today);
    KeyAndDetails result;
    const QByteArrayView bytes = form.bytes();
    result.key = murmur3x64Hash128(bytes);

    std::array<char, 512> subjectRoom;
    const QByteArrayView whom = bytes.first(parts.decisionDateAt);
    const QByteArrayView when = bytes.sliced(parts.periodAt, parts.periodEnd - parts.periodAt);
    QByteArray longSubject; // only for texts longer than any real record holds
    QByteArrayView subject;
    if (whom.size() + when.size() <= qsizetype(subjectRoom.size())) {
        std::memcpy(subjectRoom.data(), whom.data(), static_cast<size_t>(whom.size()));
        std::memcpy(subjectRoom.data() + whom.size(), when.data(), static_cast<size_t>(when.size()));
        subject = QByteArrayView(subjectRoom.data(), whom.size() + when.size());
    } else {
        longSubject = whom.toByteArray() + when.toByteArray();
        subject = longSubject;
    }
    RecordDetails& details = result.details;
    std::memcpy(&details.subject, murmur3x64Hash128(subject).bytes.data(), sizeof details.subject);
    if (parts.sum) {
        details.sumUnits = parts.sum->units;
        details.sumScale = static_cast<qint8>(parts.sum->scale);
    }
    details.decisionDay = parts.decisionDay.value_or(RecordDetails::noDate);
    details.person[RecordDetails::Surname] = valueDigest(cells.utf8(Col_Poluchatel_Family).trimmed());
    details.person[RecordDetails::Name] = valueDigest(cells.utf8(Col_Poluchatel_Name).trimmed());
    details.person[RecordDetails::Patronymic] = valueDigest(cells.utf8(Col_Poluchatel_SurName).trimmed());
    const QByteArrayView birthDate = cells.utf8(Col_Poluchatel_BirthDate);
    // A birth date by its day, however it is written.
    const std::optional<int> birthDay = readRegionalDay(birthDate, today);
    std::array<char, 4> dayBytes;
    qToLittleEndian(static_cast<qint32>(birthDay.value_or(0)), dayBytes.data());
    details.person[RecordDetails::BirthDate] =
        valueDigest(birthDay ? QByteArrayView(dayBytes.data(), 4) : birthDate.trimmed());
    return result;
}

// Runs `take(form, row, i)` for the `rowCount` rows of the table from `firstRow` on (i counted
// from 0), the second core taking the later half.
template <class Take> void forEachRecord(const RecordTable& table, int firstRow, int rowCount, Take take) {
    const auto walk = [&](int begin, int end) {
        CanonicalForm form;
        for (int i = begin; i < end; ++i)
            take(form, table.row(firstRow + i), static_cast<size_t>(i));
    };
    const int half = rowCount / 2;
    base::SideThread laterHalf([&] { walk(half, rowCount); });
    walk(0, half);
    laterHalf.join();
}

} // namespace

FactKey factKey(const RecordRow& record, QDate today) {
    CanonicalForm form;
    return factKeyWith(form, record, today);
}

std::vector<FactKey> factKeys(const RecordTable& table, int firstRow, int rowCount, QDate today) {
    std::vector<FactKey> keys(static_cast<size_t>(rowCount));
    forEachRecord(table, firstRow, rowCount, [&](CanonicalForm& form, const RecordRow& row, size_t i) {
        keys[i] = factKeyWith(form, row, today);
    });
    return keys;
}

KeysAndDetails factKeysAndDetails(const RecordTable& table, QDate today) {
    KeysAndDetails result;
    result.keys.resize(static_cast<size_t>(table.rowCount()));
    result.details.resize(result.keys.size());
    forEachRecord(table, 0, table.rowCount(), [&](CanonicalForm& form, const RecordRow& row, size_t i) {
        const KeyAndDetails both = keyAndDetailsWith(form, row, today);
        result.keys[i] = both.key;
        result.details[i] = both.details;
    });
    return result;
}

RecordKeys::RecordKeys(const RecordTable& records, QDate today) : records_(records), today_(today) {}

const KeysAndDetails& RecordKeys::all() const {
    if (!all_)
        all_ = factKeysAndDetails(records_, today_);
    return *all_;
}

} // namespace store
