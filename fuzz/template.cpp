// The template filler over any bytes given as a template: a few cells set on its first sheet.

#include "xlsx/CellList.h"

#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QTemporaryDir folder;
    const QString templatePath = folder.filePath(QStringLiteral("шаблон.xlsx"));
    const QString output = folder.filePath(QStringLiteral("выгрузка.xlsx"));
    QFile file(templatePath);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    QFile::remove(output);

    try {
        CellList cells{{1, 2, QStringLiteral("29")},      {2, 1, std::monostate()},
                       {3, 27, QStringLiteral("далеко")}, {5, 1, QStringLiteral("решение _x0041_")},
                       {5, 2, xlsx::Number{"-1000.75"}},  {5, 3, QDate(2024, 1, 15)}};
        xlsx::writeFilledCopy(templatePath, output, 1, cells);
    } catch (const xlsx::WorkbookError&) {
        return 0;
    }
    // What was written is a workbook again, with the sheet it was filled on.
    try {
        const xlsx::XlsxPackage written(output);
        if (xlsx::readWorkbookLayout(written).worksheets.isEmpty())
            __builtin_trap();
    } catch (const xlsx::WorkbookError&) {
        __builtin_trap();
    }
    return 0;
}
