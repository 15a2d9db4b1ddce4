#pragma once

// The report of a record check: a table that opens straight in a Russian spreadsheet, one line
// per problem.

#include "base/WholeFile.h"
#include "check/RecordCheck.h"

namespace base {
class Progress;
} // namespace base

namespace check {

// Writes the problems as UTF-8 with byte-order mark, ';' between the fields and CR LF after
// each line, captions first: record number, recipient SNILS, surname, name, the field, its
// value, the level (error or warning), the problem. The problems of the organisation reference
// follow those of the records, without a record. The file appears whole under `wantedPath` or, when that is
// taken, under the first free name after it; an earlier report is never replaced. The lines are
// made and written a megabyte at a time; a cancel request of `progress`, when one is given,
// stops the writing within moments with OperationCancelled, and no file is left.
base::WriteResult writeReport(const CheckOutcome& outcome, const store::RecordTable& records,
                              const store::References& references, const QString& wantedPath,
                              const base::Progress* progress = nullptr);

} // namespace check
