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
    // What a file of this layout is, in the words of the log line that says a file was
    // recognised as one.
    QStringView kind;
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
// back the rows and goes on to the caller. A `note` is logged under the import's heading, before
// anything else.
QString importFile(const Layout& layout, const QString& path, store::RecordTable& storage, QDate today,
                   base::Log& log, base::Progress& progress, const Admission& admission,
                   const QString& note = QString());

// The file prepared for ЕГИССО, and the extract from СФР.
const Layout& egissoLayout();
const Layout& sfrLayout();

// Which layout a file's header line is, read as the import reads it, whatever the encoding.
struct LayoutRecognition {
    const Layout* layout = nullptr; // none: neither layout, or the file could not be read
    QString readError;              // why the file could not be read; empty when it was, or is empty
};

// A header is of the layout that finds at least half of its required fields in it, the larger
// share winning: a file of one layout that lacks a field is still told as that layout, and its
// import then names the field that is missing.
LayoutRecognition recognizeLayout(const QString& path);

} // namespace imports
