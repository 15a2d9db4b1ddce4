// The workbook reader that loads the references, over any bytes given as a workbook file.

#include "xlsx/XlsxReader.h"

#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("книга.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();

    // The sheet names of the references and of the seeds.
    for (const char16_t* sheet :
         {u"Спр_ОрганизацииЕгиссоЕЦП", u"Спр_МерыЕгиссоЕЦП", u"Лист1", u"Данные", u"Даты"}) {
        try {
            const QList<QStringList> rows = xlsx::readSheetRectangle(path, QString::fromUtf16(sheet));
            for (const QStringList& row : rows)
                if (row.size() != rows.front().size())
                    __builtin_trap(); // the rectangle is squared off
        } catch (const xlsx::WorkbookError&) {
        }
    }
    return 0;
}
