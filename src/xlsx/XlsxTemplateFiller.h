#pragma once

#include "xlsx/XlsxPackage.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <variant>

namespace xlsx {

// A number as the sheet stores it: digits with an optional minus and decimal point ("-1000.75").
struct Number {
    QByteArray digits;
};

// What a cell is set to: nothing (its value is cleared, its style kept), a text, a number, or a
// date, which the sheet holds as its serial day number under a style that shows dates.
using CellContent = std::variant<std::monostate, QString, Number, QDate>;

struct CellValue {
    int row;    // 1-based
    int column; // 1-based
    CellContent value;
};

// The cells to set, handed out a row at a time, so that a sheet of a million rows is never held
// whole.
class CellRows {
public:
    virtual ~CellRows() = default;
    // The last row and the last column any cell to come lies in.
    virtual CellPosition extent() const = 0;
    // Fills `cells` (emptied first) with the cells of the next row, in increasing columns; rows
    // come in increasing order. False when no row is left. May throw to end the write.
    virtual bool next(QList<CellValue>& cells) = 0;
};

// Writes a copy of the template to outputPath with the cells set on the worksheet at position
// sheetNumber (1-based, in workbook order, chart sheets not counted), in one pass over the
// template's rows and the cells. A cell that exists keeps its style; a date whose style shows
// no date gets a copy of that style with the spreadsheet's short date format (a date outside
// the spreadsheet's calendar, or in a template without cell styles, is written as dd.MM.yyyy
// text). Rows and cells are created in order where missing, and the sheet's dimension grows to
// the cells' extent. Every other part of the template is copied unchanged, except that the
// calculation chain is dropped when a formula lies within the extent, as the chain could then
// name a cell without one. A template with a part that unpacks to more than maxPartSize or fails
// its checksum is refused. The output appears only when it is complete, and replaces nothing:
// when outputPath is taken, the first free "name_2.xlsx", "name_3.xlsx", ... is used. Returns
// the path written; on failure WorkbookError (or what `rows` threw) is thrown and no file is
// left behind.
QString writeFilledCopy(const QString& templatePath, const QString& outputPath, int sheetNumber,
                        CellRows& rows);

} // namespace xlsx
