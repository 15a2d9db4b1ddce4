/*
 * Checks the workbook reader against stored workbooks and against small ones built in a temporary
 * folder. The reading tests take a sheet through read() and compare the whole rectangle as text,
 * empty cells and rows included. The error tests compare the full message of the WorkbookError,
 * with %1 standing for the path. For damaged or oversized sheets, messageFor() writes a book
 * through sheet_workbook::write, reads it back and returns the message, so a case needs just its
 * XML and the expected text.
 */
#include "xlsx/XlsxReader.h"

#include "xlsx/SheetWorkbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// An empty name gives the folder of the fixtures itself, which the error cases use as a path that
// is not a regular file.
QString fixture(const char* name) {
    return QStringLiteral(TARVOLIN_FIXTURES "/xlsx/") + QString::fromUtf8(name);
}

// Plain strings, so that a failure prints the cells readably.
Rows read(const char* workbook, const char* sheet) {
    Rows rows;
    for (const QStringList& row : xlsx::readSheetRectangle(fixture(workbook), QString::fromUtf8(sheet))) {
        rows.emplace_back();
        for (const QString& cell : row)
            rows.back().push_back(cell.toStdString());
    }
    return rows;
}

std::vector<std::string> emptyRow(int width) {
    return std::vector<std::string>(width, std::string());
}

TEST(XlsxReader, readsWorkbookWrittenByLibreOffice) {
    // Each row has nine cells, as wide as the used range, so short rows are filled up with empty
    // strings. Spaces at the edges of a text are kept, and numbers use a decimal comma.
    const Rows expected = {
        {"Наименование", "ОГРН", "ИНН", "Дата", "Число", "Строка", "Логика", "Ошибка", "Дробь"},
        {" Мера с пробелом", "1022900000000", "2901000000", "15.01.2024", "42", "мера 42", "TRUE", "#N/A",
         "-3,5"},
        {"Строка 1\nСтрока 2", "   ", "", "", "", "", "", "", "0,3"},
        emptyRow(9),
        {"Последняя", "Последняя", "", "", "", "", "", "", ""},
        emptyRow(9), // three rows of coloured empty cells still belong to the used range
        emptyRow(9),
        emptyRow(9),
    };
    EXPECT_EQ(read("lo_reference.xlsx", "Спр_МерыЕгиссоЕЦП"), expected);
}

TEST(XlsxReader, readsWorkbookWrittenByOpenpyxl) {
    // Inline strings, absolute relationship targets, and the sheet stored in the first sheet file
    // although it is the second in the workbook.
    const Rows expected = {
        {"Наименование", "ЕГИССО", "РУВ", "ИНН", "КПП", "ОГРН", "ОКТМО", "Регион"},
        {"УСЗН г. Архангельск", "0001", "1234", "2901000000", "290101001", "1022900000000", "11701000", "29"},
        {" ОСЗН с пробелом", "0002", "РУВ-2", "", "", "", "1234,5", "первая\nвторая"},
        emptyRow(8),
        {"Последняя", "15.01.2024", "16.01.2024", "1E+20", "0,1", "TRUE", "   ", "-7"},
        emptyRow(8),
        emptyRow(8),
    };
    // Both sheets of the book are read, so each name has to lead to its own sheet file, whatever
    // the order in which the files are stored.
    EXPECT_EQ(read("openpyxl_reference.xlsx", "Спр_ОрганизацииЕгиссоЕЦП"), expected);
    EXPECT_EQ(read("openpyxl_reference.xlsx", "Прочее"), Rows{{"не тот лист"}});
}

TEST(XlsxReader, readsPartsAsTheDesktopSpreadsheetWritesThem) {
    // Prefixed elements, rows and cells without addresses, rich text with a phonetic run,
    // _xHHHH_ escapes, custom number formats and the 1904 date system.
    const Rows expected = {
        {"Рич текст", "Перенос\r\nстроки", "_x0041_ не экранирование", "   ", "", "", ""},
        {"01.01.1904", "15.01.2024", "5", "1,5", "15.01.2024", "7", ""},
        emptyRow(7),
        {"", "", "FALSE", "1 строка", "формула", "#DIV/0!", ""},
        emptyRow(7),
        emptyRow(7),
    };
    // In the 1904 system day 0 is 01.01.1904, so the same serial number means a date four years
    // and a day later than in the 1900 system.
    EXPECT_EQ(read("excel_style.xlsx", "Данные"), expected);
}

TEST(XlsxReader, convertsSerialDaysOfThe1900System) {
    // 29.02.1900 never existed, but the 1900 system counts it as day 60, between 28.02.1900 as 59
    // and 01.03.1900 as 61. Serials 0 and -1 lie before its first day and come out as plain
    // numbers.
    const Rows expected = {{"01.01.1900"}, {"28.02.1900"}, {"29.02.1900"}, {"01.03.1900"},
                           {"15.01.2024"}, {"16.01.2024"}, {"0"},          {"-1"}};
    EXPECT_EQ(read("dates_1900.xlsx", "Даты"), expected);
}

struct BadWorkbook {
    const char* file;
    const char* sheet;
    const char* message;
};

void PrintTo(const BadWorkbook& bad, std::ostream* out) {
    *out << bad.file << ", " << bad.sheet;
}

class XlsxReaderErrors : public testing::TestWithParam<BadWorkbook> {};

TEST_P(XlsxReaderErrors, nameTheFileAndTheFault) {
    const BadWorkbook& bad = GetParam();
    const QString path = QDir::toNativeSeparators(fixture(bad.file));
    try {
        xlsx::readSheetRectangle(fixture(bad.file), QString::fromUtf8(bad.sheet));
        FAIL() << "no error for " << bad.file;
    } catch (const xlsx::WorkbookError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QString::fromUtf8(bad.message).arg(path));
    }
}

// Sheet names are matched with their case, so the lower-case spelling of an existing name is not
// found. The checksum case asks for a sheet but fails on the styles part, so that part is unpacked
// as well.
INSTANTIATE_TEST_SUITE_P(
    XlsxReader, XlsxReaderErrors,
    testing::Values(
        BadWorkbook{"not_a_zip.xlsx", "Лист1",
                    "Файл «%1» не является книгой Excel (.xlsx): это не zip-архив"},
        BadWorkbook{"no_workbook.xlsx", "Лист1",
                    "Файл «%1» не является книгой Excel (.xlsx): в нём нет части «xl/workbook.xml»"},
        BadWorkbook{"lo_reference.xlsx", "Нет такого", "В книге «%1» нет листа «Нет такого»"},
        BadWorkbook{"lo_reference.xlsx", "спр_мерыегиссоецп", "В книге «%1» нет листа «спр_мерыегиссоецп»"},
        BadWorkbook{"missing.xlsx", "Лист1", "Файл «%1» не найден"},
        BadWorkbook{"bad_checksum.xlsx", "Даты",
                    "Файл «%1» повреждён: часть «xl/styles.xml» не распаковывается (CRC error)"},
        BadWorkbook{"", "Лист1", "«%1» не является обычным файлом"}));

// The message for a workbook of one sheet made of `sheetXml` (and shared strings, when given).
std::string messageFor(const QByteArray& sheetXml, const QByteArray& sharedStringsXml = {}) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("книга.xlsx"));
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns a string.
    EXPECT_TRUE(sheet_workbook::write(path, sheetXml, sharedStringsXml));
    try {
        xlsx::readSheetRectangle(path, QStringLiteral("Лист1"));
        return "no error";
    } catch (const xlsx::WorkbookError& error) {
        // The temporary folder has a new name on each run, so its path is turned back into %1
        // before comparing.
        return QString::fromUtf8(error.what())
            .replace(QDir::toNativeSeparators(path), u"%1"_qs)
            .toStdString();
    }
}

// The added 1 makes the result longer than totalSize even after the division rounds down: for the
// 6 bytes of <row/> and 8388608, 1398102 copies give 8388612 bytes. The piece must not be empty,
// since its size is the divisor.
QByteArray repeated(const QByteArray& piece, qint64 totalSize) {
    return piece.repeated(totalSize / piece.size() + 1);
}

// Cells and rows that no sheet can have are refused by name; so is a value that is no number.
TEST(XlsxReaderCells, outsideTheSheetOrNotANumberAreNamed) {
    using sheet_workbook::worksheet;
    // The last row of a sheet is 1048576 and the last column is XFD. A row or cell without an
    // address follows the one before it, so <row/> after row 1048576 is 1048577 and the cell after
    // XFD3 is XFE3. Common number parsers accept nan and inf, but a cell may not hold them.
    const std::pair<QByteArray, std::string> cases[] = {
        {worksheet("<row r=\"4000000000\"><c><v>1</v></c></row>"),
         "Файл «%1» повреждён: на листе «Лист1» строка с номером «4000000000» лежит за пределами листа"},
        {worksheet("<row r=\"-5\"/>"),
         "Файл «%1» повреждён: на листе «Лист1» строка с номером «-5» лежит за пределами листа"},
        {worksheet("<row r=\"1048576\"/><row/>"),
         "Файл «%1» повреждён: на листе «Лист1» строка с номером «1048577» лежит за пределами листа"},
        {worksheet("<row><c r=\"XFE1\"><v>1</v></c></row>"),
         "Файл «%1» повреждён: на листе «Лист1» ячейка XFE1 неверный адрес"},
        {worksheet("<row r=\"3\"><c r=\"XFD3\"/><c><v>1</v></c></row>"),
         "Файл «%1» повреждён: на листе «Лист1» ячейка XFE3 лежит за пределами листа"},
        {worksheet("<row r=\"2\"><c r=\"B2\"><v>nan</v></c></row>"),
         "Файл «%1» повреждён: на листе «Лист1» ячейка B2 содержит не число «nan»"},
        {worksheet("<row><c><v>-inf</v></c></row>"),
         "Файл «%1» повреждён: на листе «Лист1» ячейка A1 содержит не число «-inf»"},
    };
    for (const auto& [sheet, message] : cases)
        EXPECT_EQ(messageFor(sheet), message) << sheet.toStdString();
}

// Small files that would unpack or spread into gigabytes are refused before memory is taken.
TEST(XlsxReaderLimits, refuseSheetsOutOfProportionForAReference) {
    // XFD is column 16384 and the used area is counted from column A. 61 rows make 999424 cells,
    // within the limit of 1000000, and 62 rows make 1015808, so XFD62 is the cell named.
    QByteArray farCells;
    for (int row = 1; row <= 5000; ++row)
        farCells += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"XFD" + QByteArray::number(row) +
                    "\"><v>1</v></c></row>";
    EXPECT_EQ(messageFor(sheet_workbook::worksheet(farCells)),
              "Файл «%1» повреждён: на листе «Лист1» ячейка XFD62 выводит занятую область за предел в "
              "1000000 ячеек");

    // The sheet has no cells at all, so the declared size alone has to cause the refusal.
    const QByteArray hugeDimension =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<dimension ref=\"A1:XFD1048576\"/><sheetData/></worksheet>";
    EXPECT_EQ(messageFor(hugeDimension), "Файл «%1» повреждён: на листе «Лист1» объявленный размер листа "
                                         "A1:XFD1048576 выводит занятую область за предел в 1000000 ячеек");

    const QByteArray emptyRows = sheet_workbook::worksheet(repeated("<row/>", xlsx::maxPartSize));
    EXPECT_EQ(messageFor(emptyRows),
              "Файл «%1» повреждён: часть «xl/worksheets/sheet1.xml» распаковывается в " +
                  std::to_string(emptyRows.size()) + " байт, а для книги допустимо не больше 8388608");

    // The sheet is empty and uses no shared string, yet the size of that part is still checked.
    const QByteArray strings = "<sst>" + repeated("<si/>", xlsx::maxPartSize) + "</sst>";
    EXPECT_EQ(messageFor(sheet_workbook::worksheet({}), strings),
              "Файл «%1» повреждён: часть «xl/sharedStrings.xml» распаковывается в " +
                  std::to_string(strings.size()) + " байт, а для книги допустимо не больше 8388608");
}

TEST(XlsxReaderLimits, fileLargerThanAnyWorkbookIsNotRead) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("большой.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit of 16777216. The file has no zip content, so a message about its
    // size and not about a missing archive shows that the size is checked first.
    ASSERT_TRUE(file.resize(xlsx::maxWorkbookFileSize + 1));
    file.close();
    try {
        xlsx::readSheetRectangle(path, QStringLiteral("Лист1"));
        FAIL() << "no error";
    } catch (const xlsx::WorkbookError& error) {
        EXPECT_EQ(
            QString::fromUtf8(error.what()),
            QStringLiteral("Файл «%1» слишком велик для книги: 16777217 байт, допустимо не больше 16777216")
                .arg(QDir::toNativeSeparators(path)));
    }
}

#ifdef Q_OS_UNIX
// A pipe would be waited on without end and a device read without end.
TEST(XlsxReaderLimits, pipesAndDevicesAreNotOpened) {
    QTemporaryDir folder;
    const QString pipe = folder.filePath(QStringLiteral("канал.xlsx"));
    // The pipe has no writer, so opening it for reading in the usual way would block the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QStringLiteral("/dev/zero")}) {
        try {
            xlsx::readSheetRectangle(path, QStringLiteral("Лист1"));
            // Unlike FAIL, this does not return, so the second path is still tried.
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const xlsx::WorkbookError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      QStringLiteral("«%1» не является обычным файлом").arg(path));
        }
    }
}
#endif

} // namespace
