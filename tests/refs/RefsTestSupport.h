#pragma once

// Cells and file names shared by the reference and enrichment tests.

#include <QString>
#include <QStringList>

// A row of `width` cells "<prefix>0", "<prefix>1", ...
inline QStringList filled(int width, const QString& prefix) {
    QStringList cells;
    for (int cell = 0; cell < width; ++cell)
        cells.append(prefix + QString::number(cell));
    return cells;
}

inline const QString organisationsFile = QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП.xlsx");
inline const QString measuresFile = QStringLiteral("Спр_МерыЕгиссоЕЦП.xlsx");
