#pragma once

#include "store/RecordTable.h"

#include <QString>

namespace store {

// Which records go into the selection: those of an organisation and a measure (by their short
// names) and of a recipient's SNILS. An empty value, or "Все" from a filter list, filters nothing.
// The names are compared exactly; the SNILS by its digits alone, so that "12345678901",
// "123-456-789 01" and "123 456 789 01" find the same records.
struct SelectionFilter {
    QString organisation;
    QString measure;
    QString snils;

    // The same filter with "Все" read as no filter.
    SelectionFilter normalised() const;
};

// What one addition to the selection did.
struct SelectionOutcome {
    int added = 0;
    int alreadySelected = 0; // records that matched but stood in the selection before
};

// Appends the storage rows that match to the selection (sharing their cells), leaving out the
// records the selection already holds (by record number).
SelectionOutcome selectRecords(const RecordTable& storage, const SelectionFilter& filter,
                               RecordTable& selection);

// The log line that says the selection was emptied.
QString selectionClearedLine();

// Gives every row its position (from 1) as its record number.
void renumberRecords(RecordTable& table);

} // namespace store
