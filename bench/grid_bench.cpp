// Sorting and searching the record grids, for 100k and 1M records.
//   build/release/bench/grid_bench [records]
// The records are made in memory and linked to small references, as after an import and the
// enrichment: varied names, dates and sums, so that sorting has real work to do. Prints, per
// operation, the best and the median wall time of five runs, the median processor time of the
// process (both threads of a search; honest on a busy machine, where the wall time is not) and
// the rows the grid then shows.

#include "BenchSupport.h"
#include "store/RecordOrderModel.h"
#include "store/RecordTableModel.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>

namespace {

// Fills one table of made-up records per count, gives it to a grid model and times sorts and
// searches through an order model laid over that. The varied cells are worked out from the
// record's index alone, so each start of the program measures the same data. Each operation is
// paired with an undo that goes before each of its runs, untimed. Nothing is undone after the last
// run, so the row count printed then is the one the operation left.
constexpr int runs = 5;

// Twelve of these 34 surnames end in "ова", so the common search further down has about a third of
// the records to find.
const char* const surnames[] = {"Иванов",   "Петрова",   "Сидоров",  "Кузнецова", "Смирнов", "Попова",
                                "Васильев", "Соколова",  "Михайлов", "Новикова",  "Фёдоров", "Морозова",
                                "Волков",   "Алексеева", "Лебедев",  "Семёнова",  "Егоров",  "Павлова",
                                "Козлов",   "Степанова", "Николаев", "Орлова",    "Андреев", "Макарова",
                                "Захаров",  "Зайцева",   "Соловьёв", "Борисова",  "Яковлев", "Григорьева",
                                "Романов",  "Воробьёва", "Сергеев",  "Кузьмина"};
const char* const names[] = {"Александр", "Мария", "Дмитрий", "Анна",    "Сергей", "Елена",
                             "Андрей",    "Ольга", "Алексей", "Татьяна", "Иван",   "Наталья",
                             "Михаил",    "Ирина", "Николай", "Светлана"};

void fillReferences(store::ReferenceTable& organisations, store::ReferenceTable& measures) {
    for (int i = 0; i < 60; ++i)
        organisations.appendRow({QStringLiteral("Комплексный центр социального обслуживания № %1").arg(i),
                                 QString::number(4500 + i), QStringLiteral("29001%1").arg(i),
                                 u"7707083893"_qs, u"773601001"_qs, u"1027700132195"_qs, u"45380000"_qs,
                                 u"29"_qs});
    for (int i = 0; i < 200; ++i) {
        // Begins as sprMeraColCount empty strings, so cells can be set by column number and the
        // rest stay empty.
        QStringList measure(sprMeraColCount);
        measure[sprMera_Name] = QStringLiteral("Ежемесячная денежная выплата, мера № %1").arg(i);
        measure[sprMera_ECP_Name] = QStringLiteral("Мера ЕЦП № %1").arg(i);
        measure[sprMera_ECP_KodLMSZ] = QStringLiteral("0102.%1").arg(i, 6, 10, QChar(u'0'));
        measures.appendRow(measure);
    }
}

// Needs a day of 0 or more. The day of the month stops at 28, so the date exists in every month,
// and the years run from 2015 to 2025. Day 100 gives 17.04.2016: 100 % 28 is 16, 100 / 28 is 3 and
// 100 % 11 is 1. Consecutive numbers do not give consecutive years, so sorting by date has to move
// rows.
QByteArray dateOf(int day) {
    return QByteArray::number(1 + day % 28).rightJustified(2, '0') + '.' +
           QByteArray::number(1 + day / 28 % 12).rightJustified(2, '0') + '.' +
           QByteArray::number(2015 + day % 11);
}

store::RecordTable makeRecords(int count) {
    store::ReferenceTable organisations(sprOrgColCount);
    store::ReferenceTable measures(sprMeraColCount);
    fillReferences(organisations, measures);
    store::RecordTable table;
    table.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The product wraps at 32 bits: index 1 gives 2654435761, index 2 gives 1013904226. The
        // multiplier is odd, so different indexes give different values. The first name uses it
        // shifted by 5, because the plain remainder by 16 would repeat every 16 records.
        const unsigned mix = static_cast<unsigned>(i) * 2654435761u;
        const QByteArray number = QByteArray::number(i + 1);
        // The sum stays between 10000000000 and 18999999989, so there are 11 digits for the
        // separators to split. Index 1 gives 185-443-576 31.
        const QByteArray snils = QByteArray::number(10000000000LL + (mix % 899999999) * 10LL + i % 10)
                                     .insert(3, '-')
                                     .insert(7, '-')
                                     .insert(11, ' ');
        // Shifting before the cast keeps the value within a positive int, as dateOf needs.
        const QByteArray birth = dateOf(static_cast<int>(mix >> 7) % 20000);
        const QByteArray start = dateOf(static_cast<int>(mix >> 11) % 3000);
        // From 0,00 to 49999,99, with a decimal comma; index 1 gives 44357,61.
        const QByteArray sum = QByteArray::number(mix % 5000000 / 100.0, 'f', 2).replace('.', ',');
        // The views own no bytes, so the built texts are kept in locals until fromUtf8 has read
        // them.
        QByteArrayView cells[storageDataColCount] = {number,
                                                     snils,
                                                     surnames[mix % std::size(surnames)],
                                                     names[(mix >> 5) % std::size(names)],
                                                     "Владимирович",
                                                     "Male",
                                                     birth};
        cells[Col_Mera_DataResheniyaONaznachenii] = start;
        cells[Col_Mera_DataNachalaDeystviya] = start;
        cells[Col_Mera_DataOkonchaniyaDeistviya] = "31.12.2026";
        cells[Col_Mera_Summa] = sum;
        cells[Col_Mera_SummaEcvivalent] = sum;
        cells[Col_Mera_EGISSO_IdentifikatorLMSZ] = "1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01";
        store::RecordRow record(store::TextRow::fromUtf8(cells));
        // The remainders by 60 here and by 200 below must match the row counts made in
        // fillReferences.
        record.linkOrganisation(organisations.row(static_cast<int>(mix % 60)));
        record.linkMeasure(measures.row(static_cast<int>(mix % 200)));
        table.appendRow(std::move(record));
    }
    return table;
}

void report(const char* what, store::RecordOrderModel& order, const std::function<void()>& operation,
            const std::function<void()>& undo) {
    const bench::RunTimes times = bench::timeRuns(runs, operation, undo);
    std::printf("  %-36s best %7.1f ms, median %7.1f ms, processor %7.1f ms, %d rows shown\n", what,
                times.bestMs, times.medianMs, times.medianProcessorMs, order.rowCount());
}

void measure(int count) {
    store::RecordTableModel records;
    records.render(makeRecords(count));
    store::RecordOrderModel order(&records);
    std::printf("%d records\n", count);
    // Without this between runs, the second run would ask for the order already in place.
    const auto unsorted = [&] { order.sort(-1); };
    report(
        "sort by surname (text)", order, [&] { order.sort(Col_Poluchatel_Family); }, unsorted);
    report(
        "sort by sum (number)", order, [&] { order.sort(Col_Mera_Summa); }, unsorted);
    report(
        "sort by start date (date)", order, [&] { order.sort(Col_Mera_DataNachalaDeystviya); }, unsorted);
    report(
        "sort descending by surname", order, [&] { order.sort(Col_Poluchatel_Family, Qt::DescendingOrder); },
        unsorted);
    const auto noSearch = [&] { order.setSearchText(QString()); };
    // Among the cells made above only a SNILS can contain this text, across one of its two
    // hyphens.
    report(
        "search a rare text (\"123-45\")", order, [&] { order.setSearchText(u"123-45"_qs); }, noSearch);
    report(
        "search a common text (\"ова\")", order, [&] { order.setSearchText(u"ова"_qs); }, noSearch);
    report(
        "search a text found nowhere", order, [&] { order.setSearchText(u"Ъъъ"_qs); }, noSearch);
    // Done outside report, so its time is not counted; noSearch changes only the search text
    // between the runs.
    order.sort(Col_Poluchatel_Family);
    report(
        "search \"ова\", sorted by surname", order, [&] { order.setSearchText(u"ова"_qs); }, noSearch);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    return bench::measureAskedCounts(app.arguments(), measure);
}
