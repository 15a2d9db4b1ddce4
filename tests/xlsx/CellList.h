#pragma once

// A few cells to set, given as a list in increasing rows and columns, handed out a row at a time
// as the template filler takes them. Used by the filler's tests and its fuzz target.

#include "xlsx/XlsxTemplateFiller.h"

#include <algorithm>
#include <initializer_list>

class CellList : public xlsx::CellRows {
public:
    CellList(std::initializer_list<xlsx::CellValue> cells) : cells_(cells) {
        for (const xlsx::CellValue& cell : cells_)
            extent_ = {std::max(extent_.row, cell.row), std::max(extent_.column, cell.column)};
    }

    xlsx::CellPosition extent() const override { return extent_; }

    bool next(QList<xlsx::CellValue>& cells) override {
        cells.clear();
        for (; next_ < cells_.size() && (cells.isEmpty() || cells_[next_].row == cells.front().row); ++next_)
            cells.append(cells_[next_]);
        return !cells.isEmpty();
    }

private:
    QList<xlsx::CellValue> cells_;
    xlsx::CellPosition extent_;
    qsizetype next_ = 0;
};
