// The record builder: any bytes as an ЕГИССО file or an СФР extract (the first byte chooses),
// imported after a record already in the table.

#include "base/Log.h"
#include "base/Progress.h"
#include "import/CsvImport.h"
#include "store/RecordTable.h"
#include "store/ValueHelpers.h"

#include <QDate>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdint>

namespace {

const QDate today(2026, 12, 15);

// Whether a cell holds what its conversion promises.
bool convertedAsPromised(QByteArrayView cell, imports::Conversion conversion) {
    switch (conversion) {
    case imports::Conversion::None:
        return true;
    case imports::Conversion::Digits:
        return std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; });
    case imports::Conversion::IsoDate:
        return cell.isEmpty() || store::readRegionalDate(cell, today).has_value();
    case imports::Conversion::DecimalComma:
        return !cell.contains('.');
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const imports::Layout& layout = data[0] % 2 ? imports::sfrLayout() : imports::egissoLayout();
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
    file.close();

    store::RecordTable storage;
    storage.appendRow(QStringList(storageDataColCount, QStringLiteral("раньше")));
    base::Log log;
    base::Progress progress;
    const QString errors = imports::importFile(layout, file.fileName(), storage, today, log, progress,
                                               [](const imports::FileFingerprint&) { return true; });
    // The record before stays as it was, whatever the file held.
    for (int column = 0; column < storageDataColCount; ++column)
        if (storage.cell(0, column) != QStringLiteral("раньше"))
            __builtin_trap();
    // A file is taken whole or not at all.
    if ((!errors.isEmpty() || log.errorCount() > 0) && storage.rowCount() != 1)
        __builtin_trap();
    for (int row = 1; row < storage.rowCount(); ++row) {
        for (int column = 0; column < storageDataColCount; ++column)
            if (!storage.cellUtf8(row, column).isValidUtf8())
                __builtin_trap();
        for (const imports::MappedField& field : layout.fields)
            if (!convertedAsPromised(storage.cellUtf8(row, field.column), field.conversion))
                __builtin_trap();
    }
    return 0;
}
