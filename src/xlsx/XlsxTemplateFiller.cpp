#include "xlsx/XlsxTemplateFiller.h"

#include <QDir>

#include <pugixml.hpp>

#include <algorithm>
#include <string>

namespace xlsx {

namespace {

// The parts we rewrite keep their comments, processing instructions and whitespace.
constexpr unsigned keepEverything = pugi::parse_full | pugi::parse_ws_pcdata;

class ByteWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    QByteArray bytes;
};

QByteArray serialized(const pugi::xml_document& document) {
    ByteWriter writer;
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

bool isElement(const pugi::xml_node& node, std::string_view local) {
    return node.type() == pugi::node_element && localName(node.name()) == local;
}

// Sets cells of one worksheet's XML in place.
class SheetEditor {
public:
    SheetEditor(const XlsxPackage& package, pugi::xml_node worksheet) : worksheet_(worksheet) {
        const std::string_view name = worksheet.name();
        prefix_ = name.substr(0, name.find(':') == std::string_view::npos ? 0 : name.find(':') + 1);
        sheetData_ = firstChild(worksheet, "sheetData");
        if (!sheetData_)
            throw package.damaged(QStringLiteral("в листе шаблона нет данных ячеек (sheetData)"));
        addMissingAddresses();
    }

    void set(const CellValue& value) {
        pugi::xml_node cell = cellNode(rowNode(value.row), value.row, value.column);
        overwroteFormula_ = overwroteFormula_ || !firstChild(cell, "f").empty();
        cell.remove_children();
        for (const char* attribute : {"t", "cm", "vm"})
            cell.remove_attribute(attribute);
        cell.append_attribute("t") = "inlineStr";
        pugi::xml_node text = cell.append_child(qualified("is").c_str()).append_child(qualified("t").c_str());
        text.append_attribute("xml:space") = "preserve";
        text.text().set(encodeEscapes(value.text).c_str());
        include(value.row, value.column);
    }

    bool overwroteFormula() const { return overwroteFormula_; }

private:
    std::string qualified(const char* local) const { return prefix_ + local; }

    // Rows and cells may leave their address out and count on their position; new rows and
    // cells in between would shift them, so every one gets its address written out first.
    void addMissingAddresses() {
        int rowNumber = 0;
        for (pugi::xml_node row : sheetData_.children()) {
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

    pugi::xml_node rowNode(int number) {
        for (pugi::xml_node row : sheetData_.children()) {
            if (!isElement(row, "row") || intAttribute(row, "r") < number)
                continue;
            if (intAttribute(row, "r") == number)
                return row;
            return newRow(sheetData_.insert_child_before(qualified("row").c_str(), row), number);
        }
        return newRow(sheetData_.append_child(qualified("row").c_str()), number);
    }

    static pugi::xml_node newRow(pugi::xml_node row, int number) {
        row.append_attribute("r") = number;
        return row;
    }

    pugi::xml_node cellNode(pugi::xml_node row, int rowNumber, int column) {
        pugi::xml_node next;
        for (pugi::xml_node child : row.children()) {
            if (child.type() != pugi::node_element)
                continue;
            CellPosition position;
            parseCellReference(attributeValue(child, "r"), position);
            if (isElement(child, "c") && position.column == column)
                return child;
            if (!isElement(child, "c") || position.column > column) {
                next = child;
                break;
            }
        }
        // The row's span of columns is only a hint for readers; a new cell may fall outside it.
        row.remove_attribute("spans");
        pugi::xml_node cell = next ? row.insert_child_before(qualified("c").c_str(), next)
                                   : row.append_child(qualified("c").c_str());
        cell.append_attribute("r") = cellReference(rowNumber, column).c_str();
        return cell;
    }

    // Grows the sheet's dimension (the range it declares as used) to cover a set cell.
    void include(int row, int column) {
        pugi::xml_attribute reference = firstChild(worksheet_, "dimension").attribute("ref");
        const std::string_view text = reference.value();
        const std::size_t colon = text.find(':');
        CellPosition first, last;
        if (!reference || !parseCellReference(text.substr(0, colon), first) ||
            !parseCellReference(colon == std::string_view::npos ? text : text.substr(colon + 1), last) ||
            first.row == 0 || first.column == 0 || last.row == 0 || last.column == 0)
            return;
        const CellPosition from{std::min(first.row, row), std::min(first.column, column)};
        const CellPosition to{std::max(last.row, row), std::max(last.column, column)};
        if (from.row != to.row || from.column != to.column)
            reference.set_value(
                (cellReference(from.row, from.column) + ':' + cellReference(to.row, to.column)).c_str());
    }

    pugi::xml_node worksheet_;
    pugi::xml_node sheetData_;
    std::string prefix_;
    bool overwroteFormula_ = false;
};

void checkCells(const QString& templatePath, const QList<CellValue>& cells) {
    for (const CellValue& cell : cells)
        if (cell.row < 1 || cell.row > maxRows || cell.column < 1 || cell.column > maxColumns)
            throw WorkbookError(
                QStringLiteral("Ячейка (строка %1, столбец %2) лежит за пределами листа книги «%3»")
                    .arg(cell.row)
                    .arg(cell.column)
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
void dropCalcChain(const XlsxPackage& package, const WorkbookLayout& layout,
                   QHash<QString, QByteArray>& replaced, QStringList& removed) {
    if (layout.calcChainPart.isEmpty())
        return;
    removed.append(layout.calcChainPart);
    replaced.insert(layout.relationshipsPart,
                    withoutChildren(package, layout.relationshipsPart, [](const pugi::xml_node& node) {
                        return isElement(node, "Relationship") &&
                               std::string_view(attributeValue(node, "Type")).ends_with("/calcChain");
                    }));
    const QString contentTypes = QStringLiteral("[Content_Types].xml");
    const std::string partName = '/' + layout.calcChainPart.toStdString();
    replaced.insert(contentTypes,
                    withoutChildren(package, contentTypes, [&partName](const pugi::xml_node& node) {
                        return isElement(node, "Override") && attributeValue(node, "PartName") == partName;
                    }));
}

} // namespace

QString writeFilledCopy(const QString& templatePath, const QString& outputPath, int sheetNumber,
                        const QList<CellValue>& cells) {
    checkCells(templatePath, cells);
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
    SheetEditor editor(package, sheet.document_element());
    for (const CellValue& cell : cells)
        editor.set(cell);

    QHash<QString, QByteArray> replaced{{sheetPart, serialized(sheet)}};
    QStringList removed;
    if (editor.overwroteFormula())
        dropCalcChain(package, layout, replaced, removed);
    return package.writeCopy(outputPath, replaced, removed);
}

} // namespace xlsx
