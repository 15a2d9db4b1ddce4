// Memory of the record tables and the time of a grid render, for 100k and 1M records.
//   build/release/bench/store_bench [records]
// Run with QT_QPA_PLATFORM=offscreen on a machine without a display.

#include "BenchSupport.h"
#include "store/RecordTableModel.h"
#include "store/Selection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>

#include <cstdio>

namespace {

// Resident memory of the process in bytes, from /proc.
qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The second field is the resident size in pages, counted below as 4096 bytes each; value
    // gives an empty text, and so 0, if the field is absent.
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

// A record of the width an ЕГИССО import gives: names in Cyrillic, dates, sums, codes.
store::RecordRow realisticRecord(int i) {
    const QByteArray number = QByteArray::number(i + 1);
    // Index 1 gives 100-000-079 19. Each insert position allows for the separators already put in.
    const QByteArray snils =
        QByteArray::number(10000000000LL + i * 7919LL).insert(3, '-').insert(7, '-').insert(11, ' ');
    // The cells own their bytes because the conditional ones are temporaries, which a view would
    // outlive. Every third record, from index 0 on, fills the six cells after the birth date; the
    // others leave them empty, so the average size reflects both kinds.
    const QByteArray cells[storageDataColCount] = {number,
                                                   snils,
                                                   "Константинопольская",
                                                   "Александра",
                                                   "Владимировна",
                                                   "Ж",
                                                   "12.03.1987",
                                                   i % 3 ? QByteArray() : snils,
                                                   i % 3 ? QByteArray() : "Иванов",
                                                   i % 3 ? QByteArray() : "Пётр",
                                                   i % 3 ? QByteArray() : "Сергеевич",
                                                   i % 3 ? QByteArray() : "М",
                                                   i % 3 ? QByteArray() : "01.02.1960",
                                                   "15.01.2024",
                                                   "01.02.2024",
                                                   "31.12.2024",
                                                   "12345,67",
                                                   "12345,67",
                                                   "4523"};
    QByteArrayView views[storageDataColCount];
    for (int c = 0; c < storageDataColCount; ++c)
        views[c] = cells[c];
    // Set after the loop, which would otherwise overwrite it with the empty cell of that column.
    views[Col_Mera_EGISSO_IdentifikatorLMSZ] = "1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01";
    return store::RecordRow(store::TextRow::fromUtf8(views));
}

void measure(int records) {
    store::RecordTable storage;
    store::RecordTable selection;
    // Taken before the reserve, so the space set aside for rows counts as part of a record's size.
    const qint64 start = residentBytes();
    storage.reserve(records);
    for (int i = 0; i < records; ++i)
        storage.appendRow(realisticRecord(i));
    const qint64 afterAppend = residentBytes();
    store::selectRecords(storage, {}, selection);
    // Both growths are measured from the same start, so the second figure covers the storage and
    // the selection together. The grid does not exist yet and is in neither.
    const qint64 afterSelect = residentBytes();

    // Declared before the view, so the view is destroyed first, while its model still exists.
    store::RecordTableModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(1200, 800);
    view.show();
    // Handles the events of showing the empty window now, so that they do not fall into the render
    // time.
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    // The time covers handing over the records, setting the column widths and the painting that
    // follows. It is a single run, not a best of several.
    model.render(storage);
    for (int c = 0; c < storageDataColCount; ++c)
        view.setColumnWidth(c, store::RecordTableModel::columnWidth(c));
    QApplication::processEvents(); // the view lays out and paints the visible rows
    const qint64 renderMs = timer.elapsed();

    std::printf("%9d records: %6.0f bytes/record appended, %6.0f bytes/record with everything selected, "
                "grid render %lld ms\n",
                records, double(afterAppend - start) / records, double(afterSelect - start) / records,
                static_cast<long long>(renderMs));
}

} // namespace

int main(int argc, char* argv[]) {
    // The table view is a widget, so this needs a QApplication, not just a QCoreApplication.
    QApplication app(argc, argv);
    return bench::measureAskedCounts(app.arguments(), measure);
}
