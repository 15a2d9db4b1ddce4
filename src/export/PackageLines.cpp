/*
 * Builds the lines of the package file, each as 107 comma-separated fields appended to a buffer
 * the caller owns. The builders move a FieldCursor from left to right through one line: it turns
 * skipped field numbers into commas and quotes copied values where needed. A decision line reuses
 * the text of its organisation and measure fields when an earlier line was built from the same
 * stored texts. Field positions are worked out from the header names while compiling. No builder
 * ends its own line, so the caller adds the line end after each one.
 */
#include "export/PackageLines.h"

#include "config/ProgramConstants.h"
#include "export/ExportValues.h"
#include "store/RecordTable.h"
#include "store/ValueHelpers.h"

#include <QStringView>

#include <array>
#include <cstring>
#include <span>
#include <string_view>

namespace exports {

namespace {

// A view made from a literal stops before the terminating zero, so this is two bytes long.
constexpr QByteArrayView lineEnd = "\r\n";

// The names of the 107 fields, in their order: the header line. In field 94 the letter after
// "Тип" is the Latin C.
constexpr std::array<std::u16string_view, fieldCount> fieldNames = {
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

// The position of a field (1 to 107) by its name; a name that is not in the header fails the build.
consteval int fieldAt(std::u16string_view name) {
    // The search runs while compiling and costs nothing at run time. Counting starts at 1, as in
    // the header: "Решение_ИДЗаписи" has index 2 and gives 3.
    for (size_t i = 0; i < fieldNames.size(); ++i) {
        if (fieldNames[i] == name)
            return static_cast<int>(i) + 1;
    }
    throw "no field of that name";
}

// The fields the line builders fill.
namespace field {
// Positions follow from the names, so inserting or moving a name in fieldNames shifts them all
// without an edit here. What does not follow by itself is the order of calls: the builders must
// still fill their fields in rising position.
constexpr int supplier = fieldAt(u"ПоставщикИнформации");
constexpr int packageId = fieldAt(u"ИДПакета");
constexpr int recordId = fieldAt(u"Решение_ИДЗаписи");
constexpr int documentType = fieldAt(u"Решение_ТипДокумента");
constexpr int recipientSnils = fieldAt(u"Решение_Получатель_СНИЛС");
constexpr int recipientSurname = fieldAt(u"Решение_Получатель_ФИО_Фамилия");
constexpr int recipientName = fieldAt(u"Решение_Получатель_ФИО_Имя");
constexpr int recipientPatronymic = fieldAt(u"Решение_Получатель_ФИО_Отчество");
constexpr int recipientBirthDate = fieldAt(u"Решение_Получатель_ДатаРождения");
constexpr int decisionNumber = fieldAt(u"Решение_РеквизитыРешения_НомерРешения");
constexpr int decisionDate = fieldAt(u"Решение_РеквизитыРешения_ДатаРешения");
constexpr int decisionTimestamp = fieldAt(u"Решение_РеквизитыРешения_ТехническиеДатаВремя");
constexpr int organisationId = fieldAt(u"Решение_ОНМСЗ_ИдентификаторОНМСЗ");
constexpr int measureCode = fieldAt(u"Решение_КодМСЗ");
constexpr int localMeasureCode = fieldAt(u"Решение_КодЛМСЗ");
constexpr int actionType = fieldAt(u"Решение_ТипДействия");
constexpr int grounds = fieldAt(u"Решение_СведенияОНазначении_ОснованиеРешения");
constexpr int provisionForm = fieldAt(u"Решение_СведенияОНазначении_ФормаПредоставления");
constexpr int provisionFrequency = fieldAt(u"Решение_СведенияОНазначении_ПериодичностьПредоставления");
constexpr int fundingSource = fieldAt(u"Решение_СведенияОНазначении_ИсточникФинансирования");
constexpr int amount = fieldAt(u"Решение_СведенияОНазначении_ПериодыНазначения_СуммаКоличество");
constexpr int unit = fieldAt(u"Решение_СведенияОНазначении_ПериодыНазначения_ЕдИзмерения");
constexpr int periodFrom = fieldAt(u"Решение_СведенияОНазначении_ПериодыНазначения_ДатаС");
constexpr int periodTo = fieldAt(u"Решение_СведенияОНазначении_ПериодыНазначения_ДатаПо");
constexpr int relatedSnils = fieldAt(u"Решение_СведенияОНазначении_СвязанноеЛицо_СНИЛС");
constexpr int relatedSurname = fieldAt(u"Решение_СведенияОНазначении_СвязанноеЛицо_ФИО_Фамилия");
constexpr int relatedName = fieldAt(u"Решение_СведенияОНазначении_СвязанноеЛицо_ФИО_Имя");
constexpr int relatedPatronymic = fieldAt(u"Решение_СведенияОНазначении_СвязанноеЛицо_ФИО_Отчество");
constexpr int relatedBirthDate = fieldAt(u"Решение_СведенияОНазначении_СвязанноеЛицо_ДатаРождения");
constexpr int measureId = fieldAt(u"Решение_СведенияОНазначении_ИДМеры");
constexpr int regionCode = fieldAt(u"Решение_СведенияОНазначении_КодРегиона");
constexpr int localMeasure = fieldAt(u"Решение_СведенияОНазначении_ЛМСЗ");
constexpr int localCategory = fieldAt(u"Решение_СведенияОНазначении_КатегорияПолучателяЛокальная");
constexpr int localCategoryCode = fieldAt(u"Решение_СведенияОНазначении_КодЛокальнойКатегории");
constexpr int historical = fieldAt(u"Решение_СведенияОНазначении_ПризнакИсторическихДанных");
constexpr int recordCount = fieldAt(u"КоличествоЗаписей");
} // namespace field

using store::appendBytes;

// One comma per field is enough for the longest run a line can need: going from field 1 to field
// 107 takes 106.
constexpr std::array<char, fieldCount> commas = [] {
    std::array<char, fieldCount> all{};
    all.fill(',');
    return all;
}();

// The count must lie between 0 and fieldCount, since the view is cut from an array of that length.
// Zero appends nothing, which is what happens when the cursor is asked for the field it already
// stands on.
void appendCommas(QByteArray& out, int count) {
    appendBytes(out, QByteArrayView(commas.data(), count));
}

// Walks the fields of one line from left to right; every field it passes stays empty.
class FieldCursor {
public:
    // Nothing is written yet, and the cursor takes the end of the buffer as the start of field 1.
    // The buffer must therefore be empty or end with a line end. It has to outlive the cursor,
    // which keeps a reference to it.
    explicit FieldCursor(QByteArray& out) : out_(out) {}

    // Moves to field `number` (1 to 107) and gives the buffer its value is appended to.
    QByteArray& at(int number) {
        // The cursor cannot go back: a separator already written stays. Fields have to be asked
        // for in rising order, and the assertion checks this in builds that keep assertions.
        Q_ASSERT(number >= field_ && number <= fieldCount);
        // Moving from field 5 to field 9 writes four commas, which leaves fields 6 to 8 empty.
        // Asking for the current field again writes none, so what is appended next continues the
        // same value.
        appendCommas(out_, number - field_);
        field_ = number;
        // Text appended through this reference is not quoted. It suits values whose converted form
        // holds no comma or quote, such as dates, digits and identifiers.
        return out_;
    }
    // Writes a value as stored into field `number`: the commas before it and the value in one
    // copy, unless the value has to be quoted.
    void put(int number, QByteArrayView value) {
        Q_ASSERT(number >= field_ && number <= fieldCount);
        // Quoting can change the length of the value, so the single copy below, sized in advance,
        // does not fit it. This branch goes through at(), which also moves the cursor.
        if (store::needsCsvQuotes(value, ',')) {
            store::appendQuoted(at(number), value);
            return;
        }
        const int skipped = number - field_;
        const qsizetype start = out_.size();
        // The buffer may move when it grows. That is why the old end is kept as an offset and the
        // pointer is taken only afterwards, and why the value must not be a view into this same
        // buffer.
        out_.resize(start + skipped + value.size());
        char* to = out_.data() + start;
        std::memset(to, ',', skipped);
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!value.isEmpty())
            std::memcpy(to + skipped, value.data(), value.size());
        // Set last, because the number of skipped fields is counted from the old position.
        field_ = number;
    }
    // Appends fields written before for another line, the last of them `last`.
    void paste(QByteArrayView fields, int last) {
        // The pasted text has to begin with the comma that follows the current field and to stop
        // at the end of field `last`, without a comma after it. Nothing here checks that; a wrong
        // `last` would shift the rest of the line.
        appendBytes(out_, fields);
        field_ = last;
    }
    // Leaves the remaining fields empty.
    void finish() { at(fieldCount); }
    // Size and data cover the whole buffer, earlier lines included. A caller that wants a part of
    // the current line has to remember the size from before it, and must fetch the pointer again
    // after anything is appended.
    qsizetype size() const { return out_.size(); }
    const char* data() const { return out_.constData(); }

private:
    QByteArray& out_;
    // The field the end of the buffer belongs to, counted from 1. Its value may be unwritten,
    // partly written or complete.
    int field_ = 1;
};

// A field and the record column it is copied from.
struct FieldSource {
    // Counted from 1, unlike an index into fieldNames.
    int field;
    int column;
};

// The fields of a decision line that come from the organisation and the measure, in order.
constexpr std::array<FieldSource, KeptReferenceFields::count> referenceFields = {{
    {field::organisationId, Col_ONMSZ_sprOrg_ECP_CodeRUV},
    {field::measureCode, Col_Mera_sprMera_ECP_KodMSZ},
    {field::localMeasureCode, Col_Mera_sprMera_ECP_KodLMSZ},
    {field::actionType, Col_Mera_sprMera_ECP_Resh_TipDeistviya},
    {field::grounds, Col_Mera_sprMera_ECP_Resh_SvedONaz_OsnovanieResh},
    {field::provisionForm, Col_Mera_sprMera_ECP_Resh_SvedONaz_FormaPredostavleniya},
    {field::provisionFrequency, Col_Mera_sprMera_ECP_Resh_SvedONaz_PeriodichnostPredostavleniya},
    {field::fundingSource, Col_Mera_sprMera_ECP_Resh_SvedONaz_IstochnikFinansirovaniya},
    {field::measureId, Col_Mera_sprMera_ECP_Resh_SvedONaz_IDMeri},
    {field::regionCode, Col_ONMSZ_sprOrg_ECP_REGION},
    {field::localMeasure, Col_Mera_sprMera_ECP_Resh_SvedONaz_LMSZ},
    {field::localCategory, Col_Mera_sprMera_ECP_Resh_SvedONaz_KategoriyaPoluschatelyaLokalnaya},
    {field::localCategoryCode, Col_Mera_sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory},
}};
// The entries above must also rise among themselves, since put() goes through them in that order.
// The first two have a second use: their texts choose the slot in putReferenceFields.
static_assert(field::decisionTimestamp < referenceFields.front().field,
              "the fields kept for reuse follow the decision's own");

// The same texts: the same bytes in the same place, so equal without comparing them.
bool sameTexts(std::span<const QByteArrayView> a, std::span<const QByteArrayView> b) {
    // Only addresses and lengths are compared, so no text is read. Equal texts stored in two
    // places count as different, which costs a rebuild but gives the same line. The reverse relies
    // on the stored bytes staying unchanged and in place for as long as the kept slots are used.
    // Both spans must have the same length, as only the first one's is looked at.
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].data() != b[i].data() || a[i].size() != b[i].size())
            return false;
    }
    return true;
}

// Writes the reference fields of a decision line, copied from a line built for the same texts
// where there is one. The text kept starts after the decision's technical time, the field before
// the first of them, so it fits every line.
void putReferenceFields(FieldCursor& line, const store::RecordRow& row, std::span<KeptReferenceFields> kept) {
    // Views into the row's stored texts, not copies: their addresses are what the kept slot is
    // compared with.
    std::array<QByteArrayView, KeptReferenceFields::count> sources;
    for (size_t i = 0; i < sources.size(); ++i)
        sources[i] = row.utf8(referenceFields[i].column);
    // The slot comes from the addresses of the organisation's identifier and the measure's code,
    // with the low three bits dropped. With addresses 0x1000 and 0x2040 the result is 0x3040 >> 3
    // = 1544, which in 64 slots would be slot 8. Two pairs may share a slot; the later one then
    // overwrites the earlier, and sameTexts keeps the wrong text from being used. There must be at
    // least one slot.
    const auto place =
        (reinterpret_cast<quintptr>(sources[0].data()) ^ reinterpret_cast<quintptr>(sources[1].data())) >> 3;
    KeptReferenceFields& fields = kept[place % kept.size()];
    // Brings the cursor to field 15 whether or not a date was written: no comma after a dated
    // line, two after one that stopped at the decision number. The kept text then starts with the
    // comma before field 16 in both cases.
    line.at(field::decisionTimestamp);
    // The test for empty text singles out a slot not filled yet, whose views could otherwise match
    // a row with null views. A filled slot is never empty, as it holds at least the 36 commas from
    // field 15 to field 51.
    if (!fields.text.isEmpty() && sameTexts(fields.sources, sources)) {
        // The pasted text already contains its commas and any quoting, so the cursor only has to
        // be told that it now stands on the last reference field.
        line.paste(fields.text, referenceFields.back().field);
        return;
    }
    // An offset rather than a pointer, because the puts below may move the buffer.
    const qsizetype start = line.size();
    for (size_t i = 0; i < sources.size(); ++i)
        line.put(referenceFields[i].field, sources[i]);
    // Sources and text are replaced together; a slot with new sources and old text would put
    // another measure's fields into later lines.
    fields.sources = sources;
    fields.text.resize(line.size() - start);
    std::memcpy(fields.text.data(), line.data() + start, fields.text.size());
}

} // namespace

// Kept apart from the line builders so that a caller can leave it out when a builder wrote
// nothing.
void appendLineEnd(QByteArray& out) {
    appendBytes(out, lineEnd);
}

void appendFillerLine(QByteArray& out) {
    // 107 empty fields have 106 commas between them.
    appendCommas(out, fieldCount - 1);
}

// The names go out unquoted, which holds as long as none of them contains a comma, a quote or a
// line break. The byte-order mark is left to the caller.
void appendHeaderLine(QByteArray& out) {
    for (int field = 0; field < fieldCount; ++field) {
        if (field > 0)
            out.append(',');
        out.append(QStringView(fieldNames[field]).toUtf8());
    }
}

// A text that cannot be read as a date appends nothing, so the field the cursor has just moved to
// stays empty and the line keeps its shape.
void LineBuilder::appendDate(QByteArray& out, QByteArrayView text) const {
    exports::appendIsoDateOfRegional(out, text, today_);
}

// 8-4-4-4-12 lower-case hexadecimal digits, written in place (a decision line has one).
QUuid LineBuilder::appendUuid(QByteArray& out) const {
    const QUuid id = chance_.createUuid();
    // 32 digits and four hyphens, with no terminating zero; the length is passed on explicitly
    // below.
    char text[36];
    char* at = store::writeDigits(text, id.data1, 8, 16);
    *at++ = '-';
    at = store::writeDigits(at, id.data2, 4, 16);
    *at++ = '-';
    at = store::writeDigits(at, id.data3, 4, 16);
    *at++ = '-';
    // The last eight bytes make the final two groups: two bytes give four digits, then comes the
    // hyphen, then six bytes give twelve digits.
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            *at++ = '-';
        at = store::writeDigits(at, id.data4[i], 2, 16);
    }
    appendBytes(out, QByteArrayView(text, sizeof text));
    // Returned so that the caller can record the very identifier that stands in the file.
    return id;
}

// Fills fields 1, 2 and 107. The count sits in the last field, so reaching it writes all the
// remaining commas and finish() is not needed. The package's own identifier is not handed back.
void LineBuilder::appendPackageLine(QByteArray& out, QByteArrayView supplierCode, int decisionCount) const {
    FieldCursor line(out);
    line.put(field::supplier, supplierCode);
    appendUuid(line.at(field::packageId));
    line.at(field::recordCount).append(QByteArray::number(decisionCount));
}

// Returns the identifier written into the line, or nothing when the row has no recipient's SNILS.
// The method is const, yet it updates the kept reference fields, so one builder must not make
// decision lines on two threads at once.
std::optional<QUuid> LineBuilder::appendDecisionLine(QByteArray& out, const store::RecordRow& row,
                                                     std::optional<QDate> decisionDate,
                                                     bool historical) const {
    // Checked before the cursor exists, so a refused row leaves the buffer exactly as it was.
    if (row.isEmpty(Col_Poluchatel_SNILS))
        return std::nullopt;
    FieldCursor line(out);
    const QUuid id = appendUuid(line.at(field::recordId));
    line.put(field::documentType, row.utf8(Col_Mera_sprMera_ECP_Resh_TipDoc));
    // Values that are converted rather than copied are appended through at(); those copied as
    // stored go through put(), which quotes them if needed.
    store::appendDigits(line.at(field::recipientSnils), row.utf8(Col_Poluchatel_SNILS));
    line.put(field::recipientSurname, row.utf8(Col_Poluchatel_Family));
    line.put(field::recipientName, row.utf8(Col_Poluchatel_Name));
    line.put(field::recipientPatronymic, row.utf8(Col_Poluchatel_SurName));
    appendDate(line.at(field::recipientBirthDate), row.utf8(Col_Poluchatel_BirthDate));
    exports::appendDecisionNumber(line.at(field::decisionNumber), chance_.randomBelow);
    // Without a date both fields stay empty, and putReferenceFields writes the commas for them.
    if (decisionDate) {
        exports::appendIsoDate(line.at(field::decisionDate), *decisionDate);
        exports::appendIsoDate(line.at(field::decisionTimestamp), *decisionDate);
        // The cursor still stands on the timestamp field, so this continues its value: a decision
        // of 5 March 2024 gives 2024-03-05 in field 14 and 2024-03-05T10:00:00 in field 15.
        appendBytes(out, "T10:00:00");
    }
    // Covers fields 16 to 51, so it has to come after the timestamp and before the historical mark
    // in field 52.
    putReferenceFields(line, row, keptReferenceFields_);
    appendBytes(line.at(field::historical), historical ? QByteArrayView("true") : QByteArrayView("false"));
    line.finish();
    return id;
}

// Appends one or two lines, with a line end between them but none after the last. On false nothing
// has been appended, and the caller must not add a line end either, or an empty line would stand
// in the package.
bool LineBuilder::appendPaymentLines(QByteArray& out, const store::RecordRow& row) const {
    // A payment line with an empty amount would go out for a sum such as "1 234,50".
    if (!exports::isSum(row.utf8(Col_Mera_Summa)))
        return false;
    appendPaymentLine(out, row);
    // The related person's line carries no reference to the payment, so it has to follow directly
    // under it.
    if (!row.isEmpty(Col_LicoOsnovanie_SNILS)) {
        appendLineEnd(out);
        appendRelatedPersonLine(out, row);
    }
    return true;
}

void LineBuilder::appendPaymentLine(QByteArray& out, const store::RecordRow& row) const {
    FieldCursor line(out);
    // The result is not looked at because appendPaymentLines has already tested the sum; for a
    // text that is no sum the field would stay empty. The text "1234,5" goes out as 28 commas and
    // 1234.50, and the decimal point keeps the value free of the separator.
    exports::appendTwoDecimalSum(line.at(field::amount), row.utf8(Col_Mera_Summa));
    line.put(field::unit, row.utf8(Col_Mera_sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya));
    appendDate(line.at(field::periodFrom), row.utf8(Col_Mera_DataNachalaDeystviya));
    appendDate(line.at(field::periodTo), row.utf8(Col_Mera_DataOkonchaniyaDeistviya));
    // The last field filled is number 32, so 75 more commas complete the line.
    line.finish();
}

bool LineBuilder::appendRelatedPersonLine(QByteArray& out, const store::RecordRow& row) const {
    // Tested here as well as in appendPaymentLines, so a direct call for a row without this SNILS
    // also appends nothing and says so by returning false.
    if (row.isEmpty(Col_LicoOsnovanie_SNILS))
        return false;
    FieldCursor line(out);
    // The person's details fill fields 37 to 41, apart from the recipient's in fields 5 to 9 of
    // the decision line; everything before and after them stays empty.
    store::appendDigits(line.at(field::relatedSnils), row.utf8(Col_LicoOsnovanie_SNILS));
    line.put(field::relatedSurname, row.utf8(Col_LicoOsnovanie_Family));
    line.put(field::relatedName, row.utf8(Col_LicoOsnovanie_Name));
    line.put(field::relatedPatronymic, row.utf8(Col_LicoOsnovanie_SurName));
    appendDate(line.at(field::relatedBirthDate), row.utf8(Col_LicoOsnovanie_BirthDate));
    line.finish();
    return true;
}

} // namespace exports
