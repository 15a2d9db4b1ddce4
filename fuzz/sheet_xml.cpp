// The worksheet reader over any bytes given as the XML of the one sheet of a small workbook
// that also has shared strings.

#include "xlsx/SheetWorkbook.h"
#include "xlsx/XlsxReader.h"

#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("лист.xlsx"));
    const QByteArray sheet(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray sharedStrings =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>один</t></si><si><r><t>два</t></r><r><t>_x0000_</t></r></si></sst>";
    if (!sheet_workbook::write(path, sheet, sharedStrings))
        return 0;
    try {
        const QList<QStringList> rows = xlsx::readSheetRectangle(path, QStringLiteral("Лист1"));
        for (const QStringList& row : rows)
            if (row.size() != rows.front().size() || row.size() > xlsx::maxColumns)
                __builtin_trap(); // the rectangle is squared off and inside the sheet
        if (rows.size() > xlsx::maxRows)
            __builtin_trap();
    } catch (const xlsx::WorkbookError&) {
    }
    return 0;
}
