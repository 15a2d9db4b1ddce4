#pragma once

// The package export (exportSelectDataFromCSV1) and what other exports share with it.

class RecordTable;

namespace package {

// True when two records of the table carry the same record number: such a selection holds a
// record twice and is not exported.
bool hasRepeatedRecordNumbers(const RecordTable& table);

} // namespace package
