// Loading the organisation and measure workbooks: row filters, log lines, filter lists, and
// what happens when a workbook is missing or cannot be read.

#include "refs/ReferenceLoading.h"
#include "refs/RefsTestSupport.h"
#include "store/RecordTable.h"
#include "support/TestRun.h"
#include "xlsx/SheetWorkbook.h"
#include "xlsx/XlsxPackage.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// Checks how two reference workbooks, organisations and measures, become tables in memory, and
// what the log says along the way. Some tests hand rows straight to takeOrganisations or
// takeMeasures; others put workbooks in the folder of a TestRun and go through loadBoth, so that
// opening and reading are covered too. The last one starts the command line program as a separate
// process. Each TestRun has its own tables and log, and many expectations compare the whole log,
// so one added, dropped or reordered line fails them. The helpers at the top build the parts of
// the log that several tests share.
const QString rule(114, u'-');

QStringList progressLines(const QString& loadingText, const QString& path, const QString& sheet) {
    return {QString(),
            loadingText + path,
            u"Открытие файла..."_qs,
            u"Отключение сообщений Excel..."_qs,
            u"Открытие книги..."_qs,
            u"Открытие листа "_qs + sheet + u"..."_qs};
}

// The sheet is found by this name, which is the workbook's file name without its extension. The
// path comes from the run because each test has its own folder.
QStringList organisationProgress(const TestRun& run) {
    return progressLines(u"Загрузка данных об организациях из справочника "_qs, run.path(organisationsFile),
                         u"Спр_ОрганизацииЕгиссоЕЦП"_qs);
}

QStringList measureProgress(const TestRun& run) {
    return progressLines(u"Загрузка данных о мерах из справочника "_qs, run.path(measuresFile),
                         u"Спр_МерыЕгиссоЕЦП"_qs);
}

// Both workbooks of the program folder, as the session loads them at start.
void loadBoth(TestRun& run) {
    // Organisations go first, then measures, into the same log. The expected lists below rely on
    // this order: caption, organisation lines, measure lines.
    refs::loadReferences(run.path(organisationsFile), run.path(measuresFile), run.references, run.log);
}

// Written once before both loads, not once for each workbook: two blank lines, then the title
// between two rules, five lines in all.
QStringList loadAllCaption() {
    return {QString(), QString(), rule, u"Загрузка данных из различных справочников"_qs, rule};
}

// Copies the full width of each row, so a comparison also covers columns that the log does not
// print and cells that were filled up as empty.
QList<QStringList> tableRows(const store::ReferenceTable& table) {
    QList<QStringList> all;
    for (int i = 0; i < table.rowCount(); ++i) {
        QStringList cells;
        for (int cell = 0; cell < table.width(); ++cell)
            cells.append(table.cell(i, cell));
        all.append(cells);
    }
    return all;
}

// A row without its РУВ code stays: the check names the missing code on every record completed
// from it, where dropping the row would have them reported as not in the reference.
TEST(OrganisationSheet, TakesRowsWithNameAndCodeAndListsThem) {
    TestRun run;
    const QStringList first = {u"КЦСО"_qs,      u"4523"_qs,          u"2900101"_qs,  u"2901012345"_qs,
                               u"290101001"_qs, u"1022900000000"_qs, u"11701000"_qs, u"29"_qs};
    // The cells are б0 to б7, and clearing the РУВ code empties the one that held б2. A cell that
    // lands in the wrong column therefore shows up by its digit.
    QStringList noRuv = filled(8, u"б"_qs);
    noRuv[sprOrg_ECP_CodeRUV].clear();
    QStringList blankRuv = filled(8, u"в"_qs);
    blankRuv[sprOrg_ECP_CodeRUV] = u"  "_qs; // only spaces: still a filled cell
    // Empty rows stand both between the data and after it: loading must go on past the first one
    // and reach blankRuv.
    const QList<QStringList> sheet = {
        filled(8, u"заголовок"_qs), first, noRuv, QStringList(8), blankRuv, QStringList(8)};

    refs::takeOrganisations(sheet, run.references.organisations, run.log);

    EXPECT_EQ(tableRows(run.references.organisations), (QList<QStringList>{first, noRuv, blankRuv}));
    // The numbers count the rows taken, not the sheet rows: blankRuv is sheet row 5 but number 3.
    // Cell text is printed as it stands, so the cleared code leaves two spaces before the bar, and
    // the code of two spaces leaves four.
    EXPECT_EQ(
        run.log.lines(),
        (QStringList{u"Все в справочнике 3 организаций"_qs,
                     u"1) КЦСО | ЕГИССО: 4523 | ЕЦП_РУВ: 2900101 | ЕЦП_ИНН: 2901012345 | ЕЦП_КПП: 290101001"
                     u" | ЕЦП_ОГРН: 1022900000000 | ЕЦП_ОКТМО: 11701000 | ЕЦП_РЕГИОН: 29"_qs,
                     u"2) б0 | ЕГИССО: б1 | ЕЦП_РУВ:  | ЕЦП_ИНН: б3 | ЕЦП_КПП: б4 | ЕЦП_ОГРН: б5"
                     u" | ЕЦП_ОКТМО: б6 | ЕЦП_РЕГИОН: б7"_qs,
                     u"3) в0 | ЕГИССО: в1 | ЕЦП_РУВ:    | ЕЦП_ИНН: в3 | ЕЦП_КПП: в4 | ЕЦП_ОГРН: в5"
                     u" | ЕЦП_ОКТМО: в6 | ЕЦП_РЕГИОН: в7"_qs}));
    EXPECT_EQ(run.log.errorCount(), 0);
}

// A row that holds anything but lacks its name or its code is named with what it lacks; rows with
// nothing in them (below the data, still in the used range) are passed over.
TEST(OrganisationSheet, NamesEveryRowLeftOutWithWhy) {
    TestRun run;
    QStringList noName = filled(8, u"а"_qs);
    noName[sprOrg_Name].clear();
    QStringList noCode = filled(8, u"б"_qs);
    noCode[sprOrg_Egisso_CodeONMSZ].clear();
    // Counting the header as row 1, noName is sheet row 2, the good row 3, the empty row 4 and
    // noCode row 5. The message has to use these numbers so that an operator can find the cell in
    // Excel.
    const QList<QStringList> sheet = {
        filled(8, u"заголовок"_qs), noName, filled(8, u"в"_qs), QStringList(8), noCode, QStringList(8)};

    refs::takeOrganisations(sheet, run.references.organisations, run.log);

    EXPECT_EQ(tableRows(run.references.organisations), QList<QStringList>{filled(8, u"в"_qs)});
    // The reasons are joined into one line, so two bad rows still count as one error. That line
    // also takes the place of the usual listing, although one organisation was loaded.
    EXPECT_EQ(
        run.log.lines(),
        QStringList{u"Найдены ошибки:  Ошибка добавления строки 2: пустая ячейка A2 (название организации)"
                    u" Ошибка добавления строки 5: пустая ячейка B5 (код ОНМСЗ)"_qs});
    EXPECT_EQ(run.log.errorCount(), 1);
}

// Measures treat empty rows differently from organisations: an empty row is reported as a fault of
// its own, even below the last data row, and not passed over.
TEST(MeasureSheet, NamesEveryRowLeftOutAndKeepsTheOthers) {
    TestRun run;
    QStringList noEcpName = filled(16, u"а"_qs);
    noEcpName[sprMera_ECP_Name].clear(); // only A and B are required
    QStringList noKey = filled(16, u"б"_qs);
    noKey[sprMera_Egisso_LMSZ_Id].clear();
    const QStringList last = filled(16, u"г"_qs);
    // Sheet rows 1 (header) to 7: row 3 lacks its key, row 5 is empty, row 7 too (still in the used range).
    const QList<QStringList> sheet = {filled(16, u"заголовок"_qs),
                                      noEcpName,
                                      noKey,
                                      filled(16, u"в"_qs),
                                      QStringList(16),
                                      last,
                                      QStringList(16)};

    refs::takeMeasures(sheet, run.references.measures, run.log);

    // Rows on both sides of the refused ones are kept in sheet order, so a fault in one row does
    // not end the loading.
    EXPECT_EQ(tableRows(run.references.measures), (QList<QStringList>{noEcpName, filled(16, u"в"_qs), last}));
    // Row 3 is named by the cell it lacks, but a wholly empty row gets one short reason instead of
    // one for A and another for B. The row without its ЕЦП name is not mentioned.
    EXPECT_EQ(
        run.log.lines(),
        QStringList{
            u"Найдены ошибки:  Ошибка добавления строки 3: пустая ячейка B3 (идентификатор ЛМСЗ)"
            u" Ошибка добавления строки 5: пустая строка Ошибка добавления строки 7: пустая строка"_qs});
    EXPECT_EQ(run.log.errorCount(), 1);
}

TEST(MeasureSheet, ListsNameKeyAndEcpNameOfEveryRow) {
    TestRun run;
    QStringList measure = filled(16, u"м"_qs);
    measure[sprMera_ECP_Name].clear();
    refs::takeMeasures({filled(16, u"заголовок"_qs), measure, filled(16, u"н"_qs)}, run.references.measures,
                       run.log);
    // Only three of the 16 columns are printed. An empty ЕЦП name leaves its label with nothing
    // after it, so the line keeps its trailing space.
    EXPECT_EQ(run.log.lines(),
              (QStringList{u"Всего в справочнике 2 мер"_qs,
                           u"1) м0 | ЕГИССО_ИдентификаторЛМСЗ: м1 | Краткое название меры в ЕЦП: "_qs,
                           u"2) н0 | ЕГИССО_ИдентификаторЛМСЗ: н1 | Краткое название меры в ЕЦП: н2"_qs}));
}

// Rows of one name are two organisations (or measures), which the exports keep apart: a warning
// for each such name gives the codes that tell its rows apart.
TEST(ReferenceSheets, WarnOnceForEachNameThatRowsShare) {
    TestRun run;
    // The two rows named КЦСО are not neighbours, so the search for shared names has to look
    // beyond the previous row. УСЗН occurs once and gets no warning.
    refs::takeOrganisations({filled(8, u"заголовок"_qs),
                             {u"КЦСО"_qs, u"6001"_qs, u"2960001"_qs},
                             {u"УСЗН"_qs, u"6003"_qs, u"2960003"_qs},
                             {u"КЦСО"_qs, u"6002"_qs, u"2960002"_qs}},
                            run.references.organisations, run.log);
    QList<QStringList> measures = {filled(16, u"заголовок"_qs)};
    // Three rows with one name must give one warning that lists three pairs of codes, not one
    // warning for each repeat. The second code is the first with a 5 in front, 101 and 5101, so
    // swapped columns would be noticed.
    for (const QString& id : {u"101"_qs, u"102"_qs, u"103"_qs}) {
        QStringList measure(sprMeraColCount);
        measure[sprMera_Name] = u"ЕДВ"_qs;
        measure[sprMera_Egisso_LMSZ_Id] = id;
        measure[sprMera_ECP_KodLMSZ] = u"5"_qs + id;
        measures.append(measure);
    }
    refs::takeMeasures(measures, run.references.measures, run.log);

    EXPECT_EQ(
        run.log.warningsSince(0),
        (QStringList{u"Одно название «КЦСО» у нескольких организаций справочника (ЕГИССО: 6001, ЕЦП_РУВ: "
                     u"2960001; ЕГИССО: 6002, ЕЦП_РУВ: 2960002): их записи выгружаются раздельно, в сводке и "
                     u"в выгрузке региональных мер к названию добавлен код"_qs,
                     u"Одно название «ЕДВ» у нескольких мер справочника (ЕГИССО_ИдентификаторЛМСЗ: 101, "
                     u"ЕЦП_КодЛМСЗ: 5101; ЕГИССО_ИдентификаторЛМСЗ: 102, ЕЦП_КодЛМСЗ: 5102; "
                     u"ЕГИССО_ИдентификаторЛМСЗ: 103, ЕЦП_КодЛМСЗ: 5103): их записи выгружаются раздельно, в "
                     u"сводке и в выгрузке региональных мер к названию добавлен код"_qs}));
    // Sharing a name costs no row its place, and the warnings do not raise the error count.
    EXPECT_EQ(run.references.organisations.rowCount(), 3);
    EXPECT_EQ(run.references.measures.rowCount(), 3);
    EXPECT_EQ(run.log.errorCount(), 0);
}

TEST(ReferenceSheets, WithoutDataRowsLogAnEmptyErrorText) {
    for (const bool organisations : {true, false}) {
        // No rows at all and a header alone must end the same way. The run is created inside the
        // loop so that each of the four combinations starts with an empty log.
        for (const QList<QStringList>& sheet :
             {QList<QStringList>{}, QList<QStringList>{filled(16, u"з"_qs)}}) {
            TestRun run;
            if (organisations)
                refs::takeOrganisations(sheet, run.references.organisations, run.log);
            else
                refs::takeMeasures(sheet, run.references.measures, run.log);
            // With no row to blame, only the fixed beginning of the message is left, trailing
            // space included. It still counts as one error.
            EXPECT_EQ(run.log.lines(), QStringList{u"Найдены ошибки: "_qs});
            EXPECT_EQ(run.log.errorCount(), 1);
        }
    }
}

// Organisations come with 3 columns instead of 8 and measures with 2 instead of 16. The rows must
// be filled up to the table's width, since reading a later column by its index would otherwise run
// past the end of the row.
TEST(ReferenceSheets, NarrowerThanTheTableReadMissingColumnsAsEmpty) {
    TestRun run;
    refs::takeOrganisations({{u"Название"_qs, u"Код"_qs, u"РУВ"_qs}, {u"КЦСО"_qs, u"4523"_qs, u"РУВ"_qs}},
                            run.references.organisations, run.log);
    refs::takeMeasures({{u"Название"_qs, u"Ид"_qs}, {u"ЕДВ"_qs, u"1a7e"_qs}}, run.references.measures,
                       run.log);
    QStringList organisation(8);
    organisation[0] = u"КЦСО"_qs;
    organisation[1] = u"4523"_qs;
    organisation[2] = u"РУВ"_qs;
    QStringList measure(16);
    measure[0] = u"ЕДВ"_qs;
    measure[1] = u"1a7e"_qs;
    EXPECT_EQ(tableRows(run.references.organisations), QList<QStringList>{organisation});
    EXPECT_EQ(tableRows(run.references.measures), QList<QStringList>{measure});
    EXPECT_EQ(run.log.errorCount(), 0);
}

// Keys that no record can carry are refused by cell; every text a record can carry stays a key.
TEST(ReferenceSheets, RefuseKeysThatCanMatchNoRecord) {
    const QString sheet = u"Спр_ОрганизацииЕгиссоЕЦП"_qs;
    QList<QStringList> rows = {filled(8, u"заголовок"_qs)};
    // The first ten keys are kept and the last six refused. Several sit just beside a refused
    // form: 1E has no digits after the E, E+5 none before it, nano only begins like nan, and 1,5
    // has no exponent. Spaces at either end do not disqualify a key.
    const QStringList keys = {u"0001"_qs, u" 4523"_qs,         u"в1"_qs,      u"1E"_qs,
                              u"E+5"_qs,  u"4523 "_qs,         u"1,5"_qs,     u"-7"_qs,
                              u"nano"_qs, u"1a7e2c10-0b1d"_qs, u"\0"_qs,      u"45\t23"_qs,
                              u"nan"_qs,  u"1E+308"_qs,        u"-1,5e-7"_qs, u"INF"_qs};
    for (const QString& key : keys) {
        QStringList row = filled(8, u"о"_qs);
        // Gives each row its own name, о01, о02 and so on. With one common name the kept rows
        // would count as organisations sharing a name, which is a warning of its own.
        row[sprOrg_Name] += QString::number(rows.size());
        row[sprOrg_Egisso_CodeONMSZ] = key;
        rows.append(row);
    }
    TestRun run;
    refs::takeOrganisations(rows, run.references.organisations, run.log);

    QStringList kept;
    for (int i = 0; i < run.references.organisations.rowCount(); ++i)
        kept.append(run.references.organisations.cell(i, sprOrg_Egisso_CodeONMSZ));
    // The keys come back exactly as given, with outer spaces and leading zeros, because they were
    // not trimmed or turned into numbers.
    EXPECT_EQ(kept, keys.mid(0, 10));
    // The key at index i stands in sheet row i + 2, after the header and counting from 1, so
    // indexes 10 to 15 are cells B12 to B17. A control character is given by its code point, as it
    // could not be seen in quotes; other keys are quoted as written. Both a comma and a point pass
    // as the decimal mark.
    EXPECT_EQ(
        run.log.lines(),
        QStringList{u"Найдены ошибки: "_qs + u" Ошибка в ячейке B12 листа "_qs + sheet +
                    u": код ОНМСЗ содержит управляющий символ U+0000"_qs + u" Ошибка в ячейке B13 листа "_qs +
                    sheet + u": код ОНМСЗ содержит управляющий символ U+0009"_qs +
                    u" Ошибка в ячейке B14 листа "_qs + sheet + u": код ОНМСЗ «nan» — не число и не код"_qs +
                    u" Ошибка в ячейке B15 листа "_qs + sheet +
                    u": код ОНМСЗ «1E+308» — число в экспоненциальной записи, цифры кода потеряны"_qs +
                    u" Ошибка в ячейке B16 листа "_qs + sheet +
                    u": код ОНМСЗ «-1,5e-7» — число в экспоненциальной записи, цифры кода потеряны"_qs +
                    u" Ошибка в ячейке B17 листа "_qs + sheet + u": код ОНМСЗ «INF» — не число и не код"_qs});
}

// As read from a workbook: an escaped NUL and a number too large for its digits.
TEST(ReferenceWorkbooks, KeyCellsAreCheckedAsTheReaderGivesThem) {
    TestRun run;
    // Rows and cells carry no references of their own, so their place follows from their order:
    // the bad codes are B2 and B3. In workbook text _x0000_ is the escape for U+0000, which the
    // reader must decode before the key check can see it.
    const QByteArray rows =
        "<row><c t=\"inlineStr\"><is><t>Заголовок</t></is></c></row>"
        "<row><c t=\"inlineStr\"><is><t>КЦСО</t></is></c><c t=\"inlineStr\"><is><t>_x0000_</t>"
        "</is></c><c><v>1</v></c></row>"
        "<row><c t=\"inlineStr\"><is><t>УСЗН</t></is></c><c><v>1E+308</v></c><c><v>2</v></c></row>"
        "<row><c t=\"inlineStr\"><is><t>ОСЗН</t></is></c><c><v>4523</v></c><c><v>3</v></c></row>";
    // The shared strings are left empty because the texts are written inline in the cells. No
    // measures workbook is written, which explains the second error line expected below.
    ASSERT_TRUE(sheet_workbook::write(run.path(organisationsFile), sheet_workbook::worksheet(rows), {},
                                      u"Спр_ОрганизацииЕгиссоЕЦП"_qs));
    loadBoth(run);
    ASSERT_EQ(run.references.organisations.rowCount(), 1);
    EXPECT_EQ(run.references.organisations.cell(0, sprOrg_Egisso_CodeONMSZ), u"4523"_qs);
    EXPECT_EQ(run.log.lines(),
              (loadAllCaption() + organisationProgress(run) +
               QStringList{
                   u"Найдены ошибки:  Ошибка в ячейке B2 листа Спр_ОрганизацииЕгиссоЕЦП: код ОНМСЗ содержит"
                   u" управляющий символ U+0000 Ошибка в ячейке B3 листа Спр_ОрганизацииЕгиссоЕЦП: код ОНМСЗ"
                   u" «1E+308» — число в экспоненциальной записи, цифры кода потеряны"_qs,
                   u"Найдены ошибки: Справочник мер не найден, загрузка данных из справочника отменена"_qs}));
}

TEST(ReferenceWorkbooks, SamplesLoadAndFillBothLists) {
    TestRun run;
    run.copyExample(organisationsFile);
    run.copyExample(measuresFile);

    loadBoth(run);

    QStringList expected = loadAllCaption() + organisationProgress(run);
    expected +=
        {u"Все в справочнике 3 организаций"_qs,
         u"1) ГБУ АО «Архангельский КЦСО» | ЕГИССО: 4523 | ЕЦП_РУВ: 2900101 | ЕЦП_ИНН: 2901012340"
         u" | ЕЦП_КПП: 290101001 | ЕЦП_ОГРН: 1022900000001 | ЕЦП_ОКТМО: 11701000 | ЕЦП_РЕГИОН: 29"_qs,
         u"2) ГБУ АО «Северодвинский КЦСО» | ЕГИССО: 4524 | ЕЦП_РУВ: 2900102 | ЕЦП_ИНН: 2902023458"
         u" | ЕЦП_КПП: 290201001 | ЕЦП_ОГРН: 1022900512348 | ЕЦП_ОКТМО: 11730000 | ЕЦП_РЕГИОН: 29"_qs,
         u"3) ГБУ АО «Котласский КЦСО» | ЕГИССО: 4530 | ЕЦП_РУВ: 2900108 | ЕЦП_ИНН: 2904034568"
         u" | ЕЦП_КПП: 290401001 | ЕЦП_ОГРН: 1022901023452 | ЕЦП_ОКТМО: 11710000 | ЕЦП_РЕГИОН: 29"_qs};
    expected += measureProgress(run);
    expected += {u"Всего в справочнике 4 мер"_qs,
                 u"1) ЕДВ ветеранам труда | ЕГИССО_ИдентификаторЛМСЗ: 1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01"
                 u" | Краткое название меры в ЕЦП: Ежемесячная денежная выплата ветеранам труда"_qs,
                 u"2) Компенсация ЖКУ | ЕГИССО_ИдентификаторЛМСЗ: 5b2d9f40-77aa-4e0c-8d21-6c4b1e0f7a02"
                 u" | Краткое название меры в ЕЦП: Ежемесячная денежная компенсация расходов на оплату жилого"
                 u" помещения и коммунальных услуг"_qs,
                 u"3) Пособие на ребёнка | ЕГИССО_ИдентификаторЛМСЗ: 9c3e1a55-2d6b-47f1-b0c8-3e5a7d9f1b03"
                 u" | Краткое название меры в ЕЦП: Ежемесячное пособие на ребёнка"_qs,
                 u"4) Социальный проезд | ЕГИССО_ИдентификаторЛМСЗ: d4f6b2a7-8e3c-4a19-9f52-7b1c0e6a2d04"
                 u" | Краткое название меры в ЕЦП: Единовременная компенсация стоимости проезда"_qs};
    EXPECT_EQ(run.log.lines(), expected);
    EXPECT_EQ(run.log.errorCount(), 0);

    // The list starts with the entry that stands for no filter, followed by the names in table
    // order, not sorted.
    EXPECT_EQ(refs::filterItems(run.references.organisations, sprOrg_Name),
              (QStringList{u"Все"_qs, u"ГБУ АО «Архангельский КЦСО»"_qs, u"ГБУ АО «Северодвинский КЦСО»"_qs,
                           u"ГБУ АО «Котласский КЦСО»"_qs}));
    EXPECT_EQ(refs::filterItems(run.references.measures, sprMera_Name),
              (QStringList{u"Все"_qs, u"ЕДВ ветеранам труда"_qs, u"Компенсация ЖКУ"_qs,
                           u"Пособие на ребёнка"_qs, u"Социальный проезд"_qs}));
    // This column is not part of the log listing, so it is checked in the table itself.
    EXPECT_EQ(run.references.measures.cell(0, sprMera_ECP_Resh_SvedONaz_OsnovanieResh),
              u"Закон Архангельской области от 01.01.2000 № 1-1-ОЗ, ст. 5"_qs);
}

TEST(ReferenceWorkbooks, BothMissingLeaveOnlyAllInTheLists) {
    TestRun run;
    // Tables left from an earlier load are emptied.
    run.references.organisations.appendRow(filled(sprOrgColCount, u"прежняя"_qs));
    run.references.measures.appendRow(filled(sprMeraColCount, u"прежняя"_qs));

    loadBoth(run);

    // A missing file is noticed before any opening is announced: each error stands where the
    // progress lines of its workbook would have been.
    const QStringList notFound = {
        u"Найдены ошибки: Справочник организаций не найден, загрузка данных из справочника отменена"_qs,
        u"Найдены ошибки: Справочник мер не найден, загрузка данных из справочника отменена"_qs};
    EXPECT_EQ(run.log.lines(), loadAllCaption() + notFound);
    EXPECT_EQ(run.log.errorCount(), 2);
    EXPECT_EQ(refs::filterItems(run.references.organisations, sprOrg_Name), QStringList{u"Все"_qs});
    EXPECT_EQ(refs::filterItems(run.references.measures, sprMera_Name), QStringList{u"Все"_qs});
}

// A workbook that cannot be read is reported by name and leaves its table empty; the other
// reference still loads.
TEST(ReferenceWorkbooks, UnreadableWorkbookDoesNotStopTheOther) {
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "not a zip" : "no sheet of that name");
        TestRun run;
        if (damaged) {
            // Only the signature that zip files begin with, followed by plain text. A check of the
            // first bytes alone would let it pass, so the failure has to come from reading
            // further.
            run.write(organisationsFile, "PK\x03\x04 оборванная книга");
        } else {
            // The measures workbook under the organisations' name has no organisations sheet.
            ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/") + measuresFile,
                                    run.path(organisationsFile)));
        }
        run.copyExample(measuresFile);

        loadBoth(run);

        const QStringList& lines = run.log.lines();
        const QStringList start = loadAllCaption() + organisationProgress(run);
        // Guards the index below: without an error line, lines[start.size()] would be out of range
        // and stop the whole test program instead of failing this test.
        ASSERT_GT(lines.size(), start.size());
        EXPECT_EQ(lines.mid(0, start.size()), start);
        const QString error = lines[start.size()];
        // Only the beginning and the file name are compared, since the reason may be worded
        // differently in the two cases.
        EXPECT_TRUE(error.startsWith(u"Найдены ошибки: "_qs)) << error.toStdString();
        EXPECT_TRUE(error.contains(organisationsFile)) << error.toStdString();
        // Seven lines follow the error: the six progress lines of the measures and their count.
        // The four listed measures after them are left to the test of the samples.
        EXPECT_EQ(lines.mid(start.size() + 1, 7),
                  measureProgress(run) + QStringList{u"Всего в справочнике 4 мер"_qs});
        EXPECT_EQ(run.log.errorCount(), 1);
        EXPECT_EQ(run.references.organisations.rowCount(), 0);
        EXPECT_EQ(refs::filterItems(run.references.organisations, sprOrg_Name), QStringList{u"Все"_qs});
        // Five entries are the one for no filter and the four measures of the sample.
        EXPECT_EQ(refs::filterItems(run.references.measures, sprMera_Name).size(), 5);
    }
}

// Running out of memory in one reference is one error line for it; the other still loads. The
// command line runs with its address space limited, which sanitizer builds cannot do.
TEST(ReferenceWorkbooks, RunningOutOfMemoryInOneDoesNotStopTheOther) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves far more address space for its own bookkeeping than the limit set
    // below, so the program could not even start under it.
    GTEST_SKIP() << "the address space of a sanitizer build cannot be limited";
#endif
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (prlimit.isEmpty())
        GTEST_SKIP() << "prlimit is not installed";
    TestRun run;
    // Shared strings within the part limit whose parsed tree alone needs over 100 MB.
    const QByteArray strings = "<sst>" + QByteArray("<si/>").repeated(xlsx::maxPartSize / 5 - 10) + "</sst>";
    ASSERT_TRUE(sheet_workbook::write(run.path(organisationsFile), sheet_workbook::worksheet({}), strings,
                                      u"Спр_ОрганизацииЕгиссоЕЦП"_qs));
    run.copyExample(measuresFile);

    QProcess cli;
    // 125829120 bytes are 120 MiB. prlimit sets the limit for the program it starts, so the test
    // process keeps its own memory. The limit must stay high enough for the program to start and
    // read the measures, yet too low for the parsed strings.
    cli.start(prlimit, {u"--as=125829120"_qs, QStringLiteral(TARVOLIN_CLI), u"--home"_qs, run.home.path(),
                        u"clear"_qs});
    // Waits up to 30 seconds. A program that hangs fails here, before its output is looked at.
    ASSERT_TRUE(cli.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n');
    // Looks for complete lines anywhere in the output, so whatever else the command prints does
    // not matter. The path is expected with the separators of the platform, and the error output
    // is shown if the line is absent.
    EXPECT_TRUE(lines.contains(u"Найдены ошибки: Недостаточно памяти для чтения книги «"_qs +
                               QDir::toNativeSeparators(run.path(organisationsFile)) + u"»"_qs))
        << cli.readAllStandardError().toStdString();
    // The measures are read after the failure and in the same process, so this also shows that
    // enough memory was released to go on.
    EXPECT_TRUE(lines.contains(u"Всего в справочнике 4 мер"_qs));
}

} // namespace
