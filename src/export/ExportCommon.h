#pragma once

// What the exports share: the records they leave out, the counts they log before writing, and
// the stamp of a run.

#include "base/Log.h"
#include "base/TimeAndChance.h"
#include "store/RecordTable.h"

#include <QList>
#include <QString>

#include <utility>

namespace exports {

// Records that an export leaves out, or treats apart, for one reason: reported in one warning
// line with their count and the numbers of the first hundred.
class LeftOut {
public:
    void add(const RecordRow& row);
    void report(Log& log, const QString& reason) const;
    int count() const { return count_; }

private:
    QStringList numbers_;
    int count_ = 0;
};

// What the selection holds: distinct organisations, measures and recipients.
struct SelectionCounts {
    int organisations = 0;
    int measures = 0;
    int recipients = 0;
};

// Whether a record stands in the selection twice: two rows with one record number.
bool hasRepeatedRecordNumbers(const RecordTable& selection);

// Logs the counts both exports start with. Returns the error text when a record stands in the
// selection twice, empty when it may be written.
QString reviewSelection(const SelectionCounts& counts, bool repeatedRecordNumbers, Log& log);

// Why an export of an empty selection writes nothing, and what the operator does about it.
QString emptySelectionError();

// Why an export of records never completed from the references writes nothing, and what the
// operator does about it.
QString notEnrichedError();

// Why none of the records of a selection can be written: each reason with the number of records
// it left out (reasons that left none out are not named).
QString nothingToWriteError(const QList<std::pair<QString, int>>& reasons);

// When an export ran, as it names its file or folder: 2026-12-15_14-05-09.
QString runStamp(const TimeAndChance& chance);

} // namespace exports
