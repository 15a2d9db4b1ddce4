#pragma once

// Python with openpyxl, a second reader of the workbooks the program writes. It is found by
// name on the path (absent on Windows and under Wine unless installed), so a test that needs
// it skips with a reason when it is not there.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

// The python3 program that imports openpyxl, or an empty text.
inline QString pythonWithOpenpyxl() {
    static const QString found = [] {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty() ||
            QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
            return QString();
        return python;
    }();
    return found;
}

#define SKIP_WITHOUT_OPENPYXL()                                                                              \
    if (pythonWithOpenpyxl().isEmpty())                                                                      \
    GTEST_SKIP() << "python3 with openpyxl is not on the path"
