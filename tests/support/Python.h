#pragma once

// Python, whose csv module is a second reader of the packages the program writes, and with
// openpyxl of its workbooks. It is found by name on the path (absent on Windows and under Wine
// unless installed), so a test that needs it skips with a reason when it is not there.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

// The python3 program on the path, or an empty text.
inline QString python3() {
    static const QString found = QStandardPaths::findExecutable(QStringLiteral("python3"));
    return found;
}

// The python3 program that imports openpyxl, or an empty text: the one on the path, or else the
// system's own, which the distribution's openpyxl package serves when another python3 comes first.
inline QString pythonWithOpenpyxl() {
    static const QString found = [] {
        const QStringList candidates = {
            python3(),
            QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")})};
        for (const QString& python : candidates) {
            if (!python.isEmpty() &&
                QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

#define SKIP_WITHOUT_OPENPYXL()                                                                              \
    if (pythonWithOpenpyxl().isEmpty())                                                                      \
    GTEST_SKIP() << "no python3 with openpyxl"

#define SKIP_WITHOUT_PYTHON()                                                                                \
    if (python3().isEmpty())                                                                                 \
    GTEST_SKIP() << "python3 is not on the path"
