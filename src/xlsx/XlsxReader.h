#pragma once

#include "xlsx/XlsxPackage.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace xlsx {

// The rectangle from A1 to the last used cell of the worksheet named exactly `sheetName`,
// as rows of cell texts; every row has the same number of cells (the rectangle's width).
//
// Cells become text as a spreadsheet's general conversion gives it, with the program's fixed
// Russian regional settings: a text as it is; an integral number below 2^53 as its digits
// (1022900000000), any other number with up to 15 significant digits, a comma as the decimal
// separator and "E" before an exponent (-3,5; 1E+20); a date-formatted number as dd.MM.yyyy
// (the time of day is dropped); TRUE/FALSE for booleans; an error as its code ("#N/A");
// a formula as its last computed result. Throws WorkbookError when the file is no readable
// workbook or has no worksheet of that name.
QList<QStringList> readSheetRectangle(const QString& workbookPath, const QString& sheetName);

} // namespace xlsx
