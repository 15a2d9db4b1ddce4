// Completing the stored records from the references: lookups, counters, and the
// "enrich" step of the command line on the sample workbooks.

#include "refs/Enrichment.h"
#include "cli/CliTestSupport.h"
#include "refs/ReferenceLoading.h"
#include "refs/RefsTestSupport.h"
#include "support/TestRun.h"

namespace {

// The line of dashes that frames the caption in the log.
const QString rule(114, u'-');

// A stored record with every cell empty except the recipient's SNILS and the two keys that
// enrichment looks up: the organisation code and the measure id. An empty argument makes a record
// without that key.
QStringList record(const QString& organisationCode, const QString& measureId) {
    QStringList cells(storageDataColCount);
    cells[Col_Poluchatel_SNILS] = u"11223344595"_qs;
    cells[Col_ONMSZ_EGISSO_KodONMSZ] = organisationCode;
    cells[Col_Mera_EGISSO_IdentifikatorLMSZ] = measureId;
    return cells;
}

// A reference row whose key (cell 1) is `key`.
QStringList referenceRow(int width, const QString& prefix, const QString& key) {
    // filled() gives each cell the prefix and its column number, so a checked value tells which
    // row and which cell it came from: орг0 is cell 0 of the row filled with орг.
    QStringList cells = filled(width, prefix);
    cells[1] = key;
    return cells;
}

// Copies the table cell by cell, so the result stays as it was when the table is enriched again.
QList<QStringList> allCells(const store::RecordTable& table) {
    QList<QStringList> rows;
    for (int i = 0; i < table.rowCount(); ++i) {
        QStringList cells;
        for (int column = 0; column < storageDataColCount; ++column)
            cells.append(table.cell(i, column));
        rows.append(cells);
    }
    return rows;
}

// Starts with an empty line, so the title stands at index 2. The command line test steps back by
// that much.
const QStringList caption = {QString(), rule, u"Дополнение данных таблиц данными из справочников"_qs, rule};
const QString organisationPass = u"Дополнение записей данными из справочника организаций"_qs;
const QString measurePass = u"Дополнение записей данными из справочника мер"_qs;
const QString organisationStop =
    u"Таблица всех данных или справочник организаций не содержат данных для дополнения, дополнение отменено"_qs;
const QString measureStop =
    u"Таблица всех данных или справочник мер не содержат данных для дополнения, дополнение отменено"_qs;

// The three counters of one pass in the order they are logged. Each record falls under exactly
// one, so they add up to the number of records: 2 + 1 + 1 for the four of the fixture.
QStringList counters(int updated, int withoutKey, int notFound) {
    return {u"Строк обновлено: "_qs + QString::number(updated),
            u"Недостаточно данных для обновления: "_qs + QString::number(withoutKey),
            u"Не найдено в справочнике: "_qs + QString::number(notFound)};
}

// The organisation pass comes before the measure pass. Each list is either the three counters or
// the single stop message.
QStringList enrichmentLines(const QStringList& organisationLines, const QStringList& measureLines) {
    return caption + QStringList{organisationPass} + organisationLines + QStringList{measurePass} +
           measureLines;
}

// The four records bring each pass to each of its counters. By organisation: 4523 found, " 4523"
// not found, none given, 4524 found. By measure: id-1 found, none given, id-2 found, id-3 not
// found.
class Enrichment : public ::testing::Test {
protected:
    void SetUp() override {
        store::References& references = run.references;
        references.organisations.appendRow(referenceRow(sprOrgColCount, u"орг"_qs, u"4523"_qs));
        // The same key again lower down with other text, so a lookup that let the last row win
        // would show дубль in the record.
        references.organisations.appendRow(referenceRow(sprOrgColCount, u"дубль"_qs, u"4523"_qs));
        QStringList withoutInn = referenceRow(sprOrgColCount, u"без ИНН"_qs, u"4524"_qs);
        // A row that is found but has a gap. Together with the old INN of the last record it shows
        // whether an empty cell overwrites.
        withoutInn[sprOrg_ECP_INN].clear();
        references.organisations.appendRow(withoutInn);
        references.measures.appendRow(referenceRow(sprMeraColCount, u"мера"_qs, u"id-1"_qs));
        references.measures.appendRow(referenceRow(sprMeraColCount, u"дубль"_qs, u"id-1"_qs));
        references.measures.appendRow(referenceRow(sprMeraColCount, u"вторая"_qs, u"id-2"_qs));

        run.storage.appendRow(record(u"4523"_qs, u"id-1"_qs));
        QStringList earlier = record(u" 4523"_qs, QString()); // a leading blank is part of the key
        // Fills the organisation columns as an earlier enrichment would, to show that a failed
        // lookup leaves them alone. The loop relies on these columns lying next to each other.
        for (int column = Col_ONMSZ_sprOrg_name; column <= Col_ONMSZ_sprOrg_ECP_REGION; ++column)
            earlier[column] = u"прежнее"_qs;
        run.storage.appendRow(earlier);
        run.storage.appendRow(record(QString(), u"id-2"_qs));
        // id-3 is in no reference row, so this record is completed by organisation only.
        QStringList oldInn = record(u"4524"_qs, u"id-3"_qs);
        oldInn[Col_ONMSZ_sprOrg_ECP_INN] = u"2901000000"_qs;
        run.storage.appendRow(oldInn);
    }
    void enrich() { refs::enrich(run.storage, run.references, run.log); }

    TestRun run;
};

TEST_F(Enrichment, LinksEachRecordToTheUppermostRowWithItsKey) {
    enrich();

    EXPECT_EQ(run.log.lines(), enrichmentLines(counters(2, 1, 1), counters(2, 1, 1)));
    // Records without a key or without a match are counted, not logged as errors.
    EXPECT_EQ(run.log.errorCount(), 0);

    const store::RecordTable& storage = run.storage;
    EXPECT_EQ(storage.cell(0, Col_ONMSZ_sprOrg_name), u"орг0"_qs);
    // Reference cells map to record columns by a constant shift, so both sets of columns must keep
    // the same order. The name is checked apart because the key in cell 1 lies between it and this
    // run.
    for (int cell = sprOrg_ECP_CodeRUV; cell <= sprOrg_ECP_REGION; ++cell)
        EXPECT_EQ(storage.cell(0, cell + Col_ONMSZ_sprOrg_ECP_CodeRUV - sprOrg_ECP_CodeRUV),
                  u"орг"_qs + QString::number(cell));
    EXPECT_EQ(storage.cell(0, Col_Mera_sprMera_Name), u"мера0"_qs);
    for (int cell = sprMera_ECP_Name; cell <= sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory; ++cell)
        EXPECT_EQ(storage.cell(0, cell + Col_Mera_sprMera_ECP_Name - sprMera_ECP_Name),
                  u"мера"_qs + QString::number(cell));
    // The key itself is not overwritten by enrichment.
    EXPECT_EQ(storage.cell(0, Col_ONMSZ_EGISSO_KodONMSZ), u"4523"_qs);

    // Not found: the record keeps what it had.
    EXPECT_EQ(storage.cell(1, Col_ONMSZ_sprOrg_name), u"прежнее"_qs);
    EXPECT_EQ(storage.cell(1, Col_ONMSZ_sprOrg_ECP_REGION), u"прежнее"_qs);
    // The passes are independent: this record has no organisation code and still gets its measure.
    EXPECT_EQ(storage.cell(2, Col_Mera_sprMera_Name), u"вторая0"_qs);
    EXPECT_TRUE(storage.cell(2, Col_ONMSZ_sprOrg_name).isEmpty());
    // An empty reference cell blanks the record's column.
    EXPECT_EQ(storage.cell(3, Col_ONMSZ_sprOrg_name), u"без ИНН0"_qs);
    // The record held 2901000000 before. Keeping it would mix an old INN with the other data of
    // the row found.
    EXPECT_TRUE(storage.cell(3, Col_ONMSZ_sprOrg_ECP_INN).isEmpty());
    EXPECT_TRUE(storage.cell(3, Col_Mera_sprMera_Name).isEmpty());
}

TEST_F(Enrichment, RunTwiceGivesTheSameTableAndCounters) {
    enrich();
    const QList<QStringList> once = allCells(run.storage);
    const QStringList firstLines = run.log.lines();

    enrich();

    EXPECT_EQ(allCells(run.storage), once);
    // The counters repeat as well: a record counts as updated when its key is found, even if no
    // cell changes.
    EXPECT_EQ(run.log.lines(), firstLines + firstLines);
}

TEST_F(Enrichment, EmptyReferenceStopsOnlyItsOwnPass) {
    // Cleared after SetUp has filled it, so only the organisation pass lacks data and the measure
    // pass counts as usual.
    run.references.organisations.clear();
    enrich();
    EXPECT_EQ(run.log.lines(), enrichmentLines({organisationStop}, counters(2, 1, 1)));
    EXPECT_EQ(run.log.errorCount(), 1);
}

TEST(EnrichmentOfNothing, LogsBothStopMessages) {
    // Here the references have rows and the table of records is empty, the other cause of the same
    // stop message.
    TestRun run;
    run.references.organisations.appendRow(referenceRow(sprOrgColCount, u"орг"_qs, u"4523"_qs));
    run.references.measures.appendRow(referenceRow(sprMeraColCount, u"мера"_qs, u"id-1"_qs));

    refs::enrich(run.storage, run.references, run.log);

    EXPECT_EQ(run.log.lines(), enrichmentLines({organisationStop}, {measureStop}));
    // Each pass that stops logs an error of its own.
    EXPECT_EQ(run.log.errorCount(), 2);
}

TEST(EnrichmentFromSamples, CompletesRecordsOfTheSampleCodes) {
    TestRun run;
    run.copyExample(organisationsFile);
    run.copyExample(measuresFile);
    // Loading writes to a separate log, so run.log holds nothing but the lines of the enrichment
    // compared below.
    base::Log loading;
    refs::loadReferences(run.path(organisationsFile), run.path(measuresFile), run.references, loading);
    store::RecordTable& storage = run.storage;
    storage.appendRow(record(u"4523"_qs, u"1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01"_qs));
    storage.appendRow(record(u"4530"_qs, u"d4f6b2a7-8e3c-4a19-9f52-7b1c0e6a2d04"_qs));
    storage.appendRow(record(u"4524"_qs, u"9c3e1a55-2d6b-47f1-b0c8-3e5a7d9f1b03"_qs));

    refs::enrich(storage, run.references, run.log);

    EXPECT_EQ(run.log.lines(), enrichmentLines(counters(3, 0, 0), counters(3, 0, 0)));
    const QStringList first = allCells(storage)[0];
    // The seven organisation columns, from the name to the region, read as one stretch; a column
    // inserted among them would shift the values.
    EXPECT_EQ(first.mid(Col_ONMSZ_sprOrg_name, 7),
              (QStringList{u"ГБУ АО «Архангельский КЦСО»"_qs, u"2900101"_qs, u"2901012340"_qs,
                           u"290101001"_qs, u"1022900000001"_qs, u"11701000"_qs, u"29"_qs}));
    EXPECT_EQ(first.mid(Col_Mera_sprMera_Name, 15),
              (QStringList{u"ЕДВ ветеранам труда"_qs, u"Ежемесячная денежная выплата ветеранам труда"_qs,
                           u"0102"_qs, u"0102.000001"_qs, u"Решение о назначении"_qs, u"Назначение"_qs,
                           u"Закон Архангельской области от 01.01.2000 № 1-1-ОЗ, ст. 5"_qs, u"Денежная"_qs,
                           u"Ежемесячно"_qs, u"Бюджет субъекта Российской Федерации"_qs, u"Месяц"_qs,
                           u"6f1d3c2a-4b5e-4a7d-8c9f-0a1b2c3d4e01"_qs,
                           u"7a2e4d3b-5c6f-4b8e-9d0a-1b2c3d4e5f01"_qs, u"Ветераны труда"_qs, u"ВТ-01"_qs}));
    EXPECT_EQ(storage.cell(1, Col_ONMSZ_sprOrg_name), u"ГБУ АО «Котласский КЦСО»"_qs);
    EXPECT_EQ(storage.cell(1, Col_Mera_sprMera_Name), u"Социальный проезд"_qs);
    EXPECT_EQ(storage.cell(2, Col_ONMSZ_sprOrg_ECP_OGRN), u"1022900512348"_qs);
    EXPECT_EQ(storage.cell(2, Col_Mera_sprMera_Name), u"Пособие на ребёнка"_qs);
}

// The command line loads the references at start; "enrich" then works like the button.
TEST(EnrichStep, LoadsTheReferencesAtStartAndClearsTheSelection) {
    CliHome home;
    // Has to come before run(), because the references are read when the program starts.
    home.copySampleReferences();
    const CliResult cli = home.run({u"enrich"_qs});
    const QStringList lines = cli.lines();

    EXPECT_TRUE(lines.contains(u"Все в справочнике 3 организаций"_qs));
    EXPECT_TRUE(lines.contains(u"Всего в справочнике 4 мер"_qs));
    const qsizetype enrichment = lines.indexOf(u"Дополнение данных таблиц данными из справочников"_qs);
    // indexOf gives -1 when the title is missing, and the position computed from it below would be
    // meaningless.
    ASSERT_GE(enrichment, 0);
    // The references are loaded, but there are no stored records, so both passes stop with the
    // message that covers either cause.
    const QStringList expected = enrichmentLines({organisationStop}, {measureStop}) +
                                 QStringList{u"Выборка записей очищена"_qs, QString()};
    // Starts two lines before the title, at the empty line of the caption, and runs to the end, so
    // any further output would fail the comparison.
    EXPECT_EQ(lines.mid(enrichment - 2), expected);
    // Nothing to enrich is reported as an error of the step.
    EXPECT_EQ(cli.exitCode, 1);
}

} // namespace
