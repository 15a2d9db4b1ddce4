#pragma once

// What the tests of the package lines and the package export share: records and lines by
// their named cells and fields, and a second reader of the written packages.

#include "export/PackageLines.h"
#include "store/ValueHelpers.h"
#include "support/Python.h"
#include "support/TestRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

// A record of 42 cells, the cells not named empty.
inline QStringList record(std::initializer_list<std::pair<int, QString>> cells) {
    QStringList row(storageDataColCount);
    for (const auto& [column, value] : cells)
        row[column] = value;
    return row;
}

// A package line of 107 fields, the fields not named (by number, from 1) empty.
inline QString packageLine(const std::map<int, QString>& fields) {
    QStringList line(107);
    for (const auto& [number, value] : fields)
        line[number - 1] = value;
    return line.join(u',');
}

// Runs a Python script on a file (with openpyxl where there is one); the script prints JSON,
// which is returned.
inline QJsonDocument runPythonForJson(const QString& script, const QString& path) {
    QProcess python;
    python.start(pythonWithOpenpyxl().isEmpty() ? python3() : pythonWithOpenpyxl(),
                 {QStringLiteral("-c"), script, path});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput());
}

// A JSON array of arrays of strings as rows of texts.
inline QList<QStringList> jsonRows(const QJsonValue& rowsValue) {
    QList<QStringList> rows;
    for (const QJsonValue& row : rowsValue.toArray()) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields.append(field.toString());
        rows.append(fields);
    }
    return rows;
}

// Reads a package with Python's csv module: every record as its list of fields.
inline QList<QStringList> readWithPythonCsv(const QString& path) {
    const QString script = QStringLiteral("import csv, json, sys\n"
                                          "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                          "    json.dump(list(csv.reader(f, strict=True)), sys.stdout)\n");
    return jsonRows(runPythonForJson(script, path).array());
}
