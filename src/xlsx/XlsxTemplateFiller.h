#pragma once

#include "xlsx/XlsxPackage.h"

#include <QList>
#include <QString>

namespace xlsx {

struct CellValue {
    int row;    // 1-based
    int column; // 1-based
    QString text;
};

// Writes a copy of the template to outputPath with the given cells set, as text (inline strings),
// on the worksheet at position sheetNumber (1-based, in workbook order, chart sheets not counted).
// A cell that exists keeps its style; rows and cells are created in order where missing, and the
// sheet's dimension grows to cover them. Every other part of the template is copied unchanged,
// except that the calculation chain is dropped when a set cell held a formula, as the chain would
// then name a cell without one. A template with a part that unpacks to more than maxPartSize or
// fails its checksum is refused. The output appears only when it is complete, and replaces
// nothing: when outputPath is taken, the first free "name_2.xlsx", "name_3.xlsx", ... is used.
// Returns the path written; on failure WorkbookError is thrown and no file is left behind.
QString writeFilledCopy(const QString& templatePath, const QString& outputPath, int sheetNumber,
                        const QList<CellValue>& cells);

} // namespace xlsx
