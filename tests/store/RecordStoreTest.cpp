// The record tables, the renumbering, the selection and the grid model.

#include "app/TF_function.h"
#include "store/RecordTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList record(const QString& snils, const QString& organisation, const QString& measure) {
    QStringList cells(storageDataColCount);
    cells[Col_Poluchatel_SNILS] = snils;
    cells[Col_ONMSZ_sprOrg_name] = organisation;
    cells[Col_Mera_sprMera_Name] = measure;
    return cells;
}

TEST(TextRow, KeepsEveryCellOfAnyLength) {
    const QString longCell(70000, u'ж'); // past what two-byte offsets can address
    TextRow row = TextRow::fromStrings({u"первая"_qs, QString(), longCell, u";\"x\""_qs});
    ASSERT_EQ(row.width(), 4);
    EXPECT_EQ(row.text(0), u"первая"_qs);
    EXPECT_TRUE(row.isEmpty(1));
    EXPECT_EQ(row.text(2), longCell);
    EXPECT_EQ(row.text(3), u";\"x\""_qs);

    row.setText(0, u"иная"_qs); // shorter: rebuilt
    row.setText(3, u"abcd"_qs); // same length: in place
    EXPECT_EQ(row.text(0), u"иная"_qs);
    EXPECT_EQ(row.text(2), longCell);
    EXPECT_EQ(row.text(3), u"abcd"_qs);
    EXPECT_EQ(TextRow(42).width(), 42);
}

TEST(RecordTable, RowsAreFullWidthAndCopiesStayIndependent) {
    RecordTable table;
    RecordRow& fresh = table.appendRow();
    for (int column = 0; column < storageDataColCount; ++column)
        EXPECT_TRUE(fresh.isEmpty(column));

    table.appendRow(record(u"123"_qs, QString(), QString()));
    RecordTable copies;
    copies.appendRow(table.row(1));
    table.setCell(1, Col_Poluchatel_SNILS, u"999"_qs); // same length, written in place
    EXPECT_EQ(copies.cell(0, Col_Poluchatel_SNILS), u"123"_qs);
    EXPECT_EQ(table.cell(1, Col_Poluchatel_SNILS), u"999"_qs);
}

TEST(RecordTable, LinkedReferenceRowsSupplyTheReferenceColumns) {
    ReferenceTable organisations(sprOrgColCount);
    organisations.appendRow({u"КЦСО"_qs, u"4523"_qs, u"РУВ1"_qs, QString(), u"290101001"_qs,
                             u"1022900000000"_qs, u"11701000"_qs, u"29"_qs});
    ReferenceTable measures(sprMeraColCount);
    QStringList measure(sprMeraColCount);
    for (int cell = 0; cell < sprMeraColCount; ++cell)
        measure[cell] = u"m"_qs + QString::number(cell);
    measures.appendRow(measure);

    RecordRow row(TextRow::fromStrings(record(u"1"_qs, u"старое"_qs, QString())));
    row.linkOrganisation(organisations.row(0));
    row.linkMeasure(measures.row(0));
    EXPECT_EQ(row.text(Col_ONMSZ_sprOrg_name), u"КЦСО"_qs);
    EXPECT_EQ(row.text(Col_ONMSZ_sprOrg_ECP_CodeRUV), u"РУВ1"_qs);
    EXPECT_TRUE(row.isEmpty(Col_ONMSZ_sprOrg_ECP_INN)); // an empty reference cell blanks the column
    EXPECT_EQ(row.text(Col_ONMSZ_sprOrg_ECP_REGION), u"29"_qs);
    EXPECT_EQ(row.text(Col_Mera_sprMera_Name), u"m0"_qs);
    EXPECT_EQ(row.text(Col_Mera_sprMera_ECP_Name), u"m2"_qs);
    EXPECT_EQ(row.text(Col_Mera_sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory), u"m15"_qs);
    EXPECT_EQ(row.text(Col_Mera_EGISSO_IdentifikatorLMSZ), QString()); // keys are the record's own
    EXPECT_EQ(row.text(Col_Poluchatel_SNILS), u"1"_qs);
}

class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        f.data.storageData.appendRow(record(u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs));
        f.data.storageData.appendRow(record(u"222"_qs, u"Орг А"_qs, u"Мера 2"_qs));
        f.data.storageData.appendRow(record(u"111"_qs, u"Орг Б"_qs, u"Мера 1"_qs));
    }
    QStringList snilsOfSelection() const {
        QStringList result;
        for (int i = 0; i < f.data.selectData.rowCount(); ++i)
            result.append(f.data.selectData.cell(i, Col_Poluchatel_SNILS));
        return result;
    }
    TF_function f;
};

TEST_F(Selection, FiltersAreExactAndEmptyOrAllMeansNoFilter) {
    struct Case {
        QString organisation, measure, snils;
        QStringList expected;
    };
    const Case cases[] = {
        {u"Все"_qs, u"Все"_qs, QString(), {u"111"_qs, u"222"_qs, u"111"_qs}},
        {QString(), QString(), QString(), {u"111"_qs, u"222"_qs, u"111"_qs}},
        {u"Орг А"_qs, u"Все"_qs, QString(), {u"111"_qs, u"222"_qs}},
        {u"Все"_qs, u"Мера 1"_qs, u"111"_qs, {u"111"_qs, u"111"_qs}},
        {u"орг а"_qs, u"Все"_qs, QString(), {}},
        {u"ВСЕ"_qs, u"Все"_qs, QString(), {}},
        {u"Все"_qs, u"Все"_qs, u" 111"_qs, {}},
    };
    for (const Case& c : cases) {
        f.clearSelectData();
        f.controls.CB_filter_ONMSZ = c.organisation;
        f.controls.CB_filter_Mera = c.measure;
        f.controls.E_filter_SNILS = c.snils;
        f.selectDataFromStorageToSelect();
        EXPECT_EQ(snilsOfSelection(), c.expected)
            << c.organisation.toStdString() << "|" << c.snils.toStdString();
        EXPECT_EQ(f.logLines.last(),
                  u"Выборка завершена, добавлено записей: "_qs + QString::number(c.expected.size()));
    }
}

TEST_F(Selection, LogsTheFiltersAndAddsAgainOnEveryPress) {
    QSignalSpy rendered(&f, &TF_function::selectDataRendered);
    QSignalSpy logTab(&f, &TF_function::logTabRequested);
    f.controls.CB_filter_Mera = u"Мера 2"_qs;
    f.selectDataFromStorageToSelect();
    f.selectDataFromStorageToSelect();
    EXPECT_EQ(f.data.selectData.rowCount(), 2);
    EXPECT_EQ(rendered.count(), 2);
    EXPECT_EQ(logTab.count(), 2);
    const QStringList expected = {QString(),
                                  QString(114, u'-'),
                                  u"Добавление данных в выборку"_qs,
                                  QString(114, u'-'),
                                  u"Формирую выборку на основе данных: ОНМСЗ:  Мера: Мера 2 СНИЛС: "_qs,
                                  u"Выборка завершена, добавлено записей: 1"_qs};
    EXPECT_EQ(f.logLines.mid(0, 6), expected);

    f.clearSelectData();
    f.clearSelectData(); // emptying an empty selection still renders and logs
    EXPECT_EQ(f.data.selectData.rowCount(), 0);
    EXPECT_EQ(rendered.count(), 4);
    EXPECT_EQ(f.logLines.last(), u"Выборка записей очищена"_qs);
}

TEST_F(Selection, RenumberingNumbersEveryRowAndEmptiesTheSelection) {
    f.selectDataFromStorageToSelect();
    f.data.storageData.appendRow(record(u"333"_qs, QString(), QString()));
    f.refreshStorageDataLineNumber();
    for (int i = 0; i < f.data.storageData.rowCount(); ++i)
        EXPECT_EQ(f.data.storageData.cell(i, Col_NomerZapisi), QString::number(i + 1));
    EXPECT_EQ(f.data.selectData.rowCount(), 0);
    EXPECT_EQ(f.logLines.mid(f.logLines.size() - 2),
              (QStringList{u"Записи перенумерованы"_qs, u"Выборка записей очищена"_qs}));
}

TEST(RecordTableModel, ShowsTheTableAsOfTheLastRender) {
    RecordTable table;
    RecordTableModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.countText(), u"Всего записей: 0"_qs);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"НомерЗаписи"_qs);

    for (int i = 0; i < 3; ++i)
        table.appendRow(record(QString::number(i), QString(), QString()));
    model.render();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 42);
    EXPECT_EQ(model.data(model.index(2, Col_Poluchatel_SNILS)).toString(), u"2"_qs);
    EXPECT_EQ(model.countText(), u"Всего записей: 3"_qs);

    table.clear();
    EXPECT_EQ(model.data(model.index(2, Col_Poluchatel_SNILS)).toString(),
              QString()); // gone before the render
    model.render();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(RecordTableModel, ColumnWidthsFollowTheCaptionsOnly) {
    EXPECT_EQ(RecordTableModel::columnWidth(Col_NomerZapisi), 110);
    EXPECT_EQ(RecordTableModel::columnWidth(Col_Mera_Summa), 100);
    EXPECT_EQ(RecordTableModel::columnWidth(
                  Col_Mera_sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya),
              570);
    EXPECT_EQ(RecordTableModel::columnWidth(Col_Mera_sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory), 490);
}

} // namespace
