#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <span>

class TF_function;

// What the two CSV imports share: the file and header checks, the reading of the records
// into storageData and the closing steps. Each import describes its file by a Layout.
namespace csvimport {

// How the text of a field becomes the text of its cell.
enum class Conversion {
    None,         // as it stands
    Digits,       // the digits 0-9 alone (SNILS)
    IsoDate,      // year-month-day to dd.MM.yyyy; an empty field stays empty, anything else stops the import
    DecimalComma, // every "." becomes ","
};

struct MappedField {
    QStringView header;
    int column;
    Conversion conversion = Conversion::None;
};

// A cell that gets the same text in every record.
struct FixedCell {
    int column;
    QByteArrayView value;
};

struct Layout {
    QStringView heading;
    // Header fields the file must have, in the order their absence is reported.
    std::span<const QStringView> requiredHeaders;
    // The cells taken from the fields, in the order they are read.
    std::span<const MappedField> fields;
    std::span<const FixedCell> fixedCells;
    // When set, only lines whose field under `filterHeader` is exactly `filterValue` are kept.
    QStringView filterHeader;
    QByteArrayView filterValue;
};

// Imports the file at `path` into storageData. A file is taken whole or not at all: a line
// that cannot be read, a file that is damaged or changes while it is read, or running out of
// memory takes back the rows of that file. On every such path the rows are then renumbered,
// the selection emptied, the grid redrawn and the errors and the row count logged. Any other
// exception takes back the rows and goes on to the caller, leaving the selection as it was.
void run(TF_function& f, const Layout& layout, const QString& path);

} // namespace csvimport
