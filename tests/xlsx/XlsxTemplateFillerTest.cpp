/*
 * Fills cells of template workbooks with writeFilledCopy and checks both what the copy holds and
 * what it leaves as it was. The first group runs against three templates: each test writes a copy
 * into a temporary folder, then reads it back with the program's own reader, with openpyxl or with
 * LibreOffice, and skips when the outside program is absent. Separate tests use one template each
 * for formulas, rows without addresses and a sheet over the size limit. A table of failing writes
 * checks the start of the error text and that no file stays behind.
 */
#include "xlsx/XlsxTemplateFiller.h"
#include "support/Python.h"
#include "xlsx/CellList.h"
#include "xlsx/SheetWorkbook.h"
#include "xlsx/XlsxReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <map>
#include <string>

namespace {

using CellTexts = std::map<std::string, std::string>; // "B1" -> text, non-empty cells only

// TARVOLIN_FIXTURES must be a string literal from the build, because it is joined to the rest of
// the path at compile time.
QString fixture(const char* name) {
    return QStringLiteral(TARVOLIN_FIXTURES "/xlsx/") + QString::fromUtf8(name);
}

// Each entry is row, column and value, both counted from 1, so {3, 27} is AA3, past the
// single-letter columns. The texts are chosen for what XML tends to lose: E7 starts with a space,
// and A12 has a carriage return, a tab, a control character that XML 1.0 forbids, and a literal
// _x0041_ that must not come back as the letter A.
CellList filledCells() {
    return {{1, 2, QStringLiteral("29")},        {3, 27, QStringLiteral("далеко")},
            {5, 1, QStringLiteral("Решение 2")}, {5, 2, QStringLiteral("между")},
            {5, 3, QStringLiteral("новое")},     {6, 1, QStringLiteral("шесть")},
            {7, 5, QStringLiteral(" пробел")},   {12, 1, QStringLiteral("строка\r\nдва\tтаб _x0041_ \x01")}};
}

// What the second sheet of both templates holds after filledCells are set.
const CellTexts filledSheet = {
    {"A1", "Код региона:"},
    {"B1", "29"},
    {"AA3", "далеко"},
    {"A4", "Номер решения"},
    {"A5", "Решение 2"},
    {"B5", "между"},
    {"C5", "новое"},
    {"A6", "шесть"},
    {"E7", " пробел"},
    {"A8", "ниже"},
    {"A12", "строка\r\nдва\tтаб _x0041_ \x01"},
};

// The reader's rows and columns are zero-based and cell references are not, hence the + 1:
// rows[2][26] becomes "AA3". Leaving out empty cells lets two sheets compare equal even when one
// rectangle is padded wider than the other.
CellTexts nonEmptyCells(const QList<QStringList>& rows) {
    CellTexts cells;
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows[row].size(); ++column)
            if (!rows[row][column].isEmpty())
                cells[xlsx::cellReference(row + 1, column + 1)] = rows[row][column].toStdString();
    return cells;
}

// The worksheet XML of a workbook, for looking at single cells.
void loadSheet(const QString& workbook, int sheetNumber, pugi::xml_document& document) {
    const xlsx::XlsxPackage package(workbook);
    // sheetNumber counts from 1, as in writeFilledCopy, while the list of worksheets starts at 0.
    // The number is not checked here, so callers must pass a sheet that exists.
    xlsx::parsePart(package, xlsx::readWorkbookLayout(package).worksheets[sheetNumber - 1].part,
                    pugi::parse_default, document);
}

std::string styleOf(const QString& workbook, int sheetNumber, const char* reference) {
    pugi::xml_document document;
    loadSheet(workbook, sheetNumber, document);
    // Matching by local-name() finds the cell whether or not the sheet's XML uses a namespace
    // prefix.
    const std::string path = std::string("//*[local-name()='c'][@r='") + reference + "']";
    const pugi::xml_node cell = document.select_node(path.c_str()).node();
    // A cell without a style gives an empty text, so a missing cell needs a text of its own to be
    // told apart from it.
    return cell ? cell.attribute("s").value() : "no such cell";
}

QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

// Every entry of the copy but `except` holds the same bytes as in the template.
void expectEntriesUnchanged(const QString& templatePath, const QString& copyPath, const QStringList& except) {
    const xlsx::XlsxPackage original(templatePath), copy(copyPath);
    // The names are sorted because the order of entries in the zip may differ. This comparison
    // includes the entries in `except`: their bytes may change, but they must still exist, and
    // nothing may be added.
    EXPECT_EQ(sorted(copy.entryNames()), sorted(original.entryNames()));
    for (const QString& name : original.entryNames()) {
        if (!except.contains(name)) {
            EXPECT_EQ(copy.read(name), original.read(name)) << name.toStdString();
        }
    }
}

// The parameter is the file name of a template. googletest builds a new object for each test, so
// each one gets its own folder, and the files in it are deleted when the test ends.
class XlsxTemplateFiller : public testing::TestWithParam<const char*> {
protected:
    QString templatePath() const { return fixture(GetParam()); }
    QString filledCopy() {
        const QString output = folder.filePath(QStringLiteral("Мера_fact-1.xlsx"));
        CellList cells = filledCells();
        xlsx::writeFilledCopy(templatePath(), output, 2, cells);
        return output;
    }
    QTemporaryDir folder;
};

TEST_P(XlsxTemplateFiller, setsCellsOfTheSecondSheetAndKeepsTheRest) {
    const QString copy = filledCopy();
    EXPECT_EQ(nonEmptyCells(xlsx::readSheetRectangle(copy, QStringLiteral("Данные"))), filledSheet);
    EXPECT_EQ(xlsx::readSheetRectangle(copy, QStringLiteral("Титул")),
              xlsx::readSheetRectangle(templatePath(), QStringLiteral("Титул")));
    // Comparing bare style indexes is enough, because the check of unchanged entries below covers
    // the style table they point into.
    for (const char* styled : {"B1", "A5", "C5"})
        EXPECT_EQ(styleOf(copy, 2, styled), styleOf(templatePath(), 2, styled)) << styled;

    const xlsx::XlsxPackage package(copy);
    // worksheets[1] is the second sheet, the one that was filled; its part is the sole entry
    // allowed to differ.
    expectEntriesUnchanged(templatePath(), copy, {xlsx::readWorkbookLayout(package).worksheets[1].part});
    pugi::xml_document sheet;
    loadSheet(copy, 2, sheet);
    // The range has to grow to take in the new cells: AA3 sets the last column and A12 the last
    // row.
    EXPECT_STREQ(sheet.select_node("//*[local-name()='dimension']").node().attribute("ref").value(),
                 "A1:AA12");
}

// The spreadsheet programs themselves must accept the copy, not only our reader.
TEST_P(XlsxTemplateFiller, copyOpensInOpenpyxl) {
    SKIP_WITHOUT_OPENPYXL();
    const QString script = QStringLiteral(
        "import json, sys, openpyxl\n"
        "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[1]\n"
        "print(json.dumps({c.coordinate: c.value for row in sheet.iter_rows() for c in row if c.value}))\n");
    QProcess python;
    // The script goes in through -c, so the path of the copy arrives as sys.argv[1].
    python.start(pythonWithOpenpyxl(), {QStringLiteral("-c"), script, filledCopy()});
    // The wait also fails when Python cannot be started. An exception in the script shows up as a
    // nonzero exit code instead, and its traceback is printed with the failure.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject cells = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    CellTexts read;
    // toString() yields an empty text for a JSON value that is not a string. B1 must therefore be
    // stored as the text "29"; a number 29 would fail the comparison below.
    for (auto it = cells.begin(); it != cells.end(); ++it)
        read[it.key().toStdString()] = it.value().toString().toStdString();
    // openpyxl leaves the _xHHHH_ escapes of a text as they are stored.
    EXPECT_TRUE(read["A12"].starts_with("строка")) << read["A12"];
    // Its start was checked above; the rest holds escapes that differ from filledSheet, so the
    // cell leaves both sides.
    read.erase("A12");
    CellTexts expected = filledSheet;
    expected.erase("A12");
    EXPECT_EQ(read, expected);
}

// Numbers and dates are cells of their kind, so that a spreadsheet totals and sorts them; a cell
// keeps its fill, and a date gets a style that shows it as a date.
TEST_P(XlsxTemplateFiller, numbersAndDatesAreCellsOfTheirKindInOpenpyxl) {
    SKIP_WITHOUT_OPENPYXL();
    // D5 gets no value at all, which covers writing an empty cell, and 29 February checks the day
    // count on a leap day.
    CellList cells{{1, 2, xlsx::Number{"29"}}, {5, 1, xlsx::Number{"-1000.75"}}, {5, 2, xlsx::Number{"3"}},
                   {5, 3, QDate(2024, 1, 15)}, {5, 4, std::monostate()},         {6, 1, QDate(2024, 2, 29)},
                   {6, 2, QDate(1899, 12, 31)}}; // before the spreadsheet's calendar: a text
    const QString copy = folder.filePath(QStringLiteral("числа.xlsx"));
    xlsx::writeFilledCopy(templatePath(), copy, 2, cells);
    // Four facts are returned for each cell: type, whether it is a date, the value as text and the
    // fill colour. The template goes through the same function, so its fills serve as the expected
    // ones.
    const QString script = QStringLiteral("import json, sys, openpyxl\n"
                                          "def cells(path):\n"
                                          "    sheet = openpyxl.load_workbook(path).worksheets[1]\n"
                                          "    return {c: [sheet[c].data_type, sheet[c].is_date, "
                                          "str(sheet[c].value), sheet[c].fill.fgColor.rgb]\n"
                                          "            for c in ['B1', 'A5', 'B5', 'C5', 'D5', 'A6', 'B6']}\n"
                                          "print(json.dumps([cells(sys.argv[1]), cells(sys.argv[2])]))\n");
    QProcess python;
    // The order of the arguments decides the order of the output: read[0] is the copy and read[1]
    // the template.
    python.start(pythonWithOpenpyxl(), {QStringLiteral("-c"), script, copy, templatePath()});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray read = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    const QJsonObject written = read[0].toObject(), original = read[1].toObject();
    const auto expect = [&](const char* cell, const char* type, bool date, const char* value) {
        const QJsonArray got = written[QLatin1String(cell)].toArray();
        EXPECT_EQ(got[0].toString(), QLatin1String(type)) << cell;
        EXPECT_EQ(got[1].toBool(), date) << cell;
        EXPECT_EQ(got[2].toString(), QString::fromUtf8(value)) << cell;
        EXPECT_EQ(got[3], original[QLatin1String(cell)].toArray()[3])
            << cell << ": the fill is the template's";
    };
    expect("B1", "n", false, "29");
    expect("A5", "n", false, "-1000.75");
    expect("B5", "n", false, "3");
    // A date in a workbook is a number shown through a date format, and openpyxl reports "d" only
    // when the cell's style has such a format. This line thus checks the value and the style
    // together.
    expect("C5", "d", true, "2024-01-15 00:00:00");
    // openpyxl gives an empty cell the type "n", and str() turns its missing value into "None".
    expect("D5", "n", false, "None");
    expect("A6", "d", true, "2024-02-29 00:00:00");
    expect("B6", "s", false, "31.12.1899");
}

TEST_P(XlsxTemplateFiller, copyOpensInLibreOffice) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString copy = filledCopy();
    QTemporaryDir converted;
    QProcess libreOffice;
    // A profile inside the temporary folder keeps the conversion apart from the user's own
    // settings and from a LibreOffice that is already running.
    libreOffice.start(soffice, {QStringLiteral("-env:UserInstallation=file://") +
                                    converted.filePath(QStringLiteral("profile")),
                                QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                QStringLiteral("xlsx"), QStringLiteral("--outdir"), converted.path(), copy});
    ASSERT_TRUE(libreOffice.waitForFinished(180000));
    // The converter keeps the file name and changes only the folder, so the name must match the
    // one in filledCopy().
    const QString resaved = converted.filePath(QStringLiteral("Мера_fact-1.xlsx"));
    ASSERT_TRUE(QFile::exists(resaved)) << libreOffice.readAllStandardError().toStdString();
    CellTexts expected = filledSheet;
    expected["A12"] = "строка\nдва\tтаб _x0041_ \x01"; // the spreadsheet keeps no carriage returns in cells
    EXPECT_EQ(nonEmptyCells(xlsx::readSheetRectangle(resaved, QStringLiteral("Данные"))), expected);
}

// worksheets_last_template.xlsx: the changed sheet lies behind every unchanged entry of the zip.
INSTANTIATE_TEST_SUITE_P(Templates, XlsxTemplateFiller,
                         testing::Values("lo_template.xlsx", "openpyxl_template.xlsx",
                                         "worksheets_last_template.xlsx"));

// The calculation chain lists the cells that hold formulas. Writing below the formula must leave
// it alone, while replacing the formula in B1 would leave an entry that points to a plain text.
TEST(XlsxTemplateFillerCalcChain, isDroppedOnlyWhenAFormulaIsOverwritten) {
    const QString templatePath = fixture("excel_style.xlsx");
    QTemporaryDir folder;
    const QString kept = folder.filePath(QStringLiteral("kept.xlsx"));
    CellList belowTheFormula{{6, 1, QStringLiteral("без формулы")}};
    xlsx::writeFilledCopy(templatePath, kept, 2, belowTheFormula);
    // The comparison of entry names inside this call also shows that no part was dropped from the
    // copy.
    expectEntriesUnchanged(templatePath, kept, {QStringLiteral("xl/worksheets/second.xml")});

    const QString dropped = folder.filePath(QStringLiteral("dropped.xlsx"));
    CellList overTheFormula{{1, 2, QStringLiteral("29")}};
    xlsx::writeFilledCopy(templatePath, dropped, 2, overTheFormula);
    const xlsx::XlsxPackage package(dropped);
    // Removing the part alone would leave dangling references, so its relationship and its content
    // type have to go too.
    EXPECT_FALSE(package.contains(QStringLiteral("xl/calcChain.xml")));
    EXPECT_FALSE(package.read(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("calcChain"));
    EXPECT_FALSE(package.read(QStringLiteral("[Content_Types].xml")).contains("calcChain"));
    // The relationships were rewritten, and the sheets are found through them, so both sheets must
    // still be reachable.
    EXPECT_EQ(xlsx::readWorkbookLayout(package).worksheets.size(), 2);
    EXPECT_EQ(xlsx::readSheetRectangle(dropped, QStringLiteral("Второй"))[0],
              QStringList({QStringLiteral("Код региона:"), QStringLiteral("29")}));
    EXPECT_EQ(styleOf(dropped, 2, "B1"), "1");
}

TEST(XlsxTemplateFillerAddresses, newRowsFitBetweenRowsWithoutAddresses) {
    // The first sheet of this template numbers its first rows and cells by position only.
    const QString templatePath = fixture("excel_style.xlsx");
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copy.xlsx"));
    CellList cells{{1, 7, QStringLiteral("G1")}, {3, 2, QStringLiteral("вставка")}};
    xlsx::writeFilledCopy(templatePath, copy, 1, cells);
    QList<QStringList> expected = xlsx::readSheetRectangle(templatePath, QStringLiteral("Данные"));
    // Indexing into the template's own rectangle works because it already has at least three rows
    // and seven columns. The equality below then also requires that the rectangle does not grow
    // and that the unaddressed cells keep their places.
    expected[2][1] = QStringLiteral("вставка");
    expected[0][6] = QStringLiteral("G1");
    EXPECT_EQ(xlsx::readSheetRectangle(copy, QStringLiteral("Данные")), expected);
    pugi::xml_document sheet;
    loadSheet(copy, 1, sheet);
    // pugixml compares names as written, prefix included, so the inserted row and cell must carry
    // the sheet's x: prefix as well as explicit addresses.
    EXPECT_TRUE(sheet.select_node("//x:row[@r='3']/x:c[@r='B3'][@t='inlineStr']/x:is/x:t"));
}

// One write that must fail. The column is 1 in every case, so only the sheet, the row and the
// files vary. The name becomes part of the test's name and may hold only letters, digits and
// underscores.
struct FailingWrite {
    const char* name;
    const char* templateName;
    const char* output; // relative to a fresh folder
    int sheetNumber;
    int row;
    const char* message; // %1 the template, %2 the output
};

// googletest finds this function by the type of its argument; without it a failure would print the
// raw bytes of the struct.
void PrintTo(const FailingWrite& failing, std::ostream* out) {
    *out << failing.name;
}

class XlsxTemplateFillerErrors : public testing::TestWithParam<FailingWrite> {};

TEST_P(XlsxTemplateFillerErrors, leaveNoFile) {
    const FailingWrite& failing = GetParam();
    QTemporaryDir folder;
    // This folder must be the sole entry left at the end. It also keeps the final listing from
    // passing merely because nothing was listed.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Папка")));
    const QString templatePath = fixture(failing.templateName);
    const QString output = folder.filePath(QString::fromUtf8(failing.output));
    try {
        CellList cells{{failing.row, 1, QStringLiteral("x")}};
        xlsx::writeFilledCopy(templatePath, output, failing.sheetNumber, cells);
        // FAIL() returns from the test, so the checks after the try block run only when the
        // expected error was thrown.
        FAIL() << "no error";
    } catch (const xlsx::WorkbookError& error) {
        const QString message = QString::fromUtf8(error.what());
        const QString expected = QString::fromUtf8(failing.message)
                                     .replace(QStringLiteral("%1"), QDir::toNativeSeparators(templatePath))
                                     .replace(QStringLiteral("%2"), QDir::toNativeSeparators(output));
        // Only the start is compared, because the message for the missing folder goes on after its
        // colon with a reason that is not fixed here.
        EXPECT_TRUE(message.startsWith(expected)) << message.toStdString();
    }
    // Hidden entries are listed too, so a temporary file left beside the output is caught as well
    // as a partial workbook.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Папка")});
}

// The cases fail at different points: opening the template, finding the sheet, checking the row,
// unpacking a part and writing the output. In damagedPart the broken entry is the styles, not the
// sheet being filled, so an unchanged part must be verified as well.
INSTANTIATE_TEST_SUITE_P(
    XlsxTemplateFiller, XlsxTemplateFillerErrors,
    testing::Values(FailingWrite{"missingFolder", "lo_template.xlsx", "Нет папки/out.xlsx", 2, 5,
                                 "Не удалось записать книгу «%2»: "},
                    FailingWrite{"noSuchSheet", "lo_template.xlsx", "out.xlsx", 3, 5,
                                 "В книге «%1» нет листа с номером 3 (листов в книге: 2)"},
                    FailingWrite{"rowOutsideTheSheet", "lo_template.xlsx", "out.xlsx", 2, 0,
                                 "Ячейка (строка 0, столбец 1) лежит за пределами листа книги «%1»"},
                    FailingWrite{"notAWorkbook", "not_a_zip.xlsx", "out.xlsx", 2, 5,
                                 "Файл «%1» не является книгой Excel (.xlsx): это не zip-архив"},
                    FailingWrite{
                        "damagedPart", "bad_checksum.xlsx", "out.xlsx", 1, 5,
                        "Файл «%1» повреждён: часть «xl/styles.xml» не распаковывается (CRC error)"}),
    [](const testing::TestParamInfo<FailingWrite>& instance) { return std::string(instance.param.name); });

// A template whose sheet unpacks to gigabytes would be copied into every workbook written from it.
TEST(XlsxTemplateFillerLimits, hugeSheetIsRefusedWithItsSize) {
    QTemporaryDir folder;
    const QString templatePath = folder.filePath(QStringLiteral("шаблон.xlsx"));
    // The division rounds down, so one more row is added to pass the limit. For 8388608 bytes it
    // gives 1398101, and 1398102 rows of 6 bytes take 8388612 even before the XML around them.
    const QByteArray sheet =
        sheet_workbook::worksheet(QByteArray("<row/>").repeated(xlsx::maxPartSize / 6 + 1));
    ASSERT_TRUE(sheet_workbook::write(templatePath, sheet));
    const QString output = folder.filePath(QStringLiteral("out.xlsx"));
    try {
        CellList cells{{1, 1, QStringLiteral("x")}};
        xlsx::writeFilledCopy(templatePath, output, 1, cells);
        FAIL() << "no error";
    } catch (const xlsx::WorkbookError& error) {
        // The whole message is compared, so the reported size must be the exact unpacked length of
        // the sheet, not the limit or the packed size.
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral(
                      "Файл «%1» повреждён: часть «xl/worksheets/sheet1.xml» распаковывается в %2 байт, а "
                      "для книги допустимо не больше 8388608")
                      .arg(QDir::toNativeSeparators(templatePath))
                      .arg(sheet.size()));
    }
    EXPECT_FALSE(QFileInfo::exists(output));
}

} // namespace
