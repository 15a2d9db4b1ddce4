#include "export/PackageLines.h"

#include "config/U_config.h"
#include "store/RecordTable.h"
#include "store/ValueHelpers.h"

#include <QStringView>

#include <array>
#include <cstring>
#include <span>
#include <utility>

namespace package {

namespace {

constexpr QByteArrayView lineEnd = "\r\n";

// The names of the 107 fields; in field 94 the letter after "Тип" is the Latin C.
constexpr std::array<QStringView, fieldCount> fieldNames = {
    u"ПоставщикИнформации",
    u"ИДПакета",
    u"Решение_ИДЗаписи",
    u"Решение_ТипДокумента",
    u"Решение_Получатель_СНИЛС",
    u"Решение_Получатель_ФИО_Фамилия",
    u"Решение_Получатель_ФИО_Имя",
    u"Решение_Получатель_ФИО_Отчество",
    u"Решение_Получатель_ДатаРождения",
    u"Решение_Получатель_ДатаРожденияОсобая_День",
    u"Решение_Получатель_ДатаРожденияОсобая_Месяц",
    u"Решение_Получатель_ДатаРожденияОсобая_Год",
    u"Решение_РеквизитыРешения_НомерРешения",
    u"Решение_РеквизитыРешения_ДатаРешения",
    u"Решение_РеквизитыРешения_ТехническиеДатаВремя",
    u"Решение_ОНМСЗ_ИдентификаторОНМСЗ",
    u"Решение_ОНМСЗ_РеквизитыОНМСЗ_ИНН",
    u"Решение_ОНМСЗ_РеквизитыОНМСЗ_КПП",
    u"Решение_ОНМСЗ_РеквизитыОНМСЗ_ОГРН",
    u"Решение_КодМСЗ",
    u"Решение_КодЛМСЗ",
    u"Решение_ТипДействия",
    u"Решение_ИДМерыЕЦП",
    u"Решение_СведенияОНазначении_ОснованиеРешения",
    u"Решение_СведенияОНазначении_ИДЗаявления",
    u"Решение_СведенияОНазначении_ФормаПредоставления",
    u"Решение_СведенияОНазначении_ПериодичностьПредоставления",
    u"Решение_СведенияОНазначении_ИсточникФинансирования",
    u"Решение_СведенияОНазначении_ПериодыНазначения_СуммаКоличество",
    u"Решение_СведенияОНазначении_ПериодыНазначения_ЕдИзмерения",
    u"Решение_СведенияОНазначении_ПериодыНазначения_ДатаС",
    u"Решение_СведенияОНазначении_ПериодыНазначения_ДатаПо",
    u"Решение_СведенияОНазначении_ПериодыНазначения_ДенежныйЭквивалент",
    u"Решение_СведенияОНазначении_ПериодыНазначения_ПризнакМонетизации",
    u"Решение_СведенияОНазначении_ПериодыНазначения_Комментарий",
    u"Решение_СведенияОНазначении_ПериодыНазначения_Содержание",
    u"Решение_СведенияОНазначении_СвязанноеЛицо_СНИЛС",
    u"Решение_СведенияОНазначении_СвязанноеЛицо_ФИО_Фамилия",
    u"Решение_СведенияОНазначении_СвязанноеЛицо_ФИО_Имя",
    u"Решение_СведенияОНазначении_СвязанноеЛицо_ФИО_Отчество",
    u"Решение_СведенияОНазначении_СвязанноеЛицо_ДатаРождения",
    u"Решение_СведенияОНазначении_СвязанноеЛицо_ДатаРожденияОсобая_День",
    u"Решение_СведенияОНазначении_СвязанноеЛицо_ДатаРожденияОсобая_Месяц",
    u"Решение_СведенияОНазначении_СвязанноеЛицо_ДатаРожденияОсобая_Год",
    u"Решение_СведенияОНазначении_НомерСертификата",
    u"Решение_СведенияОНазначении_ИДМеры",
    u"Решение_СведенияОНазначении_КодРегиона",
    u"Решение_СведенияОНазначении_ОКТМО",
    u"Решение_СведенияОНазначении_ЛМСЗ",
    u"Решение_СведенияОНазначении_КатегорияПолучателяЛокальная",
    u"Решение_СведенияОНазначении_КодЛокальнойКатегории",
    u"Решение_СведенияОНазначении_ПризнакИсторическихДанных",
    u"Решение_СведенияОбОтказе_ПричинаОтказа",
    u"Решение_СведенияОбОтказе_ИДЗаявления",
    u"Решение_СведенияОПриостПрекращ_ИДМеры",
    u"Решение_СведенияОПриостПрекращ_ДатаПриостПрекращ",
    u"Решение_СведенияОПриостПрекращ_ПричинаПрекращПриост",
    u"Решение_СведенияОбАннулировании_ИДМеры",
    u"Решение_СведенияОбАннулировании_ПричинаОтмены",
    u"Решение_СведенияОВозобновлении_ИДМеры",
    u"Решение_СведенияОВозобновлении_ДатаПриостПрекращ",
    u"Решение_СведенияОВозобновлении_ДатаВозобновления",
    u"Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_СуммаКоличество",
    u"Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_ЕдИзмерения",
    u"Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_ДатаС",
    u"Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_ДатаПо",
    u"Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_ДенежныйЭквивалент",
    u"Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_ПризнакМонетизации",
    u"Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_Комментарий",
    u"Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_Содержание",
    u"Решение_СведенияОбИндексации_ИДМеры",
    u"Решение_СведенияОбИндексации_ПериодыИРазмер_СуммаКоличество",
    u"Решение_СведенияОбИндексации_ПериодыИРазмер_ЕдИзмерения",
    u"Решение_СведенияОбИндексации_ПериодыИРазмер_ДатаС",
    u"Решение_СведенияОбИндексации_ПериодыИРазмер_ДатаПо",
    u"Решение_СведенияОбИзменении_ИДМеры",
    u"Решение_СведенияОбИзменении_ПериодыРазмерНазначения_СуммаКоличество",
    u"Решение_СведенияОбИзменении_ПериодыРазмерНазначения_ЕдИзмерения",
    u"Решение_СведенияОбИзменении_ПериодыРазмерНазначения_ДатаС",
    u"Решение_СведенияОбИзменении_ПериодыРазмерНазначения_ДатаПо",
    u"Решение_СведенияОбИзменении_ПериодыРазмерНазначения_ДенежныйЭквивалент",
    u"Решение_СведенияОбИзменении_ПериодыРазмерНазначения_ПризнакМонетизации",
    u"Решение_СведенияОбИзменении_ПериодыРазмерНазначения_Комментарий",
    u"Решение_СведенияОбИзменении_ПериодыРазмерНазначения_Содержание",
    u"Решение_СведенияОбИзменении_ОшибочныеПериодыИРазмеры_ДатаС",
    u"Решение_СведенияОбИзменении_ОшибочныеПериодыИРазмеры_ДатаПо",
    u"Решение_СведенияОПродлении_ИДМеры",
    u"Решение_СведенияОПродлении_ДатаПо",
    u"Решение_СведенияОПродлении_ПризнакБессрочногоПериода",
    u"Решение_СведенияОбОтсутствииРешения_БезРешения",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ДатаНачалаДействияЭС",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ДатаОкончанияДействияЭС",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_НомерКартыМИР",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ТипCертификата",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_КодПрограммыЭС",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_КодБюджетнойКлассификации",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_НомерЛицевогоСчетаОНМСЗ",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ПредельныйРазмерОплатыЭС",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ПредельноеКоличествоТРУ",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ПереченьТРУ_КодТРУ",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ПереченьТРУ_ПредельнаяСтоимостьЕдТРУ",
    u"Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ПереченьТРУ_КоличествоЕдТРУ",
    u"Решение_СведенияОбЭлектронныхСертификатах_БлокировкаСертификата_РегНомерЭС",
    u"Решение_СведенияОбЭлектронныхСертификатах_БлокировкаСертификата_ПричинаБлокировкиЭС",
    u"Решение_СведенияОбЭлектронныхСертификатах_ИзменениеСертификата_РегНомерЭС",
    u"Решение_СведенияОбЭлектронныхСертификатах_ИзменениеСертификата_НомерКартыМИР",
    u"КоличествоЗаписей",
};

using values::appendBytes;

constexpr std::array<char, fieldCount> commas = [] {
    std::array<char, fieldCount> all{};
    all.fill(',');
    return all;
}();

void appendCommas(QByteArray& out, int count) {
    appendBytes(out, QByteArrayView(commas.data(), count));
}

// Walks the fields of one line from left to right; every field it passes stays empty.
class FieldCursor {
public:
    explicit FieldCursor(QByteArray& out) : out_(out) {}

    // Moves to field `number` (1 to 107) and gives the buffer its value is appended to.
    QByteArray& at(int number) {
        Q_ASSERT(number >= field_ && number <= fieldCount);
        appendCommas(out_, number - field_);
        field_ = number;
        return out_;
    }
    // Writes a value as stored into field `number`: the commas before it and the value in one
    // copy, unless the value has to be quoted.
    void put(int number, QByteArrayView value) {
        Q_ASSERT(number >= field_ && number <= fieldCount);
        if (values::needsCsvQuotes(value, ',')) {
            values::appendQuoted(at(number), value);
            return;
        }
        const int skipped = number - field_;
        const qsizetype start = out_.size();
        out_.resize(start + skipped + value.size());
        char* to = out_.data() + start;
        std::memset(to, ',', skipped);
        if (!value.isEmpty())
            std::memcpy(to + skipped, value.data(), value.size());
        field_ = number;
    }
    // Appends fields written before for another line, the last of them `last`.
    void paste(QByteArrayView fields, int last) {
        appendBytes(out_, fields);
        field_ = last;
    }
    // Leaves the remaining fields empty.
    void finish() { at(fieldCount); }
    qsizetype size() const { return out_.size(); }
    const char* data() const { return out_.constData(); }

private:
    QByteArray& out_;
    int field_ = 1;
};

// The fields of a decision line that come from the organisation and the measure, with their
// record columns.
constexpr std::array<std::pair<int, int>, KeptReferenceFields::count> referenceFields = {{
    {16, Col_ONMSZ_sprOrg_ECP_CodeRUV},
    {20, Col_Mera_sprMera_ECP_KodMSZ},
    {21, Col_Mera_sprMera_ECP_KodLMSZ},
    {22, Col_Mera_sprMera_ECP_Resh_TipDeistviya},
    {24, Col_Mera_sprMera_ECP_Resh_SvedONaz_OsnovanieResh},
    {26, Col_Mera_sprMera_ECP_Resh_SvedONaz_FormaPredostavleniya},
    {27, Col_Mera_sprMera_ECP_Resh_SvedONaz_PeriodichnostPredostavleniya},
    {28, Col_Mera_sprMera_ECP_Resh_SvedONaz_IstochnikFinansirovaniya},
    {46, Col_Mera_sprMera_ECP_Resh_SvedONaz_IDMeri},
    {47, Col_ONMSZ_sprOrg_ECP_REGION},
    {49, Col_Mera_sprMera_ECP_Resh_SvedONaz_LMSZ},
    {50, Col_Mera_sprMera_ECP_Resh_SvedONaz_KategoriyaPoluschatelyaLokalnaya},
    {51, Col_Mera_sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory},
}};

// The same texts: the same bytes in the same place, so equal without comparing them.
bool sameTexts(std::span<const QByteArrayView> a, std::span<const QByteArrayView> b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].data() != b[i].data() || a[i].size() != b[i].size())
            return false;
    }
    return true;
}

// Writes fields 16 to 51 of a decision line, copied from a line built for the same texts
// where there is one. The text kept starts after field 15, so it fits every line.
void putReferenceFields(FieldCursor& line, const RecordRow& row, std::span<KeptReferenceFields> kept) {
    std::array<QByteArrayView, KeptReferenceFields::count> sources;
    for (size_t i = 0; i < sources.size(); ++i)
        sources[i] = row.utf8(referenceFields[i].second);
    const auto place =
        (reinterpret_cast<quintptr>(sources[0].data()) ^ reinterpret_cast<quintptr>(sources[1].data())) >> 3;
    KeptReferenceFields& fields = kept[place % kept.size()];
    line.at(15);
    if (!fields.text.isEmpty() && sameTexts(fields.sources, sources)) {
        line.paste(fields.text, referenceFields.back().first);
        return;
    }
    const qsizetype start = line.size();
    for (size_t i = 0; i < sources.size(); ++i)
        line.put(referenceFields[i].first, sources[i]);
    fields.sources = sources;
    fields.text.resize(line.size() - start);
    std::memcpy(fields.text.data(), line.data() + start, fields.text.size());
}

char* writeHex(char* at, quint64 value, int digits) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        at[i] = hexDigits[value & 0xF];
    return at + digits;
}

} // namespace

void appendLineEnd(QByteArray& out) {
    appendBytes(out, lineEnd);
}

void appendFillerLine(QByteArray& out) {
    appendCommas(out, fieldCount - 1);
}

void appendHeaderLine(QByteArray& out) {
    for (int field = 0; field < fieldCount; ++field) {
        if (field > 0)
            out.append(',');
        out.append(fieldNames[field].toUtf8());
    }
}

void LineBuilder::appendDate(QByteArray& out, QByteArrayView text) const {
    values::appendIsoDateOfRegional(out, text, today_);
}

// 8-4-4-4-12 lower-case hexadecimal digits, written in place (a decision line has one).
void LineBuilder::appendUuid(QByteArray& out) const {
    const QUuid id = chance_.createUuid();
    char text[36];
    char* at = writeHex(text, id.data1, 8);
    *at++ = '-';
    at = writeHex(at, id.data2, 4);
    *at++ = '-';
    at = writeHex(at, id.data3, 4);
    *at++ = '-';
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            *at++ = '-';
        at = writeHex(at, id.data4[i], 2);
    }
    appendBytes(out, QByteArrayView(text, sizeof text));
}

void LineBuilder::appendReshNumber(QByteArray& out) const {
    values::appendReshNumber(out, chance_.randomBelow);
}

void LineBuilder::appendPaketLine(QByteArray& out, QByteArrayView PIcode, int lenCount) const {
    FieldCursor line(out);
    line.put(1, PIcode);
    appendUuid(line.at(2));
    line.at(fieldCount).append(QByteArray::number(lenCount));
}

bool LineBuilder::appendReshenieLine(QByteArray& out, const RecordRow& row, std::optional<QDate> reshDate,
                                     bool istor) const {
    if (row.isEmpty(Col_Poluchatel_SNILS))
        return false;
    FieldCursor line(out);
    appendUuid(line.at(3));
    line.put(4, row.utf8(Col_Mera_sprMera_ECP_Resh_TipDoc));
    values::appendDigits(line.at(5), row.utf8(Col_Poluchatel_SNILS));
    line.put(6, row.utf8(Col_Poluchatel_Family));
    line.put(7, row.utf8(Col_Poluchatel_Name));
    line.put(8, row.utf8(Col_Poluchatel_SurName));
    appendDate(line.at(9), row.utf8(Col_Poluchatel_BirthDate));
    appendReshNumber(line.at(13));
    if (reshDate) {
        values::appendIsoDate(line.at(14), *reshDate);
        values::appendIsoDate(line.at(15), *reshDate);
        appendBytes(out, "T10:00:00");
    }
    putReferenceFields(line, row, keptReferenceFields_);
    appendBytes(line.at(52), istor ? QByteArrayView("true") : QByteArrayView("false"));
    line.finish();
    return true;
}

bool LineBuilder::appendPayline(QByteArray& out, const RecordRow& row) const {
    // A payment line with an empty amount would go out for a sum such as "1 234,50".
    if (!values::isSumm(row.utf8(Col_Mera_Summa)))
        return false;
    FieldCursor line(out);
    values::appendSumm(line.at(29), row.utf8(Col_Mera_Summa));
    line.put(30, row.utf8(Col_Mera_sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya));
    appendDate(line.at(31), row.utf8(Col_Mera_DataNachalaDeystviya));
    appendDate(line.at(32), row.utf8(Col_Mera_DataOkonchaniyaDeistviya));
    line.finish();
    if (!row.isEmpty(Col_LicoOsnovanie_SNILS)) {
        appendLineEnd(out);
        appendLicoOsnovanieLine(out, row);
    }
    return true;
}

bool LineBuilder::appendLicoOsnovanieLine(QByteArray& out, const RecordRow& row) const {
    if (row.isEmpty(Col_LicoOsnovanie_SNILS))
        return false;
    FieldCursor line(out);
    values::appendDigits(line.at(37), row.utf8(Col_LicoOsnovanie_SNILS));
    line.put(38, row.utf8(Col_LicoOsnovanie_Family));
    line.put(39, row.utf8(Col_LicoOsnovanie_Name));
    line.put(40, row.utf8(Col_LicoOsnovanie_SurName));
    appendDate(line.at(41), row.utf8(Col_LicoOsnovanie_BirthDate));
    line.finish();
    return true;
}

} // namespace package
