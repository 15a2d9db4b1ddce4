// The grids' order of records: sorting by a column, searching the text, the next marked record.

#include "store/RecordOrderModel.h"
#include "store/RecordTableModel.h"
#include "store/TextCollation.h"

#include <QAbstractItemModelTester>

#include <set>

#include <gtest/gtest.h>

namespace {

// Records numbered from 1 whose `column` holds `values`, one a record.
store::RecordTable tableOf(int column, const QStringList& values) {
    store::RecordTable table;
    for (qsizetype i = 0; i < values.size(); ++i) {
        QStringList cells(storageDataColCount);
        // The number goes in before the value, so passing Col_NomerZapisi as `column` would
        // overwrite it. The sort test passes the surname column instead when the numbers
        // themselves are to be sorted.
        cells[Col_NomerZapisi] = QString::number(i + 1);
        cells[column] = values[i];
        table.appendRow(cells);
    }
    return table;
}

// The record numbers in the order the model shows them.
QList<int> shownNumbers(const QAbstractItemModel& model) {
    QList<int> numbers;
    // Walks the rows as the given model orders them, so the same helper reads both the file's
    // order from the record model and the shown order from the order model.
    for (int row = 0; row < model.rowCount(); ++row)
        numbers.append(model.index(row, Col_NomerZapisi).data().toInt());
    return numbers;
}

// Both directions are spelled out because descending is not ascending read backwards. In the dates
// case records 1 and 5 hold the same day: ascending ends with 1, 5 and descending begins with 1,
// 5.
struct SortCase {
    const char* why;
    int column;
    QStringList values;
    QList<int> ascending;  // record numbers
    QList<int> descending; // equal values keep the file's order here too
};

TEST(RecordOrder, SortsByTheValuesTheColumnHoldsAndKeepsTheFileOrderOfEqualOnes) {
    // In the first case the values are 10, 9.5, none, 9.5, 100 and -3, so ascending gives 3, 6, 2,
    // 4, 1, 5. Compared as text, 100 would come before 9,5.
    const SortCase cases[] = {
        {"numbers by value, whichever decimal separator; empty first",
         Col_Mera_Summa,
         {u"10"_qs, u"9,5"_qs, QString(), u"9.50"_qs, u"100"_qs, u"-3"_qs},
         {3, 6, 2, 4, 1, 5},
         {5, 1, 2, 4, 6, 3}},
        {"dates by day, not by their text",
         Col_Mera_DataNachalaDeystviya,
         {u"15.01.2024"_qs, u"01.02.2023"_qs, QString(), u"31.12.2023"_qs, u"15.01.2024"_qs},
         {3, 2, 4, 1, 5},
         {1, 5, 4, 2, 3}},
        {"texts alphabetically, case aside, Latin first, ё after е",
         Col_Poluchatel_Family,
         {u"ёлкин"_qs, u"Елкин"_qs, u"жуков"_qs, u"Абрамов"_qs, u"абрамов"_qs, u"Zorin"_qs, u"яшин"_qs,
          u"Ежов"_qs},
         {6, 4, 5, 8, 2, 1, 3, 7},
         {7, 3, 1, 2, 8, 4, 5, 6}},
        {"one value that is no date makes the column text",
         Col_Mera_DataNachalaDeystviya,
         {u"15.01.2024"_qs, u"01.02.2023"_qs, u"не указана"_qs},
         {2, 1, 3},
         {3, 1, 2}},
        {"the record numbers as numbers",
         Col_NomerZapisi,
         {u"x"_qs, u"x"_qs, u"x"_qs, u"x"_qs, u"x"_qs, u"x"_qs, u"x"_qs, u"x"_qs, u"x"_qs, u"x"_qs},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.why);
        store::RecordTableModel records;
        // For the record number case the ten "x" go into the surname, which leaves the numbers 1
        // to 10 intact. Ten records are needed to show that 10 follows 9 and does not land between
        // 1 and 2.
        records.render(tableOf(c.column == Col_NomerZapisi ? Col_Poluchatel_Family : c.column, c.values));
        store::RecordOrderModel order(&records);
        // The tester listens to the model's signals, so it has to be attached before the sorts.
        // With Fatal, a broken model contract aborts the run at once.
        QAbstractItemModelTester tester(&order, QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(shownNumbers(order), shownNumbers(records)) << "the file's order before a sort";
        order.sort(c.column, Qt::AscendingOrder);
        EXPECT_EQ(shownNumbers(order), c.ascending);
        order.sort(c.column, Qt::DescendingOrder);
        EXPECT_EQ(shownNumbers(order), c.descending);
        // Column -1 means no sort: the rows go back to the file's order, even after a descending
        // sort.
        order.sort(-1);
        EXPECT_EQ(shownNumbers(order), shownNumbers(records));
    }
}

// Enough equal values that the sort partitions them: they still keep the file's order.
TEST(RecordOrder, ManyEqualValuesKeepTheFileOrder) {
    QStringList sums;
    // i * 7 % 3 runs 0, 1, 2, 0, 1, 2 and so on, so 500 records share three sums, with some 167
    // equal records spread evenly through the file for each.
    for (int i = 0; i < 500; ++i)
        sums.append(QString::number(i * 7 % 3));
    store::RecordTableModel records;
    records.render(tableOf(Col_Mera_Summa, sums));
    store::RecordOrderModel order(&records);
    // The descending round starts from rows already sorted ascending, so it also shows that a
    // second sort still puts equal sums in the file's order.
    for (const Qt::SortOrder direction : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        order.sort(Col_Mera_Summa, direction);
        for (int row = 1; row < order.rowCount(); ++row) {
            const QModelIndex above = order.index(row - 1, 0);
            const QModelIndex here = order.index(row, 0);
            // Comparing neighbours is enough: if each pair of equal neighbours has rising record
            // numbers, the whole run of equal sums does. Column 0 is the record number, which here
            // equals the place in the file.
            if (above.siblingAtColumn(Col_Mera_Summa).data() == here.siblingAtColumn(Col_Mera_Summa).data()) {
                ASSERT_LT(above.data().toInt(), here.data().toInt()) << "row " << row;
            }
        }
    }
}

// The search looks at every cell, case aside, never across two cells, and shows what it found in
// the current order; a new render keeps the sort and the search.
TEST(RecordOrder, SearchShowsTheRecordsHoldingTheTextInTheCurrentOrder) {
    store::RecordTable table =
        tableOf(Col_Poluchatel_Family, {u"Иванов"_qs, u"Петро"_qs, u"ИВАНОВА"_qs, u"Сидоров"_qs});
    // Row indexes start at 0 and record numbers at 1, so row 1 is record 2.
    table.setCell(1, Col_Poluchatel_Name, u"В"_qs); // "Петро" and "В" are no "петров"
    // Records 1 and 4 read their organisation from one reference row; record 2 reads another,
    // which hides the organisation name of its own cells.
    store::ReferenceTable organisations(sprOrgColCount);
    organisations.appendRow({u"Центр «Иванушка»"_qs});
    organisations.appendRow({u"Другой центр"_qs});
    table.setCell(1, Col_ONMSZ_sprOrg_name, u"Иванушка"_qs);
    table.row(0).linkOrganisation(organisations.row(0));
    table.row(1).linkOrganisation(organisations.row(1));
    table.row(3).linkOrganisation(organisations.row(0));
    store::RecordTableModel records;
    records.render(table);
    store::RecordOrderModel order(&records);
    QAbstractItemModelTester tester(&order, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Descending by surname the full order is 4 (Сидоров), 2 (Петро), 3 (ИВАНОВА), 1 (Иванов).
    // Each result below is this sequence with the records that do not match left out.
    order.sort(Col_Poluchatel_Family, Qt::DescendingOrder);

    // Records 3 and 1 match by surname, record 4 only through the name in its linked organisation
    // row. Record 2 holds the text in its own cell, but the link hides that cell, so it must not
    // appear.
    order.setSearchText(u"иваН"_qs);
    EXPECT_EQ(shownNumbers(order), (QList<int>{4, 3, 1}));
    EXPECT_EQ(order.countText(), u"Показано записей: 3 из 4"_qs);
    order.setSearchText(u"петров"_qs);
    EXPECT_EQ(shownNumbers(order), QList<int>{});
    order.setSearchText(u"иванушка"_qs);
    EXPECT_EQ(shownNumbers(order), (QList<int>{4, 1}));
    order.setSearchText(u"ДРУГОЙ"_qs);
    EXPECT_EQ(shownNumbers(order), QList<int>{2});
    order.setSearchText(u"ОВА"_qs);
    EXPECT_EQ(shownNumbers(order), QList<int>{3});

    table.appendRow(tableOf(Col_Poluchatel_Family, {u"Смирнова"_qs}).row(0));
    // The new row was built in a table of its own, where it was numbered 1, so it is given the
    // number of its place here.
    table.setCell(4, Col_NomerZapisi, u"5"_qs);
    records.render(table);
    // The search for "ОВА" is still in force and Смирнова contains it. The descending sort is kept
    // too, which puts record 5 before record 3.
    EXPECT_EQ(shownNumbers(order), (QList<int>{5, 3}));
    EXPECT_EQ(order.countText(), u"Показано записей: 2 из 5"_qs);
    // An empty text ends the search: all five records return in the sorted order, and the caption
    // changes from shown-of-total to the plain total.
    order.setSearchText(QString());
    EXPECT_EQ(shownNumbers(order), (QList<int>{5, 4, 2, 3, 1}));
    EXPECT_EQ(order.countText(), u"Всего записей: 5"_qs);
}

// Marks a fixed set of records. The presence of a note is what counts, so a marked record gets a
// default note and an unmarked one gets nullopt. The second argument of noteOf plays no part.
class NotesOf : public store::RecordNotes {
public:
    explicit NotesOf(std::set<QByteArray> numbers) : numbers_(std::move(numbers)) {}
    std::optional<store::RecordNote> noteOf(QByteArrayView number, bool) const override {
        if (!numbers_.contains(number.toByteArray()))
            return std::nullopt;
        return store::RecordNote{};
    }

private:
    std::set<QByteArray> numbers_;
};

// nextNotedRow takes the shown row to start after and returns a shown row, not a record number. -1
// as input starts from the top; -1 as the result means no marked record is shown.
TEST(RecordOrder, NextNotedRowFollowsTheShownOrderAndGoesRound) {
    store::RecordTableModel records;
    records.render(tableOf(Col_Poluchatel_Family, {u"а"_qs, u"б"_qs, u"в"_qs, u"г"_qs, u"д"_qs}));
    store::RecordOrderModel order(&records);
    EXPECT_EQ(order.nextNotedRow(-1), -1) << "no check yet";
    records.setRowNotes(std::make_shared<NotesOf>(std::set<QByteArray>{"2", "4"}), QVariant(), QVariant());
    order.sort(Col_Poluchatel_Family, Qt::DescendingOrder); // records 5 4 3 2 1
    // In the order 5 4 3 2 1 record 4 stands at row 1 and record 2 at row 3, so the walk from the
    // top goes 1, 3 and back to 1.
    EXPECT_EQ(order.nextNotedRow(-1), 1);
    EXPECT_EQ(order.nextNotedRow(1), 3);
    EXPECT_EQ(order.nextNotedRow(3), 1) << "round past the last row";
    order.setSearchText(u"г"_qs);
    // Record 4 alone is left, at row 0. The search goes all the way round and may return the row
    // it started from.
    EXPECT_EQ(order.nextNotedRow(0), 0) << "the only row shown";
    order.setSearchText(u"в"_qs);
    EXPECT_EQ(order.nextNotedRow(-1), -1) << "the marked records are not shown";
}

TEST(TextCollation, FoldsCaseAndOrdersAlphabetically) {
    const auto folded = [](const QString& text) {
        QByteArray out;
        store::appendFolded(out, text.toUtf8());
        return QString::fromUtf8(out);
    };
    // Folding changes case and nothing else: ё stays apart from е, ß is not spelled out as ss, and
    // digits and punctuation pass through.
    EXPECT_EQ(folded(u"ПРИВЕТ Ёж, ЪЯ Ѐ Straße ÄÖ Ω 1;"_qs), u"привет ёж, ъя ѐ straße äö ω 1;"_qs);
    EXPECT_EQ(folded(u"Ѣ ꙊЗ"_qs), u"ѣ ꙋз"_qs) << "letters outside the common block";

    struct Pair {
        QString before;
        QString after;
    };
    // The pairs also fix the edge cases: a text precedes a longer one that begins with it even
    // when the case differs (ан, АНА), and an empty text precedes a blank.
    const Pair ordered[] = {
        {u"ель"_qs, u"ёж"_qs}, {u"ёж"_qs, u"жук"_qs},  {u"Ежов"_qs, u"ель"_qs}, {u"z"_qs, u"а"_qs},
        {u"ан"_qs, u"АНА"_qs}, {u"abc"_qs, u"abd"_qs}, {u"9"_qs, u"a"_qs},      {QString(), u" "_qs},
    };
    for (const Pair& pair : ordered) {
        SCOPED_TRACE(pair.before.toStdString() + " < " + pair.after.toStdString());
        const QByteArray a = pair.before.toUtf8();
        const QByteArray b = pair.after.toUtf8();
        EXPECT_LT(store::compareAlphabetically(a, b), 0);
        EXPECT_GT(store::compareAlphabetically(b, a), 0);
        // The prefix is a shortcut for the full comparison. It may tie for texts that differ,
        // hence LE, but it must not put them the other way round, or a sort relying on it would go
        // wrong.
        EXPECT_LE(store::alphabeticalPrefix(a), store::alphabeticalPrefix(b));
    }
    // Texts differing only in case compare as exactly equal, which is what lets the sort leave
    // Абрамов and абрамов in the file's order.
    EXPECT_EQ(store::compareAlphabetically("ИВАНОВ", "иванов"), 0);
    EXPECT_EQ(store::alphabeticalPrefix("ИВАНОВ"), store::alphabeticalPrefix("иванов"));
}

} // namespace
