#pragma once

#include "store/RecordTable.h"

#include <QString>

// Which records go into the selection: those of an organisation and a measure (by their short
// names) and of a recipient's SNILS. An empty value, or "Все" from a filter list, filters nothing.
struct SelectionFilter {
    QString organisation;
    QString measure;
    QString snils;

    // The same filter with "Все" read as no filter.
    SelectionFilter normalised() const;
};

// Appends the storage rows that match to the selection (sharing their cells); returns how many.
int selectRecords(const RecordTable& storage, const SelectionFilter& filter, RecordTable& selection);

// Gives every row its position (from 1) as its record number.
void renumberRecords(RecordTable& table);
