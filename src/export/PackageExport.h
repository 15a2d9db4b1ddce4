#pragma once

// The package export (exportSelectDataFromCSV1) and what other exports share with it.

#include <QString>

class RecordTable;

namespace package {

// True when two records of the table carry the same record number: such a selection holds a
// record twice and is not exported.
bool hasRepeatedRecordNumbers(const RecordTable& table);

// `stem` + ".csv" when no such file exists, otherwise the first free of `stem` + "_2.csv",
// "_3.csv", ...: a package once written is never replaced.
QString freeFileName(const QString& stem);

} // namespace package
