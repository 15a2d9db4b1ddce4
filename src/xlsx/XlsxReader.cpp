#include "xlsx/XlsxReader.h"

#include <QDate>
#include <QDir>

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace xlsx {

namespace {

// Texts made only of blanks are cell values too, so a lone whitespace child is kept.
constexpr unsigned textOptions =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
// More cells than this in the used rectangle means a broken file, not a reference table: a
// reference of a thousand rows of 16 columns has 16,000. The squared-off rectangle takes 24 bytes
// a cell even where the cell is empty, so the limit also bounds its memory (about 50 MB).
constexpr qint64 maxRectangleCells = 1'000'000;

// Element names as a part spells them. A part uses its root element's prefix (or none) for all
// its elements, so names are compared whole rather than split on every comparison.
struct ElementNames {
    explicit ElementNames(const pugi::xml_node& root) {
        const std::string_view rootName = root.name();
        const std::size_t colon = rootName.find(':');
        const std::string prefix(colon == std::string_view::npos ? std::string_view()
                                                                 : rootName.substr(0, colon + 1));
        row = prefix + "row";
        cell = prefix + "c";
        value = prefix + "v";
        inlineString = prefix + "is";
        text = prefix + "t";
        run = prefix + "r";
        item = prefix + "si";
    }
    std::string row, cell, value, inlineString, text, run, item;
};

bool named(const pugi::xml_node& node, const std::string& name) {
    return std::strcmp(node.name(), name.c_str()) == 0;
}

// The text of a string item (<si> or <is>): plain <t>, or the <t> of each rich-text run <r>;
// phonetic readings (<rPh>) are no part of the value.
QString itemText(const pugi::xml_node& item, const ElementNames& names) {
    std::string text;
    for (pugi::xml_node child : item.children()) {
        if (named(child, names.text))
            text += child.child_value();
        else if (named(child, names.run))
            text += child.child(names.text.c_str()).child_value();
    }
    return decodeEscapes(text);
}

std::vector<QString> readSharedStrings(const XlsxPackage& package, const WorkbookLayout& layout) {
    std::vector<QString> strings;
    if (layout.sharedStringsPart.isEmpty())
        return strings;
    pugi::xml_document document;
    parsePart(package, layout.sharedStringsPart, textOptions, document);
    const ElementNames names(document.document_element());
    for (pugi::xml_node item : document.document_element().children(names.item.c_str()))
        strings.push_back(itemText(item, names));
    return strings;
}

// For every cell style (the index a cell's "s" names) whether it shows numbers as dates.
std::vector<bool> readDateStyles(const XlsxPackage& package, const WorkbookLayout& layout) {
    if (layout.stylesPart.isEmpty())
        return {};
    pugi::xml_document document;
    parsePart(package, layout.stylesPart, pugi::parse_default, document);
    return dateStyles(document.document_element());
}

// Decimal text with the comma of the Russian settings and a capital exponent mark.
QString regionalNumber(const char* first, const char* last) {
    QString text = QString::fromLatin1(first, last - first);
    text.replace(QLatin1Char('.'), QLatin1Char(',')).replace(QLatin1Char('e'), QLatin1Char('E'));
    return text;
}

QString numberText(double value) {
    char buffer[64];
    constexpr double exactIntegers = 9007199254740992.0; // 2^53
    const std::to_chars_result end =
        value == std::trunc(value) && std::fabs(value) < exactIntegers
            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value))
            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return regionalNumber(buffer, end.ptr);
}

// Serial day numbers as the spreadsheet counts them: in the 1900 system day 1 is 01.01.1900 and
// day 60 is the 29.02.1900 that the system wrongly assumes; in the 1904 system day 0 is 01.01.1904.
// A serial outside the calendar keeps its number text, as the spreadsheet cannot show it as a date.
QString dateText(double serial, bool date1904) {
    constexpr double halfMillisecond = 0.5 / 86'400'000.0;
    constexpr double lastDay = 2'958'465.0; // 31.12.9999
    const double day = std::floor(serial + halfMillisecond);
    if (day < (date1904 ? 0.0 : 1.0) || day > lastDay)
        return numberText(serial);
    const qint64 days = static_cast<qint64>(day);
    if (date1904)
        return QDate(1904, 1, 1).addDays(days).toString(QStringLiteral("dd.MM.yyyy"));
    if (days == 60)
        return QStringLiteral("29.02.1900");
    const QDate epoch = days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    return epoch.addDays(days).toString(QStringLiteral("dd.MM.yyyy"));
}

// The used rectangle, grown cell by cell and squared off at the end.
class Rectangle {
public:
    // Whether the rectangle grown to this cell stays within maxRectangleCells; asked before
    // growing, so a far cell in a small file is refused before any memory is taken for it.
    bool fitsWith(int row, int column) const {
        return qint64(std::max(height_, row)) * std::max(width_, column) <= maxRectangleCells;
    }
    void include(int row, int column) {
        height_ = std::max(height_, row);
        width_ = std::max(width_, column);
    }
    void set(int row, int column, QString text) {
        include(row, column);
        if (rows_.size() < row)
            rows_.resize(row);
        QStringList& cells = rows_[row - 1];
        if (cells.size() < column)
            cells.resize(column);
        cells[column - 1] = std::move(text);
    }
    QList<QStringList> take() {
        rows_.resize(std::max(height_, 1));
        for (QStringList& cells : rows_)
            cells.resize(std::max(width_, 1));
        return std::move(rows_);
    }

private:
    QList<QStringList> rows_;
    int height_ = 0;
    int width_ = 0;
};

class SheetReader {
public:
    SheetReader(const XlsxPackage& package, const WorkbookLayout& layout, const QString& sheetName)
        : package_(package), sheetName_(sheetName), date1904_(layout.date1904),
          sharedStrings_(readSharedStrings(package, layout)), dateStyles_(readDateStyles(package, layout)) {}

    QList<QStringList> read(const QString& part) {
        readCells(part); // the parsed part is gone before the rectangle is squared off
        return rectangle_.take();
    }

private:
    void readCells(const QString& part) {
        pugi::xml_document document;
        parsePart(package_, part, textOptions, document);
        const pugi::xml_node worksheet = document.document_element();
        const ElementNames names(worksheet);
        includeDimension(firstChild(worksheet, "dimension").attribute("ref").value());
        int rowNumber = 0;
        for (pugi::xml_node row : firstChild(worksheet, "sheetData").children(names.row.c_str())) {
            rowNumber = nextRowNumber(row, rowNumber);
            readRow(row, rowNumber, names);
        }
    }

    // A row's own number, or the one after the previous row when it leaves its number out.
    int nextRowNumber(const pugi::xml_node& row, int previous) const {
        const pugi::xml_attribute given = row.attribute("r");
        const int number = given ? intAttribute(row, "r") : previous + 1;
        if (number < 1 || number > maxRows)
            throw package_.damaged(
                QStringLiteral("на листе «%1» строка с номером «%2» лежит за пределами листа")
                    .arg(sheetName_,
                         given ? QString::fromUtf8(given.value()) : QString::number(previous + 1)));
        return number;
    }

    void includeDimension(const char* reference) {
        std::string_view text(reference);
        text = text.substr(text.find(':') == std::string_view::npos ? 0 : text.find(':') + 1);
        CellPosition corner;
        if (!parseCellReference(text, corner))
            return;
        if (!rectangle_.fitsWith(corner.row, corner.column))
            throw tooManyCells(
                QStringLiteral("объявленный размер листа %1").arg(QString::fromUtf8(reference)));
        rectangle_.include(corner.row, corner.column);
    }

    void readRow(const pugi::xml_node& row, int rowNumber, const ElementNames& names) {
        int column = 0;
        for (pugi::xml_node cell : row.children(names.cell.c_str())) {
            CellPosition position;
            if (!parseCellReference(cell.attribute("r").value(), position))
                throw badCell(cell.attribute("r").value(), QStringLiteral("неверный адрес"));
            column = position.column > 0 ? position.column : column + 1;
            const int cellRow = position.row > 0 ? position.row : rowNumber;
            const std::string name = cellReference(cellRow, column);
            if (column > maxColumns)
                throw badCell(name, QStringLiteral("лежит за пределами листа"));
            if (!rectangle_.fitsWith(cellRow, column))
                throw tooManyCells(QStringLiteral("ячейка %1").arg(QString::fromStdString(name)));
            QString text = cellText(cell, name, names);
            if (text.isEmpty())
                rectangle_.include(cellRow, column);
            else
                rectangle_.set(cellRow, column, std::move(text));
        }
    }

    QString cellText(const pugi::xml_node& cell, const std::string& name, const ElementNames& names) const {
        const std::string_view type = cell.attribute("t").value();
        if (type == "inlineStr")
            return itemText(cell.child(names.inlineString.c_str()), names);
        const std::string_view value = cell.child(names.value.c_str()).child_value();
        if (value.empty())
            return {};
        if (type == "s")
            return sharedString(name, value);
        if (type == "str" || type == "e")
            return decodeEscapes(value);
        if (type == "b")
            return value == "1" || value == "true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type == "d")
            return isoDateText(name, value);
        return numericText(cell, name, value);
    }

    QString sharedString(const std::string& name, std::string_view value) const {
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), index);
        if (error != std::errc() || end != value.data() + value.size() || index >= sharedStrings_.size())
            throw badCell(name, QStringLiteral("ссылается на несуществующую общую строку"));
        return sharedStrings_[index];
    }

    // A spreadsheet stores only finite numbers; "nan" or "inf" in a value is a damaged cell.
    QString numericText(const pugi::xml_node& cell, const std::string& name, std::string_view value) const {
        double number = 0;
        const char* first = value.data() + (value.front() == '+' ? 1 : 0);
        const auto [end, error] = std::from_chars(first, value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(number))
            throw badCell(name, QStringLiteral("содержит не число «%1»").arg(QString::fromUtf8(value)));
        const std::size_t style = intAttribute(cell, "s");
        const bool date = style < dateStyles_.size() && dateStyles_[style];
        return date ? dateText(number, date1904_) : numberText(number);
    }

    QString isoDateText(const std::string& name, std::string_view value) const {
        const QDate date = QDate::fromString(QString::fromLatin1(value.substr(0, 10)), Qt::ISODate);
        if (!date.isValid())
            throw badCell(name, QStringLiteral("содержит не дату «%1»").arg(QString::fromUtf8(value)));
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    }

    WorkbookError badCell(std::string_view name, const QString& what) const {
        return package_.damaged(
            QStringLiteral("на листе «%1» ячейка %2 %3")
                .arg(sheetName_, QString::fromUtf8(name.data(), qsizetype(name.size())), what));
    }

    WorkbookError tooManyCells(const QString& where) const {
        return package_.damaged(
            QStringLiteral("на листе «%1» %2 выводит занятую область за предел в %3 ячеек")
                .arg(sheetName_, where)
                .arg(maxRectangleCells));
    }

    const XlsxPackage& package_;
    const QString sheetName_;
    const bool date1904_;
    const std::vector<QString> sharedStrings_;
    const std::vector<bool> dateStyles_;
    Rectangle rectangle_;
};

} // namespace

QList<QStringList> readSheetRectangle(const QString& workbookPath, const QString& sheetName) {
    const XlsxPackage package(workbookPath);
    const WorkbookLayout layout = readWorkbookLayout(package);
    for (const WorksheetPart& sheet : layout.worksheets)
        if (sheet.name == sheetName)
            return SheetReader(package, layout, sheetName).read(sheet.part);
    throw WorkbookError(
        QStringLiteral("В книге «%1» нет листа «%2»").arg(QDir::toNativeSeparators(workbookPath), sheetName));
}

} // namespace xlsx
