// The import of CSV extracts from СФР: Russian header names, every line is taken; SNILS keep
// their digits, dates turn from year-month-day into dd.MM.yyyy, sums get a decimal comma.
// The extract has no gender, so both gender cells hold "-".

#include "config/ProgramConstants.h"
#include "import/CsvImport.h"

namespace imports {

namespace {

using imports::Conversion;
using imports::MappedField;

// Each of these 17 headers is also mapped in fields, so none is demanded for its presence alone.
// Recognition needs at least half of them, which makes 9.
const QStringView requiredHeaders[] = {
    u"Внутренний ГУИД ЛМСЗ",
    u"Код ОНМСЗ",
    u"СНИЛС получателя",
    u"Фамилия получателя",
    u"Имя получателя",
    u"Отчество получателя",
    u"Дата рождения получателя",
    u"СНИЛС лица-основания",
    u"Фамилия лица-основания",
    u"Имя лица-основания",
    u"Отчество лица-основания",
    u"Дата рождения лица-основания",
    u"Дата принятия решения",
    u"Дата начала действия ФН",
    u"Дата окончания действия ФН",
    u"Размер назначения",
    u"Сумма-эквивалент",
};

const MappedField fields[] = {
    {u"Код ОНМСЗ", Col_ONMSZ_EGISSO_KodONMSZ},
    {u"СНИЛС получателя", Col_Poluchatel_SNILS, Conversion::Digits},
    {u"Фамилия получателя", Col_Poluchatel_Family},
    {u"Имя получателя", Col_Poluchatel_Name},
    {u"Отчество получателя", Col_Poluchatel_SurName},
    {u"Дата рождения получателя", Col_Poluchatel_BirthDate, Conversion::IsoDate},
    {u"СНИЛС лица-основания", Col_LicoOsnovanie_SNILS, Conversion::Digits},
    {u"Фамилия лица-основания", Col_LicoOsnovanie_Family},
    {u"Имя лица-основания", Col_LicoOsnovanie_Name},
    {u"Отчество лица-основания", Col_LicoOsnovanie_SurName},
    {u"Дата рождения лица-основания", Col_LicoOsnovanie_BirthDate, Conversion::IsoDate},
    {u"Дата принятия решения", Col_Mera_DataResheniyaONaznachenii, Conversion::IsoDate},
    {u"Дата начала действия ФН", Col_Mera_DataNachalaDeystviya, Conversion::IsoDate},
    {u"Дата окончания действия ФН", Col_Mera_DataOkonchaniyaDeistviya, Conversion::IsoDate},
    {u"Размер назначения", Col_Mera_Summa, Conversion::DecimalComma},
    {u"Сумма-эквивалент", Col_Mera_SummaEcvivalent, Conversion::DecimalComma},
    {u"Внутренний ГУИД ЛМСЗ", Col_Mera_EGISSO_IdentifikatorLMSZ},
};

// No entry of fields writes to these two columns, so the constant cannot clash with a value from
// the file.
const imports::FixedCell fixedCells[] = {
    {Col_Poluchatel_Pol, "-"},
    {Col_LicoOsnovanie_Pol, "-"},
};

// The spans only view the arrays above, which have static storage and so stay valid for as long as
// the layout is used. The last two members are the line filter, left unset here.
const imports::Layout sfr{u"Импорт данных из файла CSV выписки из СФР",
                          u"выписка из СФР",
                          requiredHeaders,
                          fields,
                          fixedCells,
                          {},
                          {}};

} // namespace

// Hands out one static object, so its address can be kept and tells this layout from the other.
const imports::Layout& sfrLayout() {
    return sfr;
}

} // namespace imports
