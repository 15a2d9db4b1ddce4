#pragma once

// The zip container of a workbook (.xlsx) and the few package parts that both the reader and
// the template filler need: which part is the workbook and which parts are its worksheets.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_error;
namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace xlsx {

// A workbook that cannot be read or written; the message (in Russian) names the file and the fault.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString& message);
};

// A reference or a template is at most a few thousand rows: its file is well under a megabyte and
// its sheet unpacks to a few megabytes at most. A part is parsed into a tree that takes up to
// about 16 times its size, so these limits keep a damaged or hostile file (a zip bomb) well
// under 200 MB of memory while leaving real workbooks ten times the room they need.
constexpr qint64 maxWorkbookFileSize = 16 * 1024 * 1024;
constexpr qint64 maxPartSize = 8 * 1024 * 1024;

// The contents of an entry made while a copy is written, piece by piece: each call appends the
// next piece to `bytes` and returns false once the entry is complete. A large part never has
// to be held whole.
using EntryPieces = std::function<bool(QByteArray& bytes)>;

struct ChangedEntry {
    QString name;
    EntryPieces pieces;
};

// The pieces of an entry whose contents are at hand.
EntryPieces wholeEntry(QByteArray bytes);

// A workbook file held in memory and opened as a read-only zip archive.
class XlsxPackage {
public:
    explicit XlsxPackage(const QString& path);
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    QStringList entryNames() const;
    bool contains(const QString& entryName) const;
    // The uncompressed bytes of an entry; a missing entry, one that unpacks to more than
    // maxPartSize or one whose bytes fail the archive's checksum is a WorkbookError.
    QByteArray read(const QString& entryName) const;
    // The same into memory that `allocate(size)` provides; returns the size.
    std::size_t readInto(const QString& entryName, const std::function<char*(std::size_t)>& allocate) const;

    // Unpacks every entry once and drops the bytes: an entry that unpacks to more than maxPartSize
    // or fails its checksum is a WorkbookError. For packages whose entries are copied unread.
    void verifyEntries() const;

    // Writes a copy of the whole archive to outputPath: the entries in `removed` and those in
    // `changed` are left out of the copy, all others are copied as they are stored; then the
    // entries of `changed` follow in their order, each made as it is written. The file appears
    // only when it has been written completely, and replaces nothing: when the name is taken it
    // gets the first free "name_2.xlsx", ... Returns the name it got. An exception thrown while
    // an entry is made leaves no file and is thrown on.
    QString writeCopy(const QString& outputPath, const QList<ChangedEntry>& changed,
                      const QStringList& removed) const;

    // "Файл «…» повреждён: …" for faults found inside this package.
    WorkbookError damaged(const QString& what) const;

private:
    QString path_;
    QByteArray bytes_;
    zip* archive_ = nullptr;
};

// Element and attribute names are matched without their namespace prefix (`x:c` is `c`).
std::string_view localName(const char* qualifiedName);
pugi::xml_node firstChild(const pugi::xml_node& parent, std::string_view local);
// The value of the attribute with this local name, "" when there is none.
const char* attributeValue(const pugi::xml_node& node, std::string_view local);
// An unprefixed attribute as a positive integer, 0 when it is missing or no such number.
int intAttribute(const pugi::xml_node& node, const char* name);

// For every cell style of a styles part (the index a cell's "s" names), whether it shows
// numbers as dates.
std::vector<bool> dateStyles(const pugi::xml_node& styleSheet);

// Parses a part of the package; unreadable XML is a WorkbookError naming the part.
void parsePart(const XlsxPackage& package, const QString& partName, unsigned options,
               pugi::xml_document& document);

struct WorksheetPart {
    QString name; // as the sheet tab shows it
    QString part; // zip entry of its XML, e.g. "xl/worksheets/sheet2.xml"
};

// The workbook part and the parts it refers to, as its relationships name them.
struct WorkbookLayout {
    QString workbookPart;
    QString relationshipsPart;
    QList<WorksheetPart> worksheets; // in workbook order; chart sheets are not worksheets
    QString sharedStringsPart;       // empty when the workbook has none
    QString stylesPart;              // empty when the workbook has none
    QString calcChainPart;           // empty when the workbook has none
    bool date1904 = false;           // serial numbers count days from 1904-01-01
};

WorkbookLayout readWorkbookLayout(const XlsxPackage& package);

// A new, empty archive written to the file at `path` when it is closed, whether or not a file
// has that name now; null with `error` set when the file cannot be made. On Windows the path
// goes to the system as UTF-16, so that any name reaches it unchanged.
zip* createArchiveFile(const QString& path, zip_error* error);

// Texts keep characters that XML cannot carry as escapes _xHHHH_ (a UTF-16 unit in hex), and an
// underscore that would start such an escape as _x005F_.
QString decodeEscapes(std::string_view utf8);
std::string encodeEscapes(const QString& text);

// The size of a worksheet.
constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;

// A cell position, 1-based; 0 where a reference leaves the row or the column out.
struct CellPosition {
    int row = 0;
    int column = 0;
};

// Parses "AB12" (also "AB" or "12"); false when the text is no cell reference inside the sheet.
bool parseCellReference(std::string_view text, CellPosition& position);
// "AB12" for row 12, column 28.
std::string cellReference(int row, int column);

} // namespace xlsx
