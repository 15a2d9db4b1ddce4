// The import of CSV files prepared for ЕГИССО: Latin header names, only the lines of record
// type "Fact" are taken, the values are stored as the file has them.

#include "config/ProgramConstants.h"
#include "import/CsvImport.h"

namespace imports {

namespace {

using imports::MappedField;

// Four of these 23 names are not copied to a cell: RecType serves the line filter, while
// categoryID, FormCode and measuryCode are demanded only for their presence. The list also decides
// recognition, where at least half, here 12, must be found in the header.
const QStringView requiredHeaders[] = {
    u"RecType",          u"LMSZID",
    u"categoryID",       u"ONMSZCode",
    u"SNILS_recip",      u"FamilyName_recip",
    u"Name_recip",       u"Patronymic_recip",
    u"Gender_recip",     u"BirthDate_recip",
    u"SNILS_reason",     u"FamilyName_reason",
    u"Name_reason",      u"Patronymic_reason",
    u"Gender_reason",    u"BirthDate_reason",
    u"decision_date",    u"dateStart",
    u"dateFinish",       u"FormCode",
    u"amount",           u"measuryCode",
    u"equivalentAmount",
};

// No entry names a conversion, so a sum of 1500.50 keeps its point. Each header here also stands
// in requiredHeaders; a new one belongs in both lists.
const MappedField fields[] = {
    {u"ONMSZCode", Col_ONMSZ_EGISSO_KodONMSZ},
    {u"SNILS_recip", Col_Poluchatel_SNILS},
    {u"FamilyName_recip", Col_Poluchatel_Family},
    {u"Name_recip", Col_Poluchatel_Name},
    {u"Patronymic_recip", Col_Poluchatel_SurName},
    {u"Gender_recip", Col_Poluchatel_Pol},
    {u"BirthDate_recip", Col_Poluchatel_BirthDate},
    {u"SNILS_reason", Col_LicoOsnovanie_SNILS},
    {u"FamilyName_reason", Col_LicoOsnovanie_Family},
    {u"Name_reason", Col_LicoOsnovanie_Name},
    {u"Patronymic_reason", Col_LicoOsnovanie_SurName},
    {u"Gender_reason", Col_LicoOsnovanie_Pol},
    {u"BirthDate_reason", Col_LicoOsnovanie_BirthDate},
    {u"decision_date", Col_Mera_DataResheniyaONaznachenii},
    {u"dateStart", Col_Mera_DataNachalaDeystviya},
    {u"dateFinish", Col_Mera_DataOkonchaniyaDeistviya},
    {u"amount", Col_Mera_Summa},
    {u"equivalentAmount", Col_Mera_SummaEcvivalent},
    {u"LMSZID", Col_Mera_EGISSO_IdentifikatorLMSZ},
};

// Members are set by position, and the first two share a type, so swapping them would still
// compile. The match with "Fact" is exact: a line holding "fact" is left out.
const imports::Layout egisso{u"Импорт данных из файла CSV подготовленного к загрузке в ЕГИССО",
                             u"файл, подготовленный к загрузке в ЕГИССО",
                             requiredHeaders,
                             fields,
                             {},
                             u"RecType",
                             "Fact"};

} // namespace

// Gives the same object on each call, so the plain pointer in LayoutRecognition can refer to it
// without owning it.
const imports::Layout& egissoLayout() {
    return egisso;
}

} // namespace imports
