#include "xlsx/XlsxReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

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
    EXPECT_EQ(read("excel_style.xlsx", "Данные"), expected);
}

TEST(XlsxReader, convertsSerialDaysOfThe1900System) {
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

INSTANTIATE_TEST_SUITE_P(
    XlsxReader, XlsxReaderErrors,
    testing::Values(
        BadWorkbook{"not_a_zip.xlsx", "Лист1",
                    "Файл «%1» не является книгой Excel (.xlsx): это не zip-архив"},
        BadWorkbook{"no_workbook.xlsx", "Лист1",
                    "Файл «%1» не является книгой Excel (.xlsx): в нём нет части «xl/workbook.xml»"},
        BadWorkbook{"lo_reference.xlsx", "Нет такого", "В книге «%1» нет листа «Нет такого»"},
        BadWorkbook{"lo_reference.xlsx", "спр_мерыегиссоецп", "В книге «%1» нет листа «спр_мерыегиссоецп»"},
        BadWorkbook{"missing.xlsx", "Лист1", "Файл «%1» не найден"}));

} // namespace
