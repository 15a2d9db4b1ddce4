#pragma once

// A run of the program in a folder of its own, for the reference and enrichment tests.

#include "app/TF_function.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct ProgramRun {
    QTemporaryDir home;
    TF_function f;

    ProgramRun() {
        f.programDir = home.path();
        f.setStartParamApp();
        f.logLines.clear();
    }

    // Puts a sample reference workbook of examples/ into the program folder.
    void copyExample(const QString& fileName) const {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/") + fileName, home.filePath(fileName)));
    }

    void writeFile(const QString& fileName, const QByteArray& bytes) const {
        QFile file(home.filePath(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// A row of `width` cells "<prefix>0", "<prefix>1", ...
inline QStringList filled(int width, const QString& prefix) {
    QStringList cells;
    for (int cell = 0; cell < width; ++cell)
        cells.append(prefix + QString::number(cell));
    return cells;
}

inline const QString organisationsFile = QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП.xlsx");
inline const QString measuresFile = QStringLiteral("Спр_МерыЕгиссоЕЦП.xlsx");
