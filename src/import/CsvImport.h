#pragma once

#include "import/FileFingerprint.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <span>

class QDate;

namespace base {
class Log;
class Progress;
} // namespace base

namespace store {
class RecordTable;
} // namespace store

namespace imports {

// What the two CSV imports share: the file and header checks and the reading of the records
// into the storage table. Each import describes its file by a Layout.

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

// Asked once the file has been read through the first time, before any record is taken:
// whether a file of this fingerprint may be imported. A refusing admission says why itself;
// the import then takes nothing and reports no error of its own.
using Admission = std::function<bool(const FileFingerprint& fingerprint)>;

// Reads the file at `path` into `storage`, after the table's rows, and logs the import's first
// lines. A file is taken whole or not at all: a line that cannot be read, a file that is damaged
// or changes while it is read, or running out of memory takes back the rows of that file and
// is returned as the errors found (empty when the file was taken). Any other exception takes
// back the rows and goes on to the caller.
QString importFile(const Layout& layout, const QString& path, store::RecordTable& storage, QDate today,
                   base::Log& log, base::Progress& progress, const Admission& admission);

// The file prepared for ЕГИССО, and the extract from СФР.
const Layout& egissoLayout();
const Layout& sfrLayout();

} // namespace imports
