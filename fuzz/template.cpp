// The template filler over any bytes given as a template: a few cells set on its first sheet.

#include "xlsx/XlsxTemplateFiller.h"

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
        xlsx::writeFilledCopy(templatePath, output, 1,
                              {{1, 2, QStringLiteral("29")},
                               {5, 1, QStringLiteral("решение _x0041_")},
                               {3, 27, QStringLiteral("далеко")},
                               {2, 1, QString()}});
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
