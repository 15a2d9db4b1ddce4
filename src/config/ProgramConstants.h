/*
 * Fixes the cell numbers by which record and reference rows are read, and the text that heads each
 * record column. A Col_ number, its Cap_ caption and its place in recordCaptions describe one
 * column, so a column is added, moved or dropped in all three together, and the widths with them.
 * Each numbering starts at 0 and runs without gaps to its width less one. Reference rows are
 * numbered separately, and their order differs from the record's in the first two cells. The texts
 * are views of string literals, which live as long as the program, so they may be kept without
 * copying.
 */
#pragma once
// Constants of the program: identity, record and reference column layout, captions. The state
// of a run lives in its Session; nothing here changes while the program runs.

#include "config/BuildSettings.h"

#include <QString>
#include <QStringView>

#include <array>

// Program identity.
constexpr QStringView appName = u"Тарволин";
// The version is the project's own (top CMakeLists.txt), so a release bumps it in one place.
constexpr QStringView appVersion = u"" TARVOLIN_VERSION;
// Text written out here, not taken from the build settings as the version is, so it changes only
// when this line is edited.
constexpr QStringView appBuildDate = u"09.12.2026";
constexpr QStringView appUpdateIdentificator = u"Orlavex";
// Site and update endpoint are build settings (see the top CMakeLists.txt).
constexpr QStringView appOffSite = u"" TARVOLIN_SITE_URL;
// The empty u"" joins with the macro's literal and makes the whole of it UTF-16, which QStringView
// needs. The macro must therefore expand to a quoted string; a bare address would not compile.
constexpr QStringView appUpdateLink = u"" TARVOLIN_UPDATE_URL;

// The first item of the organisation and measure filter lists: no filter on that column.
constexpr QStringView allItemsText = u"Все";

// Field separator of the package files.
constexpr QChar exportDelimiter = u',';

// Widths of the tables.
constexpr int storageDataColCount = 42;
// Same width as a storage row, because the same Col_ numbers address both; change the two
// together. The 42 cells are 18 of the record's own, then as many as an organisation row (8) and a
// measure row (16) have.
constexpr int selectDataColCount = 42;
// One more than the last sprOrg_ index, 7.
constexpr int sprOrgColCount = 8;
// One more than the last sprMera_ index, 15.
constexpr int sprMeraColCount = 16;

// Cells of a record row (storageData, selectData).
constexpr int Col_NomerZapisi = 0;
// Cells 1 to 6 describe the recipient. missingForExport() looks at this SNILS cell, not at the one
// in cell 7.
constexpr int Col_Poluchatel_SNILS = 1;
constexpr int Col_Poluchatel_Family = 2;
constexpr int Col_Poluchatel_Name = 3;
constexpr int Col_Poluchatel_SurName = 4;
constexpr int Col_Poluchatel_Pol = 5;
constexpr int Col_Poluchatel_BirthDate = 6;
// Cells 7 to 12 repeat the six fields of cells 1 to 6 in the same order for a second person, so
// each lies 6 further on: birth date 6 becomes 12. Keep both groups in step.
constexpr int Col_LicoOsnovanie_SNILS = 7;
constexpr int Col_LicoOsnovanie_Family = 8;
constexpr int Col_LicoOsnovanie_Name = 9;
constexpr int Col_LicoOsnovanie_SurName = 10;
constexpr int Col_LicoOsnovanie_Pol = 11;
constexpr int Col_LicoOsnovanie_BirthDate = 12;
// Cells 13 to 17 hold the dates and sums of the measure. They have no counterpart in the reference
// rows, unlike the cells from 18 on.
constexpr int Col_Mera_DataResheniyaONaznachenii = 13;
constexpr int Col_Mera_DataNachalaDeystviya = 14;
constexpr int Col_Mera_DataOkonchaniyaDeistviya = 15;
constexpr int Col_Mera_Summa = 16;
constexpr int Col_Mera_SummaEcvivalent = 17;
// Cells 18 to 25 mirror an organisation reference row, with its first two cells exchanged: here
// the code is 18 and the name 19, there the name is 0 and the code 1. From sprOrg_ECP_CodeRUV on,
// the record cell is the reference cell plus 18, as INN 3 + 18 = 21.
constexpr int Col_ONMSZ_EGISSO_KodONMSZ = 18;
constexpr int Col_ONMSZ_sprOrg_name = 19;
constexpr int Col_ONMSZ_sprOrg_ECP_CodeRUV = 20;
constexpr int Col_ONMSZ_sprOrg_ECP_INN = 21;
constexpr int Col_ONMSZ_sprOrg_ECP_KPP = 22;
constexpr int Col_ONMSZ_sprOrg_ECP_OGRN = 23;
constexpr int Col_ONMSZ_sprOrg_ECP_OKTMO = 24;
constexpr int Col_ONMSZ_sprOrg_ECP_REGION = 25;
// Cells 26 to 41 mirror a measure reference row, with the same exchange: identifier 26 and name 27
// here, name 0 and identifier 1 there. From sprMera_ECP_Name on, the distance is 26: 2 + 26 = 28,
// and 15 + 26 = 41 for the last. Copying a whole reference row across in one run would therefore
// put name and identifier in each other's cells.
constexpr int Col_Mera_EGISSO_IdentifikatorLMSZ = 26;
constexpr int Col_Mera_sprMera_Name = 27;
constexpr int Col_Mera_sprMera_ECP_Name = 28;
constexpr int Col_Mera_sprMera_ECP_KodMSZ = 29;
constexpr int Col_Mera_sprMera_ECP_KodLMSZ = 30;
constexpr int Col_Mera_sprMera_ECP_Resh_TipDoc = 31;
constexpr int Col_Mera_sprMera_ECP_Resh_TipDeistviya = 32;
constexpr int Col_Mera_sprMera_ECP_Resh_SvedONaz_OsnovanieResh = 33;
constexpr int Col_Mera_sprMera_ECP_Resh_SvedONaz_FormaPredostavleniya = 34;
constexpr int Col_Mera_sprMera_ECP_Resh_SvedONaz_PeriodichnostPredostavleniya = 35;
constexpr int Col_Mera_sprMera_ECP_Resh_SvedONaz_IstochnikFinansirovaniya = 36;
constexpr int Col_Mera_sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya = 37;
constexpr int Col_Mera_sprMera_ECP_Resh_SvedONaz_IDMeri = 38;
constexpr int Col_Mera_sprMera_ECP_Resh_SvedONaz_LMSZ = 39;
constexpr int Col_Mera_sprMera_ECP_Resh_SvedONaz_KategoriyaPoluschatelyaLokalnaya = 40;
// The last cell: it must stay storageDataColCount - 1, here 41.
constexpr int Col_Mera_sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory = 41;

// Captions of the record columns, heading both grids.
constexpr QStringView Cap_NomerZapisi = u"НомерЗаписи";
constexpr QStringView Cap_Poluchatel_SNILS = u"Получатель_СНИЛС";
constexpr QStringView Cap_Poluchatel_Family = u"Получатель_Фамилия";
constexpr QStringView Cap_Poluchatel_Name = u"Получатель_Имя";
constexpr QStringView Cap_Poluchatel_SurName = u"Получатель_Отчество";
constexpr QStringView Cap_Poluchatel_Pol = u"Получатель_Пол";
constexpr QStringView Cap_Poluchatel_BirthDate = u"Получатель_ДатаРождения";
constexpr QStringView Cap_LicoOsnovanie_SNILS = u"ЛицоОснование_СНИЛС";
constexpr QStringView Cap_LicoOsnovanie_Family = u"ЛицоОснование_Фамилия";
constexpr QStringView Cap_LicoOsnovanie_Name = u"ЛицоОснование_Имя";
constexpr QStringView Cap_LicoOsnovanie_SurName = u"ЛицоОснование_Отчество";
constexpr QStringView Cap_LicoOsnovanie_Pol = u"ЛицоОснование_Пол";
constexpr QStringView Cap_LicoOsnovanie_BirthDate = u"ЛицоОснование_ДатаРождения";
constexpr QStringView Cap_Mera_DataResheniyaONaznachenii = u"Мера_ДатаРешенияОНазначении";
constexpr QStringView Cap_Mera_DataNachalaDeystviya = u"Мера_ДатаНачалаДействия";
constexpr QStringView Cap_Mera_DataOkonchaniyaDeistviya = u"Мера_ДатаОкончанияДействия";
constexpr QStringView Cap_Mera_Summa = u"Мера_Сумма";
constexpr QStringView Cap_Mera_SummaEcvivalent = u"Мера_СуммаЭквивалент";
constexpr QStringView Cap_ONMSZ_EGISSO_KodONMSZ = u"ОНМСЗ_ЕГИССО_КодОНМСЗ";
constexpr QStringView Cap_ONMSZ_sprOrg_name = u"ОНМСЗ_КраткоеНазваниеОрганизации";
constexpr QStringView Cap_ONMSZ_sprOrg_ECP_CodeRUV = u"ОНМСЗ_ЕЦП_КодРУВ";
constexpr QStringView Cap_ONMSZ_sprOrg_ECP_INN = u"ОНМСЗ_ЕЦП_ИНН";
constexpr QStringView Cap_ONMSZ_sprOrg_ECP_KPP = u"ОНМСЗ_ЕЦП_КПП";
constexpr QStringView Cap_ONMSZ_sprOrg_ECP_OGRN = u"ОНМСЗ_ЕЦП_ОГРН";
constexpr QStringView Cap_ONMSZ_sprOrg_ECP_OKTMO = u"ОНМСЗ_ЕЦП_ОКТМО";
constexpr QStringView Cap_ONMSZ_sprOrg_ECP_REGION = u"ОНМСЗ_ЕЦП_КодРегиона";
constexpr QStringView Cap_Mera_EGISSO_IdentifikatorLMSZ = u"Мера_ЕГИССО_ИдентификаторЛМСЗ";
constexpr QStringView Cap_Mera_sprMera_Name = u"Мера_КраткоеНазвание";
// Plain words with spaces, unlike the underscored captions around it; a lookup by caption has to
// use this exact text.
constexpr QStringView Cap_Mera_sprMera_ECP_Name = u"Краткое название меры в ЕЦП";
constexpr QStringView Cap_Mera_sprMera_ECP_KodMSZ = u"Решение_КодМСЗ";
constexpr QStringView Cap_Mera_sprMera_ECP_KodLMSZ = u"Решение_КодЛМСЗ";
constexpr QStringView Cap_Mera_sprMera_ECP_Resh_TipDoc = u"Решение_ТипДокумента";
constexpr QStringView Cap_Mera_sprMera_ECP_Resh_TipDeistviya = u"Решение_ТипДействия";
constexpr QStringView Cap_Mera_sprMera_ECP_Resh_SvedONaz_OsnovanieResh =
    u"Решение_СведенияОНазначении_ОснованиеРешения";
constexpr QStringView Cap_Mera_sprMera_ECP_Resh_SvedONaz_FormaPredostavleniya =
    u"Решение_СведенияОНазначении_ФормаПредоставления";
constexpr QStringView Cap_Mera_sprMera_ECP_Resh_SvedONaz_PeriodichnostPredostavleniya =
    u"Решение_СведенияОНазначении_ПериодичностьПредоставления";
constexpr QStringView Cap_Mera_sprMera_ECP_Resh_SvedONaz_IstochnikFinansirovaniya =
    u"Решение_СведенияОНазначении_ИсточникФинансирования";
constexpr QStringView Cap_Mera_sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya =
    u"Решение_СведенияОНазначении_ПериодыНазначения_ЕдИзмерения";
constexpr QStringView Cap_Mera_sprMera_ECP_Resh_SvedONaz_IDMeri = u"Решение_СведенияОНазначении_ИДМеры";
constexpr QStringView Cap_Mera_sprMera_ECP_Resh_SvedONaz_LMSZ = u"Решение_СведенияОНазначении_ЛМСЗ";
constexpr QStringView Cap_Mera_sprMera_ECP_Resh_SvedONaz_KategoriyaPoluschatelyaLokalnaya =
    u"Решение_СведенияОНазначении_КатегорияПолучателяЛокальная";
constexpr QStringView Cap_Mera_sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory =
    u"Решение_СведенияОНазначении_КодЛокальнойКатегории";

// Filled by position: only the order of this list ties a caption to its Col_ number.
// Cap_Mera_Summa is the 17th entry, so recordCaptions[16] heads Col_Mera_Summa, which is 16. One
// entry too many does not compile, but one too few does: the captions after the gap move one
// column to the left and the last slot is left an empty view.
constexpr std::array<QStringView, storageDataColCount> recordCaptions = {
    Cap_NomerZapisi,
    Cap_Poluchatel_SNILS,
    Cap_Poluchatel_Family,
    Cap_Poluchatel_Name,
    Cap_Poluchatel_SurName,
    Cap_Poluchatel_Pol,
    Cap_Poluchatel_BirthDate,
    Cap_LicoOsnovanie_SNILS,
    Cap_LicoOsnovanie_Family,
    Cap_LicoOsnovanie_Name,
    Cap_LicoOsnovanie_SurName,
    Cap_LicoOsnovanie_Pol,
    Cap_LicoOsnovanie_BirthDate,
    Cap_Mera_DataResheniyaONaznachenii,
    Cap_Mera_DataNachalaDeystviya,
    Cap_Mera_DataOkonchaniyaDeistviya,
    Cap_Mera_Summa,
    Cap_Mera_SummaEcvivalent,
    Cap_ONMSZ_EGISSO_KodONMSZ,
    Cap_ONMSZ_sprOrg_name,
    Cap_ONMSZ_sprOrg_ECP_CodeRUV,
    Cap_ONMSZ_sprOrg_ECP_INN,
    Cap_ONMSZ_sprOrg_ECP_KPP,
    Cap_ONMSZ_sprOrg_ECP_OGRN,
    Cap_ONMSZ_sprOrg_ECP_OKTMO,
    Cap_ONMSZ_sprOrg_ECP_REGION,
    Cap_Mera_EGISSO_IdentifikatorLMSZ,
    Cap_Mera_sprMera_Name,
    Cap_Mera_sprMera_ECP_Name,
    Cap_Mera_sprMera_ECP_KodMSZ,
    Cap_Mera_sprMera_ECP_KodLMSZ,
    Cap_Mera_sprMera_ECP_Resh_TipDoc,
    Cap_Mera_sprMera_ECP_Resh_TipDeistviya,
    Cap_Mera_sprMera_ECP_Resh_SvedONaz_OsnovanieResh,
    Cap_Mera_sprMera_ECP_Resh_SvedONaz_FormaPredostavleniya,
    Cap_Mera_sprMera_ECP_Resh_SvedONaz_PeriodichnostPredostavleniya,
    Cap_Mera_sprMera_ECP_Resh_SvedONaz_IstochnikFinansirovaniya,
    Cap_Mera_sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya,
    Cap_Mera_sprMera_ECP_Resh_SvedONaz_IDMeri,
    Cap_Mera_sprMera_ECP_Resh_SvedONaz_LMSZ,
    Cap_Mera_sprMera_ECP_Resh_SvedONaz_KategoriyaPoluschatelyaLokalnaya,
    Cap_Mera_sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory};

// Cells of an organisation reference row.
constexpr int sprOrg_Name = 0;
// Name before code, the reverse of cells 18 and 19 of a record.
constexpr int sprOrg_Egisso_CodeONMSZ = 1;
constexpr int sprOrg_ECP_CodeRUV = 2;
constexpr int sprOrg_ECP_INN = 3;
constexpr int sprOrg_ECP_KPP = 4;
constexpr int sprOrg_ECP_OGRN = 5;
constexpr int sprOrg_ECP_OKTMO = 6;
constexpr int sprOrg_ECP_REGION = 7;

// Cells of a measure reference row.
constexpr int sprMera_Name = 0;
// Name before identifier, the reverse of cells 26 and 27 of a record.
constexpr int sprMera_Egisso_LMSZ_Id = 1;
constexpr int sprMera_ECP_Name = 2;
constexpr int sprMera_ECP_KodMSZ = 3;
constexpr int sprMera_ECP_KodLMSZ = 4;
constexpr int sprMera_ECP_Resh_TipDoc = 5;
constexpr int sprMera_ECP_Resh_TipDeistviya = 6;
constexpr int sprMera_ECP_Resh_SvedONaz_OsnovanieResh = 7;
constexpr int sprMera_ECP_Resh_SvedONaz_FormaPredostavleniya = 8;
constexpr int sprMera_ECP_Resh_SvedONaz_PeriodichnostPredostavleniya = 9;
constexpr int sprMera_ECP_Resh_SvedONaz_IstochnikFinansirovaniya = 10;
constexpr int sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya = 11;
constexpr int sprMera_ECP_Resh_SvedONaz_IDMeri = 12;
constexpr int sprMera_ECP_Resh_SvedONaz_LMSZ = 13;
constexpr int sprMera_ECP_Resh_SvedONaz_KategoriyaPoluschatelyaLokalnaya = 14;
constexpr int sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory = 15;
