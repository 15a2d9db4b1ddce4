// The record tables, the renumbering, the selection and the grid model.

#include "store/Recipient.h"
#include "store/RecordIdentity.h"
#include "store/RecordTableModel.h"
#include "store/ReferenceRowOf.h"
#include "store/Selection.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThreadPool>

#include <thread>
#include <tuple>

#include <gtest/gtest.h>

namespace {

// Fills only the three cells a selection filters by. The record number stays empty until
// renumberRecords is called.
QStringList record(const QString& snils, const QString& organisation, const QString& measure) {
    QStringList cells(storageDataColCount);
    cells[Col_Poluchatel_SNILS] = snils;
    cells[Col_ONMSZ_sprOrg_name] = organisation;
    cells[Col_Mera_sprMera_Name] = measure;
    return cells;
}

TEST(TextRow, KeepsEveryCellOfAnyLength) {
    // In UTF-8 this cell takes 140000 bytes, while a two-byte offset ends at 65535, so the cell
    // after it starts at an offset that needs more room.
    const QString longCell(70000, u'ж'); // past what two-byte offsets can address
    store::TextRow row = store::TextRow::fromStrings({u"первая"_qs, QString(), longCell, u";\"x\""_qs});
    ASSERT_EQ(row.width(), 4);
    EXPECT_EQ(row.text(0), u"первая"_qs);
    EXPECT_TRUE(row.isEmpty(1));
    EXPECT_EQ(row.text(2), longCell);
    EXPECT_EQ(row.text(3), u";\"x\""_qs);

    // Six letters become four, so the cells behind this one have to move. The checks below read
    // the long cell and the last one to show that neither was damaged by the shift.
    row.setText(0, u"иная"_qs); // shorter: rebuilt
    row.setText(3, u"abcd"_qs); // same length: in place
    EXPECT_EQ(row.text(0), u"иная"_qs);
    EXPECT_EQ(row.text(2), longCell);
    EXPECT_EQ(row.text(3), u"abcd"_qs);
    // A row made from a width alone already has all its cells, so columns can be addressed before
    // anything is written.
    EXPECT_EQ(store::TextRow(42).width(), 42);

    // Copies share the block until one of them is written; the others keep their text.
    store::TextRow copy = row;
    // The new text has the length of the old one, which is the case written in place. The copy
    // must get a block of its own first, or the write would show through in `row`.
    copy.setText(3, u"wxyz"_qs);
    EXPECT_EQ(row.text(3), u"abcd"_qs);
    store::TextRow moved = std::move(copy);
    EXPECT_EQ(moved.text(3), u"wxyz"_qs);
    // Assigning over a row that already holds text replaces that text and shares the block of
    // `row` again.
    moved = row;
    EXPECT_EQ(moved.text(3), u"abcd"_qs);
    EXPECT_TRUE(store::TextRow().isNull());
}

TEST(RecordTable, RowsAreFullWidthAndCopiesStayIndependent) {
    store::RecordTable table;
    // appendRow without cells gives a row of full width, so a caller can fill or read any column
    // at once. The returned reference is used only until the next append.
    store::RecordRow& fresh = table.appendRow();
    for (int column = 0; column < storageDataColCount; ++column)
        EXPECT_TRUE(fresh.isEmpty(column));

    table.appendRow(record(u"123"_qs, QString(), QString()));
    store::RecordTable copies;
    // The row is copied into a second table and then changed in the first. Since the write keeps
    // the length and goes in place, this is where a shared block would betray itself.
    copies.appendRow(table.row(1));
    table.setCell(1, Col_Poluchatel_SNILS, u"999"_qs); // same length, written in place
    EXPECT_EQ(copies.cell(0, Col_Poluchatel_SNILS), u"123"_qs);
    EXPECT_EQ(table.cell(1, Col_Poluchatel_SNILS), u"999"_qs);
}

TEST(RecordTable, LinkedReferenceRowsSupplyTheReferenceColumns) {
    store::ReferenceTable organisations(sprOrgColCount);
    // The cells follow the reference table's column order. The fourth, the INN, is left empty on
    // purpose to see what an empty reference cell does to a linked record.
    organisations.appendRow({u"КЦСО"_qs, u"4523"_qs, u"РУВ1"_qs, QString(), u"290101001"_qs,
                             u"1022900000000"_qs, u"11701000"_qs, u"29"_qs});
    store::ReferenceTable measures(sprMeraColCount);
    // Each cell carries its own index, so a value read through the record tells which reference
    // cell it came from: m0 for the name, m2 for ECP_Name, m15 for the local category.
    QStringList measure(sprMeraColCount);
    for (int cell = 0; cell < sprMeraColCount; ++cell)
        measure[cell] = u"m"_qs + QString::number(cell);
    measures.appendRow(measure);

    // The record has an organisation name of its own, "старое". After linking, reading that column
    // must give the reference row's name instead.
    store::RecordRow row(store::TextRow::fromStrings(record(u"1"_qs, u"старое"_qs, QString())));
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

// A record's reference row is the row it is linked to, whatever name other rows share; a record
// that only carries a name takes the first row of it.
TEST(ReferenceRowOf, IsTheLinkedRowOrElseTheFirstOfTheName) {
    // Rows 0 to 39 have names of their own, rows 40 and 41 share the name КЦСО but differ in code.
    // That pair separates finding by link from finding by name.
    store::References references;
    for (int row = 0; row < 40; ++row) // enough rows to fill a table of slots beyond its first ones
        references.organisations.appendRow({u"Орг "_qs + QString::number(row), QString::number(6000 + row)});
    references.organisations.appendRow({u"КЦСО"_qs, u"6101"_qs});
    references.organisations.appendRow({u"КЦСО"_qs, u"6102"_qs});
    store::References others;
    others.organisations.appendRow({u"КЦСО"_qs, u"7101"_qs});
    const store::ReferenceRowOf rows = store::ReferenceRowOf::organisations(references);

    // The record's own cell always says "Орг 3", whichever row it is linked to. A lookup that went
    // by the record's own cell would answer 3 every time.
    const auto linkedTo = [](const store::TextRow& referenceRow) {
        store::RecordRow linked(store::TextRow::fromStrings(record(u"1"_qs, u"Орг 3"_qs, QString())));
        linked.linkOrganisation(referenceRow);
        return linked;
    };
    const auto named = [](const QString& name) {
        return store::RecordRow(store::TextRow::fromStrings(record(u"1"_qs, name, QString())));
    };
    // Row 41 is the telling one: its name is first found at row 40, yet a record linked to it must
    // be traced to 41.
    for (int row = 0; row < references.organisations.rowCount(); ++row)
        EXPECT_EQ(rows.rowOf(linkedTo(references.organisations.row(row))), row);
    EXPECT_EQ(rows.rowOf(named(u"КЦСО"_qs)), 40);
    EXPECT_EQ(rows.rowOf(named(u"Орг 7"_qs)), 7);
    // A name that no row has gives -1, and so does an empty name.
    EXPECT_EQ(rows.rowOf(named(u"Нет такой"_qs)), -1);
    EXPECT_EQ(rows.rowOf(named(QString())), -1);
    // A row of other references is known by its name only.
    EXPECT_EQ(rows.rowOf(linkedTo(others.organisations.row(0))), 40);

    // sharesName is true for both rows of the pair, not only for the later one. rowsSharingNames
    // returns groups of row indexes and leaves out names held by a single row.
    EXPECT_FALSE(rows.sharesName(39));
    EXPECT_TRUE(rows.sharesName(40));
    EXPECT_TRUE(rows.sharesName(41));
    EXPECT_EQ(rows.code(41), "6102");
    EXPECT_EQ(store::rowsSharingNames(references.organisations, sprOrg_Name),
              (std::vector<std::vector<int>>{{40, 41}}));
}

// Six numbered records and an empty selection, made anew for each test. SNILS 111 occurs under two
// organisations, records 4 and 5 have the same digits written in two ways, and record 6 has a
// SNILS without a digit.
class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        storage.appendRow(record(u"111"_qs, u"Орг А"_qs, u"Мера 1"_qs));
        storage.appendRow(record(u"222"_qs, u"Орг А"_qs, u"Мера 2"_qs));
        storage.appendRow(record(u"111"_qs, u"Орг Б"_qs, u"Мера 1"_qs));
        storage.appendRow(record(u"123-456-789 01"_qs, u"Орг Б"_qs, u"Мера 2"_qs));
        storage.appendRow(record(u"12345678901"_qs, u"Орг Б"_qs, u"Мера 2"_qs));
        storage.appendRow(record(u"б/н"_qs, u"Орг Б"_qs, u"Мера 2"_qs));
        // Numbering comes last, since it has to cover all the appended rows.
        store::renumberRecords(storage);
    }
    // Lists the selection in its own order, so a comparison checks the order of adding as well as
    // the content.
    QStringList snilsOfSelection() const {
        QStringList result;
        for (int i = 0; i < selection.rowCount(); ++i)
            result.append(selection.cell(i, Col_Poluchatel_SNILS));
        return result;
    }
    store::RecordTable storage;
    store::RecordTable selection;
};

// Names must match letter for letter, so "орг а" finds nothing, and "ВСЕ" is taken for a name
// nobody has, not for the word that lifts the filter. A SNILS is matched by all its digits:
// neither ten nor twelve of them find an eleven-digit one.
TEST_F(Selection, NamesAreExactSnilsIsByDigitsAndEmptyOrAllMeansNoFilter) {
    const QStringList everyone{u"111"_qs,         u"222"_qs, u"111"_qs, u"123-456-789 01"_qs,
                               u"12345678901"_qs, u"б/н"_qs};
    const QStringList bothForms{u"123-456-789 01"_qs, u"12345678901"_qs};
    struct Case {
        store::SelectionFilter filter;
        QStringList expected;
    };
    const Case cases[] = {
        {{u"Все"_qs, u"Все"_qs, QString()}, everyone},
        {{QString(), QString(), QString()}, everyone},
        {{u"Орг А"_qs, u"Все"_qs, QString()}, {u"111"_qs, u"222"_qs}},
        {{u"Все"_qs, u"Мера 1"_qs, u"111"_qs}, {u"111"_qs, u"111"_qs}},
        {{u"орг а"_qs, u"Все"_qs, QString()}, {}},
        {{u"ВСЕ"_qs, u"Все"_qs, QString()}, {}},
        {{u"Все"_qs, u"Все"_qs, u" 111 "_qs}, {u"111"_qs, u"111"_qs}},
        {{u"Все"_qs, u"Все"_qs, u"12345678901"_qs}, bothForms},
        {{u"Все"_qs, u"Все"_qs, u"123-456-789 01"_qs}, bothForms},
        {{u"Все"_qs, u"Все"_qs, u"123 456 789 01"_qs}, bothForms},
        {{u"Все"_qs, u"Все"_qs, u"1234567890"_qs}, {}},   // a digit short
        {{u"Все"_qs, u"Все"_qs, u"123456789012"_qs}, {}}, // a digit too many
        {{u"Все"_qs, u"Все"_qs, u"б/н"_qs}, {u"б/н"_qs}}, // no digit: compared as it stands
    };
    for (const Case& c : cases) {
        // Without clearing, records kept from the previous case would be skipped as already
        // selected, and `added` would fall short of the expected size.
        selection.clear();
        // These filters come as typed, with "Все" and stray blanks, and pass through normalised()
        // first. The next test hands over empty strings directly, which already mean no filter.
        const store::SelectionOutcome outcome =
            store::selectRecords(storage, c.filter.normalised(), selection);
        EXPECT_EQ(snilsOfSelection(), c.expected)
            << c.filter.organisation.toStdString() << "|" << c.filter.snils.toStdString();
        EXPECT_EQ(outcome.added, c.expected.size());
        EXPECT_EQ(outcome.alreadySelected, 0);
    }
}

// Pressing the button again, or with a filter that overlaps the last one, adds only what is new.
TEST_F(Selection, RecordsAlreadySelectedAreSkippedAndCounted) {
    // Records 2, 4, 5 and 6 have this measure. Records 4 and 5 agree in SNILS digits, organisation
    // and measure, yet both are added: being already selected is a matter of the record, not of
    // these values.
    const store::SelectionOutcome first =
        store::selectRecords(storage, {QString(), u"Мера 2"_qs, QString()}, selection);
    const store::SelectionOutcome again =
        store::selectRecords(storage, {QString(), u"Мера 2"_qs, QString()}, selection);
    // The organisation has records 3, 4, 5 and 6. The last three are already there, so only record
    // 3 is new.
    const store::SelectionOutcome wider =
        store::selectRecords(storage, {u"Орг Б"_qs, QString(), QString()}, selection);
    EXPECT_EQ(first.added, 4);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.alreadySelected, 4);
    EXPECT_EQ(wider.added, 1);
    EXPECT_EQ(wider.alreadySelected, 3);
    // New records go to the end and the selection is not put back into the storage order, so 111
    // of record 3 comes last.
    EXPECT_EQ(snilsOfSelection(),
              (QStringList{u"222"_qs, u"123-456-789 01"_qs, u"12345678901"_qs, u"б/н"_qs, u"111"_qs}));
}

TEST_F(Selection, RenumberingNumbersEveryRow) {
    // Old numbers have no say: the 7 written here becomes 2 again by position, and the row
    // appended without a number becomes 7.
    storage.row(1).setUtf8(Col_NomerZapisi, "7");
    storage.appendRow(record(u"333"_qs, QString(), QString()));
    store::renumberRecords(storage);
    for (int i = 0; i < storage.rowCount(); ++i)
        EXPECT_EQ(storage.cell(i, Col_NomerZapisi), QString::number(i + 1));
}

TEST(RecordTableModel, ShowsTheTableAsOfTheLastRender) {
    store::RecordTable table;
    store::RecordTableModel model;
    // Attached while the model is still empty, so the tester also watches the change from no rows
    // to three and back to none.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.countText(), u"Всего записей: 0"_qs);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"НомерЗаписи"_qs);

    for (int i = 0; i < 3; ++i)
        table.appendRow(record(QString::number(i), QString(), QString()));
    model.render(table);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 42);
    EXPECT_EQ(model.data(model.index(2, Col_Poluchatel_SNILS)).toString(), u"2"_qs);
    EXPECT_EQ(model.countText(), u"Всего записей: 3"_qs);

    // The grid shows its snapshot until the next render, whatever happens to the table.
    table.setCell(2, Col_Poluchatel_SNILS, u"changed"_qs);
    // Even clearing the table leaves the shown rows alone, because the model holds on to the rows
    // it was given at render.
    table.clear();
    EXPECT_EQ(model.data(model.index(2, Col_Poluchatel_SNILS)).toString(), u"2"_qs);
    model.render(table);
    EXPECT_EQ(model.rowCount(), 0);
}

// The window's way: the grid shows a snapshot while a worker appends to the table and writes
// its rows, then renders the table anew. The snapshot it replaces is dropped on a pool thread,
// and the rows it shared with the table stay whole.
TEST(RecordTableModel, RendersAnewAfterAWorkerWroteTheTable) {
    // A thousand rows make it likely that the worker's writes and the reads of the model overlap.
    store::RecordTable table;
    for (int i = 0; i < 1000; ++i)
        table.appendRow(record(QString::number(i), QString(), QString()));
    store::RecordTableModel model;
    model.render(table);

    // While the worker runs, this thread reads the model only and leaves `table` alone. The two
    // sides meet just in the row blocks they share, so writing row 0 must not alter the block the
    // model is showing.
    std::thread worker([&table] {
        table.appendRow(record(u"new"_qs, QString(), QString()));
        table.setCell(0, Col_Poluchatel_SNILS, u"written"_qs);
    });
    // Row 0 must still read "0" although the worker may already have written it: the change
    // belongs to the next render.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(model.data(model.index(i, Col_Poluchatel_SNILS)).toString(), QString::number(i));
    // render reads the table, so the worker has to be finished first; rendering while it appends
    // would be a data race.
    worker.join();

    model.render(table);
    // Waits until the old snapshot has really been dropped. The checks after it then show that
    // rows shared with the table and the new snapshot outlived that release.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_EQ(model.rowCount(), 1001);
    EXPECT_EQ(model.data(model.index(0, Col_Poluchatel_SNILS)).toString(), u"written"_qs);
    EXPECT_EQ(model.data(model.index(999, Col_Poluchatel_SNILS)).toString(), u"999"_qs);
    EXPECT_EQ(table.cell(1000, Col_Poluchatel_SNILS), u"new"_qs);
}

// columnWidth is static and takes nothing but the column, so the widths can be asked for without a
// model and do not move with the data.
TEST(RecordTableModel, ColumnWidthsFollowTheCaptionsOnly) {
    EXPECT_EQ(store::RecordTableModel::columnWidth(Col_NomerZapisi), 110);
    EXPECT_EQ(store::RecordTableModel::columnWidth(Col_Mera_Summa), 100);
    EXPECT_EQ(store::RecordTableModel::columnWidth(
                  Col_Mera_sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya),
              570);
    EXPECT_EQ(store::RecordTableModel::columnWidth(Col_Mera_sprMera_ECP_Resh_SvedONaz_KodLOkalnoiCategory),
              490);
}

} // namespace

namespace {

// A SNILS names its holder by its digits alone, however it is written.
TEST(Recipient, SnilsTextsAreTheSameRecipientWhenTheirDigitsAre) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // The last pair has no digits on either side, and two empty digit sequences are equal. A match
    // alone therefore does not show that a SNILS was given.
    for (const Case& c :
         {Case{"112-233-445 95", "11223344595", true}, Case{"112 233 445 95", "112-233-445-95", true},
          Case{"11223344595", "1122334459", false}, // a digit short
          Case{"1", "01", false},                   // a leading zero is a digit
          Case{"11223344595", "11223344596", false}, Case{"", "АБВ", true}}) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(store::sameSnilsDigits(c.a, c.b), c.same);
        // Equal digits must give equal hashes, or a lookup by hash would miss a recipient. Nothing
        // is asked of different digits, since their hashes may coincide.
        if (c.same) {
            EXPECT_EQ(store::snilsDigitsHash(c.a), store::snilsDigitsHash(c.b));
        }
    }
    // Tells a text without a digit from a usable SNILS, which sameSnilsDigits cannot do. One digit
    // is enough; the length is not checked.
    EXPECT_FALSE(store::hasSnilsDigits("АБВ-ГДЕ-ЖЗИ КЛ"));
    EXPECT_TRUE(store::hasSnilsDigits("АБВ-1"));
}

} // namespace

namespace {

// One fact written in different ways is the same fact, with the same hash; a change of what the
// fact holds makes another one, and cells outside it do not count.
TEST(RecordFact, SameFactByMeaningNotByText) {
    // Builds the cells anew on each call, so the change made for one case does not carry over to
    // the next.
    const auto base = [] {
        QStringList cells(storageDataColCount);
        cells[Col_Poluchatel_SNILS] = u"112-233-445 95"_qs;
        cells[Col_Poluchatel_Family] = u"Иванова"_qs;
        cells[Col_Poluchatel_Name] = u"Мария"_qs;
        cells[Col_ONMSZ_EGISSO_KodONMSZ] = u"4523"_qs;
        cells[Col_Mera_EGISSO_IdentifikatorLMSZ] = u"lmsz-1"_qs;
        cells[Col_Mera_DataResheniyaONaznachenii] = u"15.01.2024"_qs;
        cells[Col_Mera_DataNachalaDeystviya] = u"01.01.2024"_qs;
        cells[Col_Mera_DataOkonchaniyaDeistviya] = u"31.12.2024"_qs;
        cells[Col_Mera_Summa] = u"1234,50"_qs;
        return cells;
    };
    struct Case {
        int column;
        QString text;
        bool same;
        const char* why;
    };
    // Gender and equivalent are empty in the base record, and filling them changes nothing, while
    // filling the grounds person or emptying the period's end makes another fact. Unlike the
    // export journal's key, this fact includes the surname, letter case and all.
    const Case cases[] = {
        {Col_Poluchatel_SNILS, u"11223344595"_qs, true, "SNILS digits alone"},
        {Col_Poluchatel_Family, u" Иванова "_qs, true, "blanks around a name"},
        {Col_Mera_Summa, u"1234.5"_qs, true, "a point and no trailing zero"},
        {Col_Mera_Summa, u"1234,500"_qs, true, "a third zero decimal"},
        {Col_Mera_DataNachalaDeystviya, u"1.1.2024"_qs, true, "a date without leading zeros"},
        {Col_Poluchatel_Pol, u"Female"_qs, true, "the gender is not part of the fact"},
        {Col_Mera_SummaEcvivalent, u"1"_qs, true, "nor the equivalent"},
        {Col_Poluchatel_Family, u"иванова"_qs, false, "letter case is written into the package"},
        {Col_Poluchatel_SNILS, u"112-233-445 96"_qs, false, "another SNILS"},
        {Col_Mera_Summa, u"1234,51"_qs, false, "another sum"},
        {Col_Mera_Summa, u"1234,50 руб"_qs, false, "a sum that is no number is text"},
        {Col_Mera_DataResheniyaONaznachenii, u"16.01.2024"_qs, false, "another decision day"},
        {Col_Mera_DataOkonchaniyaDeistviya, u""_qs, false, "a period without its end"},
        {Col_LicoOsnovanie_SNILS, u"123-456-789 64"_qs, false, "a grounds person"},
        {Col_ONMSZ_EGISSO_KodONMSZ, u"4524"_qs, false, "another organisation"},
    };
    // The day is given rather than taken from the clock, so the outcome does not depend on when
    // the test runs.
    const store::RecordFact fact{QDate(2026, 12, 15)};
    for (const Case& c : cases) {
        QStringList changed = base();
        changed[c.column] = c.text;
        // The two rows differ in a single cell, so the verdict can only come from that column.
        store::RecordTable records;
        records.appendRow(base());
        records.appendRow(changed);
        EXPECT_EQ(fact.same(records.row(0), records.row(1)), c.same) << c.why;
        // Facts that are the same must also hash the same for a hash table to find them. Different
        // facts may share a hash, so that is not tested.
        if (c.same) {
            EXPECT_EQ(fact.hash(records.row(0)), fact.hash(records.row(1))) << c.why;
        }
    }
}

} // namespace
