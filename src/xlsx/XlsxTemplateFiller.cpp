#include "xlsx/XlsxTemplateFiller.h"

#include <QDir>

#include <pugixml.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace xlsx {

namespace {

// The parts we rewrite keep their comments, processing instructions and whitespace.
constexpr unsigned keepEverything = pugi::parse_full | pugi::parse_ws_pcdata;
// The spreadsheet's built-in short date, shown in the regional settings of whoever opens it.
constexpr int shortDateFormat = 14;
// Rows of the sheet made in one piece of its XML.
constexpr int rowsPerPiece = 256;

class ByteWriter : public pugi::xml_writer {
public:
    explicit ByteWriter(QByteArray& bytes) : bytes_(bytes) {}
    void write(const void* data, size_t size) override {
        bytes_.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }

private:
    QByteArray& bytes_;
};

QByteArray serialized(const pugi::xml_document& document) {
    QByteArray bytes;
    ByteWriter writer(bytes);
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return bytes;
}

void appendNode(QByteArray& out, const pugi::xml_node& node) {
    ByteWriter writer(out);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
}

// The namespace prefix of an element's name with its colon ("x:"), or nothing.
std::string prefixOf(const pugi::xml_node& element) {
    const std::string_view name = element.name();
    const std::size_t colon = name.find(':');
    return std::string(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon + 1));
}

bool isElement(const pugi::xml_node& node, std::string_view local) {
    return node.type() == pugi::node_element && localName(node.name()) == local;
}

// Text with the characters XML gives a meaning escaped; in an attribute value also the quote that
// would end it and the whitespace a reader would fold.
void appendEscaped(QByteArray& out, std::string_view text, bool attribute) {
    const std::string_view special = attribute ? std::string_view("&<>\"\t\n\r") : std::string_view("&<>");
    for (std::size_t plain = 0; plain < text.size();) {
        const std::size_t at = std::min(text.find_first_of(special, plain), text.size());
        out.append(text.data() + plain, static_cast<qsizetype>(at - plain));
        if (at == text.size())
            break;
        switch (text[at]) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '\t':
            out.append("&#9;");
            break;
        case '\n':
            out.append("&#10;");
            break;
        default:
            out.append("&#13;");
            break;
        }
        plain = at + 1;
    }
}

void appendAttribute(QByteArray& out, std::string_view name, std::string_view value) {
    out.append(' ').append(name.data(), static_cast<qsizetype>(name.size())).append("=\"");
    appendEscaped(out, value, true);
    out.append('"');
}

// The start tag of an element, with its attributes but `leftOut`, and its end tag.
void appendStartTag(QByteArray& out, const pugi::xml_node& element, std::string_view leftOut = {}) {
    out.append('<').append(element.name());
    for (const pugi::xml_attribute attribute : element.attributes()) {
        if (attribute.name() != leftOut)
            appendAttribute(out, attribute.name(), attribute.value());
    }
    out.append('>');
}

void appendEndTag(QByteArray& out, const pugi::xml_node& element) {
    out.append("</").append(element.name()).append('>');
}

// The serial day number the spreadsheet stores for a date: in the 1900 system day 1 is
// 01.01.1900 and day 60 the 29.02.1900 it wrongly assumes, in the 1904 system day 0 is
// 01.01.1904. Nothing for a date it cannot show.
std::optional<qint64> dateSerial(QDate date, bool date1904) {
    if (!date.isValid() || date.year() > 9999)
        return std::nullopt;
    if (date1904)
        return date.year() < 1904 ? std::nullopt : std::optional(QDate(1904, 1, 1).daysTo(date));
    if (date.year() < 1900)
        return std::nullopt;
    return date < QDate(1900, 3, 1) ? QDate(1899, 12, 31).daysTo(date) : QDate(1899, 12, 30).daysTo(date);
}

// The cell styles of the copy. A date needs a style that shows dates: a cell whose style does
// not gets a copy of it with the short date format, added to the styles part once per style.
class DateStyles {
public:
    DateStyles(const XlsxPackage& package, const WorkbookLayout& layout) {
        if (layout.stylesPart.isEmpty())
            return;
        parsePart(package, layout.stylesPart, keepEverything, document_);
        cellXfs_ = firstChild(document_.document_element(), "cellXfs");
        for (pugi::xml_node style : cellXfs_.children())
            if (isElement(style, "xf"))
                styles_.push_back(style);
        showsDate_ = dateStyles(document_.document_element());
    }

    // Whether the template has cell styles to show a date with.
    bool available() const { return !cellXfs_.empty(); }

    // The style that shows a date as `style` shows the rest of the cell.
    int dateStyleOf(int style) {
        if (style < static_cast<int>(showsDate_.size()) && showsDate_[style])
            return style;
        if (const auto derived = derived_.find(style); derived != derived_.end())
            return derived->second;
        pugi::xml_node copy = style < static_cast<int>(styles_.size())
                                  ? cellXfs_.append_copy(styles_[style])
                                  : cellXfs_.append_child((prefixOf(cellXfs_) + "xf").c_str());
        setAttribute(copy, "numFmtId", shortDateFormat);
        setAttribute(copy, "applyNumberFormat", 1);
        const int index = static_cast<int>(styles_.size());
        styles_.push_back(copy);
        showsDate_.resize(styles_.size());
        showsDate_[index] = true;
        setAttribute(cellXfs_, "count", static_cast<int>(styles_.size()));
        derived_.emplace(style, index);
        return index;
    }

    // The styles part as the copy holds it: the template's bytes while no style was added.
    EntryPieces pieces(const XlsxPackage& package, const QString& part) const {
        return [this, &package, part](QByteArray& out) {
            out.append(derived_.empty() ? package.read(part) : serialized(document_));
            return false;
        };
    }

private:
    static void setAttribute(pugi::xml_node node, const char* name, int value) {
        pugi::xml_attribute attribute = node.attribute(name);
        (attribute ? attribute : node.append_attribute(name)) = value;
    }

    pugi::xml_document document_;
    pugi::xml_node cellXfs_;
    std::vector<pugi::xml_node> styles_;
    std::vector<bool> showsDate_;
    std::unordered_map<int, int> derived_;
};

// Writes the cells to set as XML, each with the attributes of the template cell it takes the place
// of: its style is kept, unless a date needs another.
class CellWriter {
public:
    CellWriter(DateStyles& styles, bool date1904, std::string prefix)
        : styles_(styles), date1904_(date1904), prefix_(std::move(prefix)) {}

    const std::string& prefix() const { return prefix_; }

    // `templateCell` is null for a cell the template lacks.
    void append(QByteArray& out, const CellValue& cell, const pugi::xml_node& templateCell) {
        out.append('<').append(prefix_).append('c');
        appendAttribute(out, "r", cellReference(cell.row, cell.column));
        int style = -1;
        for (const pugi::xml_attribute attribute : templateCell.attributes()) {
            const std::string_view name = attribute.name();
            if (name == "s")
                style = std::max(attribute.as_int(), 0);
            else if (name != "r" && name != "t" && name != "cm" && name != "vm")
                appendAttribute(out, name, attribute.value());
        }
        std::visit([&](const auto& content) { appendContent(out, style, content); }, cell.value);
    }

private:
    static void appendStyle(QByteArray& out, int style) {
        if (style >= 0)
            appendAttribute(out, "s", std::to_string(style));
    }

    void appendContent(QByteArray& out, int style, std::monostate) {
        appendStyle(out, style);
        out.append("/>");
    }

    void appendContent(QByteArray& out, int style, const QString& text) {
        appendStyle(out, style);
        out.append(" t=\"inlineStr\"><")
            .append(prefix_)
            .append("is><")
            .append(prefix_)
            .append("t xml:space=\"preserve\">");
        appendEscaped(out, encodeEscapes(text), false);
        out.append("</").append(prefix_).append("t></").append(prefix_).append("is>");
        appendEnd(out);
    }

    void appendContent(QByteArray& out, int style, const Number& number) {
        appendStyle(out, style);
        appendValue(out, number.digits);
    }

    void appendContent(QByteArray& out, int style, QDate date) {
        const std::optional<qint64> serial = dateSerial(date, date1904_);
        if (!serial || !styles_.available()) {
            appendContent(out, style, date.toString(QStringLiteral("dd.MM.yyyy")));
            return;
        }
        appendStyle(out, styles_.dateStyleOf(std::max(style, 0)));
        appendValue(out, QByteArray::number(*serial));
    }

    void appendValue(QByteArray& out, const QByteArray& value) {
        out.append("><").append(prefix_).append("v>").append(value).append("</").append(prefix_).append("v>");
        appendEnd(out);
    }

    void appendEnd(QByteArray& out) { out.append("</").append(prefix_).append("c>"); }

    DateStyles& styles_;
    bool date1904_;
    std::string prefix_;
};

// Rows and cells may leave their address out and count on their position; new rows and cells in
// between would shift them, so every one gets its address written out first.
void addMissingAddresses(pugi::xml_node sheetData) {
    int rowNumber = 0;
    for (pugi::xml_node row : sheetData.children()) {
        if (!isElement(row, "row"))
            continue;
        rowNumber = intAttribute(row, "r") > 0 ? intAttribute(row, "r") : rowNumber + 1;
        if (!row.attribute("r"))
            row.prepend_attribute("r") = rowNumber;
        int column = 0;
        for (pugi::xml_node cell : row.children()) {
            if (!isElement(cell, "c"))
                continue;
            CellPosition position;
            parseCellReference(attributeValue(cell, "r"), position);
            column = position.column > 0 ? position.column : column + 1;
            if (position.column == 0)
                cell.remove_attribute("r");
            if (!cell.attribute("r"))
                cell.prepend_attribute("r") = cellReference(rowNumber, column).c_str();
        }
    }
}

int columnOf(const pugi::xml_node& cell) {
    CellPosition position;
    parseCellReference(attributeValue(cell, "r"), position);
    return position.column;
}

// Grows the sheet's dimension (the range it declares as used) to reach from A1 to the extent.
void include(pugi::xml_node worksheet, CellPosition extent) {
    pugi::xml_attribute reference = firstChild(worksheet, "dimension").attribute("ref");
    const std::string_view text = reference.value();
    const std::size_t colon = text.find(':');
    CellPosition first, last;
    if (!reference || !parseCellReference(text.substr(0, colon), first) ||
        !parseCellReference(colon == std::string_view::npos ? text : text.substr(colon + 1), last) ||
        first.row == 0 || first.column == 0 || last.row == 0 || last.column == 0)
        return;
    const CellPosition to{std::max(last.row, extent.row), std::max(last.column, extent.column)};
    if (to.row != 1 || to.column != 1)
        reference.set_value((cellReference(1, 1) + ':' + cellReference(to.row, to.column)).c_str());
}

// Whether a formula of the sheet lies within the extent, where a cell may be set over it.
bool formulaWithin(pugi::xml_node sheetData, CellPosition extent) {
    for (pugi::xml_node row : sheetData.children()) {
        if (!isElement(row, "row") || intAttribute(row, "r") > extent.row)
            continue;
        for (pugi::xml_node cell : row.children())
            if (isElement(cell, "c") && columnOf(cell) <= extent.column && firstChild(cell, "f"))
                return true;
    }
    return false;
}

// The worksheet's XML made piece by piece: the template's XML up to its rows, then its rows merged
// with the rows of cells to set, then the rest. Only the rows of one piece are held at a time.
class SheetWriter {
public:
    SheetWriter(pugi::xml_document& sheet, pugi::xml_node sheetData, CellWriter& cells, CellRows& rows)
        : cells_(cells), rows_(rows), extent_(rows.extent()) {
        for (pugi::xml_node child : sheetData.children())
            templateNodes_.push_back(child);
        const pugi::xml_node worksheet = sheet.document_element();
        QByteArray* out = &head_;
        for (pugi::xml_node node : sheet.children()) {
            if (node != worksheet) {
                appendNode(*out, node);
                continue;
            }
            appendStartTag(head_, worksheet);
            for (pugi::xml_node child : worksheet.children()) {
                if (child != sheetData) {
                    appendNode(*out, child);
                    continue;
                }
                appendStartTag(head_, sheetData);
                appendEndTag(tail_, sheetData);
                out = &tail_;
            }
            appendEndTag(tail_, worksheet);
        }
    }

    // Appends the next piece; false after the last.
    bool appendPiece(QByteArray& out) {
        if (!headWritten_) {
            out.append(head_);
            headWritten_ = true;
            return true;
        }
        for (int i = 0; i < rowsPerPiece; ++i) {
            if (!appendNextRow(out)) {
                out.append(tail_);
                return false;
            }
        }
        return true;
    }

private:
    // Appends the next row of the copy, a template row or a new one; false when none is left.
    bool appendNextRow(QByteArray& out) {
        if (!pendingTaken_) {
            hasPending_ = takeRow();
            pendingTaken_ = true;
        }
        const int pendingRow = hasPending_ ? pending_.front().row : maxRows + 1;
        while (nextTemplateNode_ < templateNodes_.size()) {
            const pugi::xml_node node = templateNodes_[nextTemplateNode_];
            if (isElement(node, "row") && intAttribute(node, "r") > pendingRow)
                break;
            ++nextTemplateNode_;
            if (isElement(node, "row") && intAttribute(node, "r") == pendingRow) {
                appendMergedRow(out, node);
                pendingTaken_ = false;
                return true;
            }
            appendNode(out, node);
            if (isElement(node, "row"))
                return true;
        }
        if (!hasPending_)
            return false;
        const std::string& prefix = cells_.prefix();
        out.append('<').append(prefix).append("row");
        appendAttribute(out, "r", std::to_string(pendingRow));
        out.append('>');
        for (const CellValue& cell : pending_)
            cells_.append(out, cell, {});
        out.append("</").append(prefix).append("row>");
        pendingTaken_ = false;
        return true;
    }

    // A template row with the cells to set in their places among its own. Its span of columns is
    // only a hint for readers, and a new cell may fall outside it.
    void appendMergedRow(QByteArray& out, const pugi::xml_node& row) {
        appendStartTag(out, row, "spans");
        qsizetype next = 0;
        const auto appendNewBefore = [&](int column) {
            for (; next < pending_.size() && pending_[next].column < column; ++next)
                cells_.append(out, pending_[next], {});
        };
        for (const pugi::xml_node child : row.children()) {
            if (isElement(child, "c")) {
                const int column = columnOf(child);
                appendNewBefore(column);
                if (next < pending_.size() && pending_[next].column == column) {
                    cells_.append(out, pending_[next++], child);
                    continue;
                }
            } else if (child.type() == pugi::node_element) {
                appendNewBefore(maxColumns + 1); // cells stand before anything else of the row
            }
            appendNode(out, child);
        }
        appendNewBefore(maxColumns + 1);
        appendEndTag(out, row);
    }

    // The next row of cells to set, checked against the order and the extent promised.
    bool takeRow() {
        do {
            if (!rows_.next(pending_))
                return false;
        } while (pending_.isEmpty());
        const int row = pending_.front().row;
        int column = 0;
        for (const CellValue& cell : pending_) {
            if (cell.row != row || row <= lastRow_ || cell.column <= column || row > extent_.row ||
                cell.column > extent_.column)
                throw std::logic_error("cells to set are out of order or beyond their extent");
            column = cell.column;
        }
        lastRow_ = row;
        return true;
    }

    CellWriter& cells_;
    CellRows& rows_;
    const CellPosition extent_;
    std::vector<pugi::xml_node> templateNodes_;
    size_t nextTemplateNode_ = 0;
    QByteArray head_;
    QByteArray tail_;
    bool headWritten_ = false;
    QList<CellValue> pending_;
    bool pendingTaken_ = false;
    bool hasPending_ = false;
    int lastRow_ = 0;
};

void checkExtent(const QString& templatePath, CellPosition extent) {
    if (extent.row < 1 || extent.row > maxRows || extent.column < 1 || extent.column > maxColumns)
        throw WorkbookError(
            QStringLiteral("Ячейка (строка %1, столбец %2) лежит за пределами листа книги «%3»")
                .arg(extent.row)
                .arg(extent.column)
                .arg(QDir::toNativeSeparators(templatePath)));
}

// A part without the children of its root element that `drop` picks.
template <typename Predicate>
QByteArray withoutChildren(const XlsxPackage& package, const QString& part, Predicate drop) {
    pugi::xml_document document;
    parsePart(package, part, keepEverything, document);
    pugi::xml_node root = document.document_element();
    for (pugi::xml_node child = root.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (drop(child))
            root.remove_child(child);
        child = next;
    }
    return serialized(document);
}

// The chain lists the formula cells in calculation order; it goes with its relationship and
// content type, and the spreadsheet rebuilds it on the next calculation.
void dropCalcChain(const XlsxPackage& package, const WorkbookLayout& layout, QList<ChangedEntry>& changed,
                   QStringList& removed) {
    if (layout.calcChainPart.isEmpty())
        return;
    removed.append(layout.calcChainPart);
    changed.append(
        {layout.relationshipsPart,
         wholeEntry(withoutChildren(package, layout.relationshipsPart, [](const pugi::xml_node& node) {
             return isElement(node, "Relationship") &&
                    std::string_view(attributeValue(node, "Type")).ends_with("/calcChain");
         }))});
    const QString contentTypes = QStringLiteral("[Content_Types].xml");
    const std::string partName = '/' + layout.calcChainPart.toStdString();
    changed.append(
        {contentTypes,
         wholeEntry(withoutChildren(package, contentTypes, [&partName](const pugi::xml_node& node) {
             return isElement(node, "Override") && attributeValue(node, "PartName") == partName;
         }))});
}

} // namespace

QString writeFilledCopy(const QString& templatePath, const QString& outputPath, int sheetNumber,
                        CellRows& rows) {
    checkExtent(templatePath, rows.extent());
    const XlsxPackage package(templatePath);
    // Every part goes into each filled copy: a huge or damaged one is refused here, once.
    package.verifyEntries();
    const WorkbookLayout layout = readWorkbookLayout(package);
    if (sheetNumber < 1 || sheetNumber > layout.worksheets.size())
        throw WorkbookError(QStringLiteral("В книге «%1» нет листа с номером %2 (листов в книге: %3)")
                                .arg(QDir::toNativeSeparators(templatePath))
                                .arg(sheetNumber)
                                .arg(layout.worksheets.size()));
    const QString sheetPart = layout.worksheets[sheetNumber - 1].part;
    pugi::xml_document sheet;
    parsePart(package, sheetPart, keepEverything, sheet);
    const pugi::xml_node worksheet = sheet.document_element();
    const pugi::xml_node sheetData = firstChild(worksheet, "sheetData");
    if (!sheetData)
        throw package.damaged(QStringLiteral("в листе шаблона нет данных ячеек (sheetData)"));
    addMissingAddresses(sheetData);
    include(worksheet, rows.extent());

    DateStyles styles(package, layout);
    CellWriter cells(styles, layout.date1904, prefixOf(worksheet));
    SheetWriter writer(sheet, sheetData, cells, rows);
    // The styles part follows the sheet: the date styles it needs are known once the sheet is made.
    QList<ChangedEntry> changed{{sheetPart, [&writer](QByteArray& out) { return writer.appendPiece(out); }}};
    if (styles.available())
        changed.append({layout.stylesPart, styles.pieces(package, layout.stylesPart)});
    QStringList removed;
    if (formulaWithin(sheetData, rows.extent()))
        dropCalcChain(package, layout, changed, removed);
    return package.writeCopy(outputPath, changed, removed);
}

} // namespace xlsx
