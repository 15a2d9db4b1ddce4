// The two CSV imports: their log lines, header checks, filters, conversions, and the errors that
// take a file back whole.

#include "import/CsvImport.h"
#include "import/ImportTestFiles.h"
#include "support/TestRun.h"

#include <QSignalSpy>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The headings are compared with the log character for character, so a change of wording in an
// import's log has to be made here too. readingLog puts the heading between two copies of the
// rule.
const QString egissoHeading = u"Импорт данных из файла CSV подготовленного к загрузке в ЕГИССО"_qs;
const QString sfrHeading = u"Импорт данных из файла CSV выписки из СФР"_qs;
const QString rule = QString(114, u'-');

// The order of these 23 names is a contract with egissoLine, which writes its values in the same
// order. The tests that remove or reverse names split this string at semicolons, so no name may
// contain one.
const QString egissoHeader =
    u"RecType;LMSZID;categoryID;ONMSZCode;SNILS_recip;FamilyName_recip;Name_recip;Patronymic_recip;Gender_"
    u"recip;"
    "BirthDate_recip;SNILS_reason;FamilyName_reason;Name_reason;Patronymic_reason;Gender_reason;BirthDate_"
    "reason;"
    "decision_date;dateStart;dateFinish;FormCode;amount;measuryCode;equivalentAmount"_qs;

// A data line under egissoHeader.
QString egissoLine(const QString& recType, const QString& snils, const QString& family) {
    // snils and family go in unquoted, as the fifth and sixth of 23 values. A caller that needs a
    // semicolon inside a value has to pass the quotes itself, as the test with "Ким; Ли" does.
    return recType + u";1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;cat;4523;"_qs + snils + u';' + family +
           u";Пётр;Иванович;М;01.02.1980;987-654-321 00;Иванова;Анна;Петровна;Ж;03.04.2010;"
           "05.01.2024;06.01.2024;31.12.2024;01;1234,50;m1;980.00"_qs;
}

// These 17 names include neither a record type nor a gender. That is why the SFR tests expect a
// dash in both gender columns and see every data line stored.
const QString sfrHeader =
    u"Внутренний ГУИД ЛМСЗ;Код ОНМСЗ;СНИЛС получателя;Фамилия получателя;Имя получателя;"
    "Отчество получателя;Дата рождения получателя;СНИЛС лица-основания;Фамилия лица-основания;"
    "Имя лица-основания;Отчество лица-основания;Дата рождения лица-основания;"
    "Дата принятия решения;Дата начала действия ФН;Дата окончания действия ФН;"
    "Размер назначения;Сумма-эквивалент"_qs;

// The birth date is the seventh of 17 values. The five values about the second person and the end
// date are left empty, so each line made here also shows that empty values, dates among them, are
// accepted.
QString sfrLine(const QString& birthDate) {
    return u"5b2d9f40-77aa-4e0c-8d21-6c4b1e0f7a02;4524;123-456-789 01;Сидорова;Мария;Ивановна;"_qs +
           birthDate + u";;;;;;2024-03-05;2024-03-06;;1500.5;1 200,00"_qs;
}

// What one import logged and returned.
struct Imported {
    QStringList lines;
    // Counts the error lines of the log, which are separate from the returned text: a path that
    // names no regular file gives 1 here and leaves errors empty.
    int errorLines;
    // Empty after a successful import, but also when the path was turned down before reading, so a
    // test of that case has to look at the log as well.
    QString errors;
};

// GoogleTest builds a new fixture for each test, so storage starts empty there. Inside one test
// the storage is shared by all imports, and row counts add up from one import to the next unless a
// file is refused.
class CsvImportTest : public ::testing::Test {
protected:
    QString writeFile(const QByteArray& bytes) { return writeNewFile(run.home, bytes); }
    // The lines are joined, not ended, by CR LF: the last one runs to the end of the file without
    // a line break. The test that shortens a file during its import relies on this.
    QString writeLines(const QStringList& lines) { return writeFile(lines.join(u"\r\n").toUtf8()); }

    // Imports into the run's storage, with a log of this import alone.
    Imported importWith(
        const imports::Layout& layout, const QString& path,
        const imports::Admission& admission = [](const imports::FileFingerprint&) { return true; }) {
        // A new log for each call lets the tests compare the whole list of lines even after
        // several imports into the same storage.
        base::Log log;
        // The import has to finish before the result is put together, because the log's lines and
        // error count are taken from it afterwards. The default admission accepts every file; a
        // test can pass its own to act in the middle of an import.
        const QString errors =
            imports::importFile(layout, path, run.storage, run.chance.today(), log, run.progress, admission);
        return {log.lines(), log.errorCount(), errors};
    }
    Imported importEgisso(const QString& path) { return importWith(imports::egissoLayout(), path); }
    Imported importSfr(const QString& path) { return importWith(imports::sfrLayout(), path); }

    // The log of an import that got as far as reading `path`.
    static QStringList readingLog(const QString& heading, const QString& path) {
        // Refused files are expected to have exactly these five lines too, since their errors are
        // returned and not logged. The first line is an empty one before the rule.
        return {QString(), rule, heading, rule, u"Начинаю импорт данных из файла "_qs + path};
    }

    QString column(int row, int col) const { return run.storage.cell(row, col); }

    TestRun run;
};

// Of the five data lines two are stored: the record type is compared without regard to case but
// with its spaces, so "fact" passes while " Fact" and "Fact " do not.
TEST_F(CsvImportTest, EgissoStoresFactLinesAsTheyStand) {
    const QString path = writeLines(
        {egissoHeader, egissoLine(u"Fact"_qs, u"123-456-789 01"_qs, u"Петров"_qs),
         egissoLine(u"fact"_qs, u"1"_qs, u"a"_qs), egissoLine(u" Fact"_qs, u"2"_qs, u"b"_qs),
         egissoLine(u"Fact "_qs, u"3"_qs, u"c"_qs), egissoLine(u"Fact"_qs, u"222"_qs, u"\"Ким; Ли\""_qs)});
    const Imported imported = importEgisso(path);

    EXPECT_EQ(imported.lines, readingLog(egissoHeading, path));
    EXPECT_EQ(imported.errorLines, 0);
    EXPECT_EQ(imported.errors, QString());
    ASSERT_EQ(run.storage.rowCount(), 2);
    // The list follows the storage columns from 0 to 18, not the order of the file: the ONMSZ code
    // is fourth in the file and last here. Values stay as text, so "1234,50" keeps its comma and
    // "980.00" its point. The file's category, form code and measure code have no place in the
    // list.
    const QStringList expected = {u"1"_qs,          u"123-456-789 01"_qs, u"Петров"_qs,
                                  u"Пётр"_qs,       u"Иванович"_qs,       u"М"_qs,
                                  u"01.02.1980"_qs, u"987-654-321 00"_qs, u"Иванова"_qs,
                                  u"Анна"_qs,       u"Петровна"_qs,       u"Ж"_qs,
                                  u"03.04.2010"_qs, u"05.01.2024"_qs,     u"06.01.2024"_qs,
                                  u"31.12.2024"_qs, u"1234,50"_qs,        u"980.00"_qs,
                                  u"4523"_qs};
    for (int col = 0; col < expected.size(); ++col)
        EXPECT_EQ(column(0, col), expected[col]) << "column " << col;
    EXPECT_EQ(column(0, Col_Mera_EGISSO_IdentifikatorLMSZ), u"1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01"_qs);
    // The columns from this one on must stay empty except for the LMSZ identifier checked above,
    // so a value stored in a wrong column is noticed.
    for (int col = Col_ONMSZ_sprOrg_name; col < storageDataColCount; ++col) {
        if (col != Col_Mera_EGISSO_IdentifikatorLMSZ) {
            EXPECT_TRUE(column(0, col).isEmpty()) << "column " << col;
        }
    }
    // The fifth data line becomes row 1 with record number 2: numbers count the stored rows, and
    // lines that were filtered out leave no gap. Its quoted surname keeps the semicolon and does
    // not shift the name after it.
    EXPECT_EQ(column(1, Col_NomerZapisi), u"2"_qs);
    EXPECT_EQ(column(1, Col_Poluchatel_Family), u"Ким; Ли"_qs);
    EXPECT_EQ(column(1, Col_Poluchatel_Name), u"Пётр"_qs);
}

TEST_F(CsvImportTest, HeaderFieldsAreFoundInAnyOrderAndCase) {
    // Reversed, upper case, with an extra column and a repeated name (the first one counts).
    QStringList names = egissoHeader.split(u';');
    // Names and values are reversed alike, so each value stays under its name. Reading by fixed
    // position would then put amounts where the surname belongs.
    std::reverse(names.begin(), names.end());
    QStringList header;
    for (const QString& name : names)
        header.append(name.toUpper());
    header.prepend(u"Лишнее"_qs);
    // The header now holds SNILS_RECIP and, at its end, snils_recip, which are the same name when
    // case is ignored. The values under them are 111 and 999, and the check for 111 below proves
    // that the first column is used.
    header.append(u"snils_recip"_qs);
    QStringList values = egissoLine(u"Fact"_qs, u"111"_qs, u"Орлов"_qs).split(u';');
    std::reverse(values.begin(), values.end());
    values.prepend(u"x"_qs);
    values.append(u"999"_qs);

    importEgisso(writeLines({header.join(u';'), values.join(u';')}));
    ASSERT_EQ(run.storage.rowCount(), 1);
    EXPECT_EQ(column(0, Col_Poluchatel_SNILS), u"111"_qs);
    EXPECT_EQ(column(0, Col_Poluchatel_Family), u"Орлов"_qs);
    EXPECT_EQ(column(0, Col_Mera_SummaEcvivalent), u"980.00"_qs);
}

// The errors are returned as pieces that each begin with a space and end with a semicolon, so
// several can follow one another in one string.
TEST_F(CsvImportTest, MissingHeaderFieldsAreListedInTableOrder) {
    struct Case {
        QStringList removed;
        QString errors;
    };
    // The second case removes amount, FormCode and RecType in that order, yet the message names
    // RecType, FormCode and amount, as they stand in the header. FormCode is required although its
    // value is not among those stored.
    const Case cases[] = {
        {{u"FormCode"_qs}, u" Не найдено поле FormCode;"_qs},
        {{u"amount"_qs, u"FormCode"_qs, u"RecType"_qs},
         u" Не найдено поле RecType; Не найдено поле FormCode; Не найдено поле amount;"_qs},
    };
    for (const Case& c : cases) {
        QStringList names = egissoHeader.split(u';');
        for (const QString& name : c.removed)
            names.removeOne(name);
        const QString path = writeLines({names.join(u';'), egissoLine(u"Fact"_qs, u"1"_qs, u"a"_qs)});
        const Imported imported = importEgisso(path);
        EXPECT_EQ(imported.lines, readingLog(egissoHeading, path));
        EXPECT_EQ(imported.errors, c.errors);
        EXPECT_EQ(run.storage.rowCount(), 0);
    }
}

TEST_F(CsvImportTest, FilesWithoutHeaderOrRecords) {
    struct Case {
        QByteArray bytes;
        QString errors;
    };
    const QByteArray header = egissoHeader.toUtf8();
    // A file that holds nothing but a byte-order mark counts as having no header, like an empty
    // one. This message has no leading space and no closing semicolon, unlike the one for a header
    // without records, where blank lines do not count as records.
    const Case cases[] = {
        {"", u"Заголовок импортируемого файла не найден"_qs},
        {"\xEF\xBB\xBF", u"Заголовок импортируемого файла не найден"_qs},
        {header, u" Записи в импортируемом файле не найдены;"_qs},
        {header + "\r\n", u" Записи в импортируемом файле не найдены;"_qs},
        {header + "\r\n\r\n\n", u" Записи в импортируемом файле не найдены;"_qs},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(c.bytes);
        const Imported imported = importEgisso(path);
        EXPECT_EQ(imported.lines, readingLog(egissoHeading, path));
        EXPECT_EQ(imported.errors, c.errors);
        EXPECT_EQ(run.storage.rowCount(), 0);
    }
}

// A path that names no regular file stops the import before it reads; a device or a pipe
// is never opened, so it cannot be read without end or wait for a writer.
TEST_F(CsvImportTest, NoRegularFileIsNotRead) {
    const QString notFound = u"не найден, процедура импорта остановлена"_qs;
    const QString notRegular = u" не является обычным файлом, процедура импорта остановлена"_qs;
    struct Case {
        QString path;
        QString message;
    };
    // A name that does not exist, an empty path and a directory all give the same "not found"
    // message; the other message is for things that exist but are neither a file nor a directory.
    QList<Case> cases = {
        {run.path(u"нет.csv"_qs), notFound}, {QString(), notFound}, {run.home.path(), notFound}};
#ifdef Q_OS_UNIX
    const QString pipe = run.path(u"канал.csv"_qs);
    // The pipe has no writer, so an import that opened it for reading in the usual blocking way
    // would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    cases.append({{u"/dev/zero"_qs, notRegular}, {pipe, notRegular}});
#endif
    for (const Case& c : cases) {
        const Imported imported = importEgisso(c.path);
        // The message about the file takes the place of the line that announces the start of
        // reading, so the list again has five lines.
        EXPECT_EQ(imported.lines,
                  (QStringList{QString(), rule, egissoHeading, rule, u"Файл "_qs + c.path + c.message}));
        EXPECT_EQ(imported.errorLines, 1);
        // The error was logged and is not returned a second time. An empty result therefore does
        // not by itself mean that rows were imported.
        EXPECT_EQ(imported.errors, QString());
        EXPECT_EQ(run.storage.rowCount(), 0);
    }
}

// Blank lines carry no record and are passed over; the data lines around them are kept.
TEST_F(CsvImportTest, BlankLinesArePassedOver) {
    // The same line is used twice and both copies are stored: equal records are not merged. The
    // blank lines come with both kinds of line break, CR LF between the records and LF at the end.
    const QString line = egissoLine(u"Fact"_qs, u"1"_qs, u"Петров"_qs);
    const QString path =
        writeFile((egissoHeader + u"\r\n"_qs + line + u"\r\n\r\n"_qs + line + u"\n\n"_qs).toUtf8());
    const Imported imported = importEgisso(path);
    EXPECT_EQ(imported.lines, readingLog(egissoHeading, path));
    EXPECT_EQ(imported.errors, QString());
    EXPECT_EQ(run.storage.rowCount(), 2);
}

TEST_F(CsvImportTest, LongLinesAreNotCut) {
    // The surname takes 10000 bytes in UTF-8, two for each letter. The last value of the line is
    // checked as well, because a cut line would lose its end first.
    const QString family(5000, u'Щ');
    importEgisso(writeLines({egissoHeader, egissoLine(u"Fact"_qs, u"1"_qs, family)}));
    ASSERT_EQ(run.storage.rowCount(), 1);
    EXPECT_EQ(column(0, Col_Poluchatel_Family), family);
    EXPECT_EQ(column(0, Col_Mera_SummaEcvivalent), u"980.00"_qs);
}

TEST_F(CsvImportTest, EncodingsOfTheFile) {
    const QString text =
        egissoHeader + u"\r\n"_qs + egissoLine(u"Fact"_qs, u"1"_qs, u"Ёлкина"_qs) + u"\r\n"_qs;
    // With WriteBom an encoder puts the mark before the first text it encodes and not before later
    // ones, so each encoder here serves one file.
    QStringEncoder utf16le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder utf16be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    const QByteArray files[] = {toWindows1251(text), text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8(),
                                utf16le.encode(text), utf16be.encode(text)};
    for (const QByteArray& bytes : files)
        importEgisso(writeFile(bytes));
    // Each file adds one row, so the row number is also the index in files, and a failure message
    // names the encoding that went wrong.
    ASSERT_EQ(run.storage.rowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(column(row, Col_Poluchatel_Family), u"Ёлкина"_qs) << "file " << row;
        EXPECT_EQ(column(row, Col_LicoOsnovanie_SurName), u"Петровна"_qs) << "file " << row;
    }
}

TEST_F(CsvImportTest, ASecondImportAppendsAndNumbersOn) {
    const QString path =
        writeLines({egissoHeader, egissoLine(u"Fact"_qs, u"1"_qs, u"a"_qs),
                    egissoLine(u"Fact"_qs, u"2"_qs, u"b"_qs), egissoLine(u"Fact"_qs, u"3"_qs, u"c"_qs)});
    importEgisso(path);
    importEgisso(path);
    ASSERT_EQ(run.storage.rowCount(), 6);
    // Record numbers run on from 1 to 6 while the SNILS values repeat as 1, 2, 3, 1, 2, 3. For row
    // 4 that means number 5 and SNILS 2.
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(column(row, Col_NomerZapisi), QString::number(row + 1));
        EXPECT_EQ(column(row, Col_Poluchatel_SNILS), QString::number(row % 3 + 1));
    }
}

// A line that cannot be read takes back every row of its file; rows imported before stay.
TEST_F(CsvImportTest, AStoppedImportLeavesStorageAsItWas) {
    // This row is in storage before the refused files and has SNILS 1, while their good lines have
    // 2 and 3. The check at the end of the loop can thus tell a kept row from one that was wrongly
    // left behind.
    importEgisso(writeLines({egissoHeader, egissoLine(u"Fact"_qs, u"1"_qs, u"a"_qs)}));
    QStringList shortLine = egissoLine(u"Fact"_qs, u"2"_qs, u"b"_qs).split(u';');
    shortLine = shortLine.mid(0, 6); // up to FamilyName_recip
    struct Case {
        QString badLine;
        QString errors;
    };
    // The bad line is the fourth of its file, after the header, a good record and one of another
    // type; numbering counts the header and skipped lines. "Fact;x" lacks everything from the
    // third field on, yet the message names the fourth, ONMSZCode, because a lacking category is
    // no error. An open quote in that same third field is one, since it spoils the division of the
    // whole line.
    const Case cases[] = {
        {shortLine.join(u';'), u" Строка 4: нет поля Name_recip;"_qs},
        {u"Fact;x"_qs, u" Строка 4: нет поля ONMSZCode;"_qs},
        // A quoted value with a line break comes as two lines: the first one is named.
        {u"Fact;id;\"кате\r\nгория\";4523"_qs,
         u" Строка 4: кавычка, открытая в поле 3, не закрыта до конца строки; перевод строки внутри "
         "значения не допускается;"_qs},
    };
    for (const Case& c : cases) {
        // Lines with another record type are not read beyond it, short or not.
        const QString path = writeLines({egissoHeader, egissoLine(u"Fact"_qs, u"2"_qs, u"b"_qs),
                                         u"Other;x"_qs, c.badLine, egissoLine(u"Fact"_qs, u"3"_qs, u"c"_qs)});
        const Imported imported = importEgisso(path);
        EXPECT_EQ(imported.lines, readingLog(egissoHeading, path));
        EXPECT_EQ(imported.errors, c.errors);
        ASSERT_EQ(run.storage.rowCount(), 1);
        EXPECT_EQ(column(0, Col_Poluchatel_SNILS), u"1"_qs);
    }
}

TEST_F(CsvImportTest, AFileThatCannotBeReadIsReported) {
#ifdef Q_OS_UNIX
    // The superuser may read a file whatever its permissions say, so the import would succeed and
    // the checks below would fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
#else
    GTEST_SKIP() << "permissions cannot take a file's reading away on Windows";
#endif
    const QString path = writeLines({egissoHeader, egissoLine(u"Fact"_qs, u"1"_qs, u"a"_qs)});
    // The file still exists and is a regular one, so it passes the check of the path and the start
    // of reading is logged. The failure comes afterwards and is returned as an error.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    const Imported imported = importEgisso(path);
    EXPECT_EQ(imported.lines, readingLog(egissoHeading, path));
    // Just the beginning is compared, as the reason after the colon is not fixed by this test.
    EXPECT_TRUE(imported.errors.startsWith(u" Не удалось прочитать файл "_qs + path + u": "_qs))
        << imported.errors.toStdString();
    EXPECT_EQ(run.storage.rowCount(), 0);
}

// A damaged file is refused whole, naming where it is damaged; the rows before it stay.
TEST_F(CsvImportTest, DamagedFilesAreRefusedWhole) {
    importEgisso(writeLines({egissoHeader, egissoLine(u"Fact"_qs, u"0"_qs, u"a"_qs)}));

    // A UTF-8 file without a mark, one byte of line 17 broken.
    QStringList lines = {egissoHeader};
    for (int i = 1; i < 30; ++i)
        lines.append(egissoLine(u"Fact"_qs, QString::number(i), u"Петров"_qs));
    QByteArray badUtf8 = lines.join(u"\r\n").toUtf8();
    const qsizetype line17 = badUtf8.indexOf(egissoLine(u"Fact"_qs, u"16"_qs, u"Петров"_qs).toUtf8());
    const qsizetype family = badUtf8.indexOf("Петров", line17);
    // The byte FF occurs nowhere in UTF-8, so the file is damaged exactly here, whatever bytes
    // surround it.
    badUtf8[family] = '\xFF';

    // The same lines in UTF-16 whose last byte is lost.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // A last line of n characters takes 2n bytes, and without its last byte 2n - 1 remain. The
    // byte at that position is half a character, and it is the one the message names.
    const QByteArray oddUtf16 = QByteArray(utf16.encode(lines.join(u"\r\n"))).chopped(1);

    // 600000 letters of two bytes make 1200000 bytes, above the limit of 1048576. The line stands
    // between good ones, so the record read before it has to be taken back too.
    const QString tooLong = egissoLine(u"Fact"_qs, u"2"_qs, QString(600000, u'Щ'));
    struct Case {
        QByteArray bytes;
        QString reason;
    };
    const Case cases[] = {
        {badUtf8, u"файл в кодировке UTF-8 повреждён: строка 17, байт %1 не является частью символа"_qs.arg(
                      family - line17 + 1)},
        {oddUtf16, u"файл в кодировке UTF-16 повреждён: строка 30, байт %1 не является частью символа"_qs.arg(
                       2 * lines.last().size() - 1)},
        {(QStringList{egissoHeader, lines[1], tooLong, lines[2]}.join(u'\n')).toUtf8(),
         u"строка 3 длиннее 1048576 байт, в файле с записями таких строк не бывает"_qs},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(c.bytes);
        const Imported imported = importEgisso(path);
        EXPECT_EQ(imported.lines, readingLog(egissoHeading, path));
        EXPECT_EQ(imported.errors, u" Не удалось прочитать файл "_qs + path + u": "_qs + c.reason + u';');
        EXPECT_EQ(run.storage.rowCount(), 1);
    }
}

// A file without a byte-order mark, in either layout: mostly UTF-8, it is UTF-8 however short,
// and a byte outside UTF-8 in it is damage; mostly Windows-1251, it is Windows-1251, pairs of its
// bytes that look like UTF-8 by chance included; Windows-1251 with UTF-8 text among it fits
// neither. Nothing is guessed: what is not read is refused whole, naming where.
TEST_F(CsvImportTest, AFileWithoutAMarkIsUtf8OrWindows1251OrRefused) {
    struct FileLayout {
        const char* name;
        std::function<Imported(const QString&)> import;
        QString header;
        std::function<QString(const QString& family)> line;
    };
    const FileLayout layouts[] = {
        {"ЕГИССО", [this](const QString& path) { return importEgisso(path); }, egissoHeader,
         [](const QString& family) { return egissoLine(u"Fact"_qs, u"123-456-789 01"_qs, family); }},
        {"СФР", [this](const QString& path) { return importSfr(path); }, sfrHeader,
         [](const QString& family) { return sfrLine(u"1990-01-01"_qs).replace(u"Сидорова"_qs, family); }},
    };
    enum Bytes { Utf8, Windows1251, Utf8WithBadByte };
    // Where a fault lies: a record's line and the byte its surname starts at, or the header's
    // first byte when the header is in Windows-1251 and has no Latin names.
    enum Fault { None, Damage, Mixed };
    struct Case {
        const char* name;
        QList<std::pair<QString, Bytes>> records; // surname and bytes; the header as most records
        Fault fault;
        int textRecord; // from 1: the record with the damage, or the UTF-8 text of a mixed file
        int badRecord;  // from 1: a mixed file's first record in Windows-1251
    };
    // The majority decides: one Windows-1251 record among four in UTF-8 is damage at record 5,
    // while one UTF-8 record among four in Windows-1251 makes the file mixed. In the case with
    // capitals, П and Ё are the bytes CF A8 in Windows-1251, which also form a valid UTF-8 pair;
    // such pairs must not count as UTF-8 text.
    const Case cases[] = {
        {"one record in Windows-1251", {{u"Петрова"_qs, Windows1251}}, None, 0, 0},
        {"Windows-1251 with capitals before Ё that make UTF-8 pairs",
         {{u"ПЁТРОВА"_qs, Windows1251}, {u"ФЁДОРОВ"_qs, Windows1251}},
         None,
         0,
         0},
        {"one record in UTF-8 with one bad byte", {{u"Петрова"_qs, Utf8WithBadByte}}, Damage, 1, 0},
        {"three records in UTF-8, one bad byte in the second",
         {{u"Петрова"_qs, Utf8}, {u"Сидоров"_qs, Utf8WithBadByte}, {u"Ёлкина"_qs, Utf8}},
         Damage,
         2,
         0},
        {"four records in UTF-8 and one in Windows-1251",
         {{u"Петрова"_qs, Utf8},
          {u"Сидоров"_qs, Utf8},
          {u"Ёлкина"_qs, Utf8},
          {u"Иванов"_qs, Utf8},
          {u"Кузнецова"_qs, Windows1251}},
         Damage,
         5,
         0},
        {"one record in UTF-8 among four in Windows-1251",
         {{u"Петрова"_qs, Windows1251},
          {u"Сидоров"_qs, Windows1251},
          {u"Ёлкина"_qs, Utf8},
          {u"Иванов"_qs, Windows1251},
          {u"Кузнецова"_qs, Windows1251}},
         Mixed,
         3,
         1},
    };
    for (const FileLayout& layout : layouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + ": " + c.name);
            const auto windows1251Count =
                std::count_if(c.records.begin(), c.records.end(),
                              [](const auto& record) { return record.second == Windows1251; });
            // The header follows a strict majority of the records: 4 of 5 gives 8 > 5 and
            // Windows-1251, 1 of 5 gives 2 > 5, which is false, and UTF-8.
            const bool headerInWindows1251 = 2 * windows1251Count > c.records.size();
            QByteArray bytes = headerInWindows1251 ? toWindows1251(layout.header) : layout.header.toUtf8();
            for (const auto& [family, encoding] : c.records) {
                const QString line = layout.line(family);
                QByteArray lineBytes = encoding == Windows1251 ? toWindows1251(line) : line.toUtf8();
                // The surname's index in characters serves as an index in bytes, which holds
                // because everything before it on the line is ASCII. With a Cyrillic value in
                // front the wrong byte would be broken.
                if (encoding == Utf8WithBadByte)
                    lineBytes[line.indexOf(family)] = '\xFF';
                bytes += "\r\n" + lineBytes;
            }
            // Storage is not cleared between cases or layouts, so the checks below count from
            // here.
            const int rowsBefore = run.storage.rowCount();
            const QString path = writeFile(bytes);
            const Imported imported = layout.import(path);

            // Surnames start after ASCII in both layouts: their byte is their character's place.
            const auto surnameByte = [&](int record) {
                // Records are counted from 1 in the case table, and so are bytes in the messages.
                // The result is 67 for the EGISSO layout and 58 for the SFR one.
                return layout.line(c.records[record - 1].first).indexOf(c.records[record - 1].first) + 1;
            };
            QString reason;
            if (c.fault == Damage) {
                reason = u"файл в кодировке UTF-8 повреждён: строка %1, байт %2 не является частью символа"_qs
                             .arg(c.textRecord + 1)
                             .arg(surnameByte(c.textRecord));
            } else if (c.fault == Mixed) {
                const bool latinHeader = layout.header == egissoHeader;
                reason =
                    u"кодировка файла не определена: в нём есть и текст в UTF-8 (строка %1, байт %2), и "
                    u"байты вне UTF-8 (строка %3, байт %4); сохраните весь файл в UTF-8 или в Windows-1251"_qs
                        .arg(c.textRecord + 1)
                        .arg(surnameByte(c.textRecord))
                        .arg(latinHeader ? c.badRecord + 1 : 1)
                        .arg(latinHeader ? surnameByte(c.badRecord) : 1);
            }
            EXPECT_EQ(imported.errors,
                      reason.isEmpty() ? QString()
                                       : u" Не удалось прочитать файл "_qs + path + u": "_qs + reason + u';');
            // A refused file must leave no rows, not even from records that precede the fault.
            if (!reason.isEmpty()) {
                EXPECT_EQ(run.storage.rowCount(), rowsBefore);
                continue;
            }
            ASSERT_EQ(run.storage.rowCount(), rowsBefore + c.records.size());
            for (int i = 0; i < c.records.size(); ++i)
                EXPECT_EQ(column(rowsBefore + i, Col_Poluchatel_Family), c.records[i].first);
        }
    }
}

// A file written to during the import, here its last record cut short after the first pass,
// is refused rather than stored as the reader happened to find it.
TEST_F(CsvImportTest, AFileThatChangesDuringTheImportIsRefused) {
    const QString path = writeLines(
        {egissoHeader, egissoLine(u"Fact"_qs, u"1"_qs, u"a"_qs), egissoLine(u"Fact"_qs, u"2"_qs, u"b"_qs)});
    // Changed between the first pass and the reading of the records.
    const Imported imported =
        importWith(imports::egissoLayout(), path, [&path](const imports::FileFingerprint&) {
            // The three bytes taken off turn the last value from "980.00" into "980". The record
            // still has all its fields, so parsing alone would accept it with a changed amount;
            // noticing that the file has changed is what stops the import.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            file.resize(file.size() - 3);
            return true;
        });
    EXPECT_EQ(imported.lines, readingLog(egissoHeading, path));
    EXPECT_EQ(imported.errors,
              u" Не удалось прочитать файл "_qs + path + u": файл изменился во время чтения;"_qs);
    EXPECT_EQ(run.storage.rowCount(), 0);
}

// An exception in the middle of an import takes back the rows of its file. Out of memory is
// returned as the import's error; any other exception goes on to the caller.
TEST_F(CsvImportTest, AnExceptionTakesBackTheRowsOfTheFile) {
    QStringList lines = {egissoHeader};
    for (int i = 0; i < 2500; ++i)
        lines.append(egissoLine(u"Fact"_qs, QString::number(i), u"a"_qs));
    const QString path = writeLines(lines);
    // This import runs before the failing slot is connected, so it completes and provides the 2500
    // rows that must survive both failures.
    importEgisso(path);
    ASSERT_EQ(run.storage.rowCount(), 2500);

    // Thrown once 2000 rows of the next import are in.
    run.progress.setStepInterval(0);
    // The slot holds this variable by reference, so one connection serves both exceptions. It has
    // to be set before an import reaches position 2000, because calling an empty std::function
    // throws an exception of its own.
    std::function<void()> failure;
    QObject::connect(&run.progress, &base::Progress::stepped, &run.progress, [&failure](int position) {
        if (position == 2000)
            failure();
    });
    QSignalSpy finished(&run.progress, &base::Progress::finished);

    failure = [] { throw std::runtime_error("failure"); };
    EXPECT_THROW(importEgisso(path), std::runtime_error);
    EXPECT_EQ(run.storage.rowCount(), 2500);
    // The progress has to be ended even when the exception passes through to the caller.
    EXPECT_EQ(finished.size(), 1);

    failure = [] { throw std::bad_alloc(); };
    const Imported imported = importEgisso(path);
    EXPECT_EQ(imported.lines, readingLog(egissoHeading, path));
    EXPECT_EQ(imported.errors, u" Недостаточно памяти, чтобы импортировать файл "_qs + path +
                                   u"; записи файла не добавлены;"_qs);
    EXPECT_EQ(run.storage.rowCount(), 2500);
    EXPECT_EQ(finished.size(), 2);
}

TEST_F(CsvImportTest, ProgressCountsTheDataLinesAndEndsOnEveryPath) {
    QStringList lines = {egissoHeader};
    // Odd numbers are facts and even ones plans, so 1250 of the 2500 lines are stored, while the
    // progress counts all of them.
    for (int i = 0; i < 2500; ++i)
        lines.append(egissoLine(i % 2 ? u"Fact"_qs : u"Plan"_qs, QString::number(i), u"a"_qs));
    const QString path = writeLines(lines);
    run.progress.setStepInterval(0);
    QSignalSpy started(&run.progress, &base::Progress::started);
    QSignalSpy changed(&run.progress, &base::Progress::stepped);
    QSignalSpy finished(&run.progress, &base::Progress::finished);
    importEgisso(path);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0][0].toInt(), 2500);
    QList<int> positions;
    for (const QList<QVariant>& signal : changed)
        positions.append(signal[0].toInt());
    // Steps come at every thousandth line and at the last one. Positions count from 0, so the last
    // is 2499 and the text shows "2499 из 2500" even at the end.
    EXPECT_EQ(positions, (QList<int>{0, 1000, 2000, 2499}));
    EXPECT_EQ(changed.last()[1].toString(), u"Обработка записи: 2499 из 2500"_qs);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(run.storage.rowCount(), 1250);

    // A path that is not found still sends finished, without a started before it. A receiver of
    // these signals has to cope with an end that had no beginning.
    importEgisso(run.path(u"нет.csv"_qs));
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(finished.size(), 2);
}

TEST_F(CsvImportTest, SfrConvertsItsValues) {
    // The second record has letters in one SNILS, a point and a hyphen in the other, no birth date
    // for the recipient, and a closing semicolon that makes the seventeenth value empty.
    const QString path =
        writeFile("\xEF\xBB\xBF" + (sfrHeader.toUpper() + u"\n"_qs + sfrLine(u"1985-7-9"_qs) + u"\n"_qs +
                                    u"id2;4530;АБВ 1x2;Ф;И;О;;012.345-678 99;Ф2;И2;О2;2015-01-31;;;;,5;"_qs)
                                       .toUtf8());
    const Imported imported = importSfr(path);
    EXPECT_EQ(imported.lines, readingLog(sfrHeading, path));
    EXPECT_EQ(imported.errors, QString());
    ASSERT_EQ(run.storage.rowCount(), 2);
    // The SNILS keeps its digits alone, dates change from year first to day first with zeros
    // added, so 1985-7-9 becomes 09.07.1985, and 1500.5 gets a decimal comma. The equivalent "1
    // 200,00" keeps its space. Empty dates stay empty, and each gender becomes a dash.
    const QStringList expected = {u"1"_qs,        u"12345678901"_qs, u"Сидорова"_qs,   u"Мария"_qs,
                                  u"Ивановна"_qs, u"-"_qs,           u"09.07.1985"_qs, QString(),
                                  QString(),      QString(),         QString(),        u"-"_qs,
                                  QString(),      u"05.03.2024"_qs,  u"06.03.2024"_qs, QString(),
                                  u"1500,5"_qs,   u"1 200,00"_qs,    u"4524"_qs};
    for (int col = 0; col < expected.size(); ++col)
        EXPECT_EQ(column(0, col), expected[col]) << "column " << col;
    EXPECT_EQ(column(0, Col_Mera_EGISSO_IdentifikatorLMSZ), u"5b2d9f40-77aa-4e0c-8d21-6c4b1e0f7a02"_qs);
    EXPECT_EQ(column(1, Col_Poluchatel_SNILS), u"12"_qs);
    // The leading zero survives because the digits are kept as text and not turned into a number.
    EXPECT_EQ(column(1, Col_LicoOsnovanie_SNILS), u"01234567899"_qs);
    EXPECT_EQ(column(1, Col_LicoOsnovanie_Pol), u"-"_qs);
    EXPECT_EQ(column(1, Col_LicoOsnovanie_BirthDate), u"31.01.2015"_qs);
    EXPECT_EQ(column(1, Col_Mera_Summa), u",5"_qs);
    EXPECT_TRUE(column(1, Col_Mera_SummaEcvivalent).isEmpty());
}

TEST_F(CsvImportTest, SfrStopsOnADateItCannotRead) {
    importSfr(writeLines({sfrHeader, sfrLine(u"1990-01-01"_qs)}));
    struct Case {
        QString birthDate;
        QString errors;
    };
    // These are a date with the day first, one with a time after it, two spaces, and a day that
    // does not exist, 2023 being no leap year. Spaces are an error, whereas a truly empty date is
    // accepted.
    const Case cases[] = {
        {u"05.03.2024"_qs,
         u" Строка 3: в поле Дата рождения получателя не дата в формате ГГГГ-ММ-ДД: «05.03.2024»;"_qs},
        {u"2024-03-05 10:00"_qs,
         u" Строка 3: в поле Дата рождения получателя не дата в формате ГГГГ-ММ-ДД: «2024-03-05 10:00»;"_qs},
        {u"  "_qs, u" Строка 3: в поле Дата рождения получателя не дата в формате ГГГГ-ММ-ДД: «  »;"_qs},
        {u"2023-02-29"_qs,
         u" Строка 3: в поле Дата рождения получателя не дата в формате ГГГГ-ММ-ДД: «2023-02-29»;"_qs},
    };
    for (const Case& c : cases) {
        const QString path = writeLines({sfrHeader, sfrLine(u"1990-01-01"_qs), sfrLine(c.birthDate)});
        const Imported imported = importSfr(path);
        EXPECT_EQ(imported.lines, readingLog(sfrHeading, path));
        EXPECT_EQ(imported.errors, c.errors);
        EXPECT_EQ(run.storage.rowCount(), 1);
    }
}

TEST_F(CsvImportTest, SfrHeaderAndShortLines) {
    // Russian names in a UTF-8 file without a mark are found; a record-type column is not needed.
    QStringList names = sfrHeader.split(u';');
    names.removeOne(u"Сумма-эквивалент"_qs);
    names.removeOne(u"Код ОНМСЗ"_qs);
    QString path = writeLines({names.join(u';'), sfrLine(QString())});
    EXPECT_EQ(importSfr(path).errors, u" Не найдено поле Код ОНМСЗ; Не найдено поле Сумма-эквивалент;"_qs);

    // Three values cover the fields up to the recipient's SNILS, so the fourth, the surname, is
    // the first one found lacking.
    path = writeLines({sfrHeader, u"id;4530;1"_qs});
    EXPECT_EQ(importSfr(path).errors, u" Строка 2: нет поля Фамилия получателя;"_qs);
    // A line break in the quoted last value leaves its rest as a line of its own.
    path = writeLines({sfrHeader, sfrLine(QString()).replace(u"1 200,00"_qs, u"\"1 200\r\n00\""_qs)});
    EXPECT_EQ(importSfr(path).errors, u" Строка 2: кавычка, открытая в поле 17, не закрыта до конца строки; "
                                      "перевод строки внутри значения не допускается;"_qs);
    EXPECT_EQ(run.storage.rowCount(), 0);
}

// A file's layout is told by its header line alone, decoded as the import decodes it; the data
// lines after it are not looked at.
TEST_F(CsvImportTest, LayoutIsToldByTheHeaderLine) {
    // Layouts are compared by address, so this test needs both functions to return the same object
    // at every call.
    const imports::Layout* egisso = &imports::egissoLayout();
    const imports::Layout* sfr = &imports::sfrLayout();
    QStringEncoder utf16le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringList egissoLacksOne = egissoHeader.split(u';');
    // One name fewer still counts as this layout. If it did not, the user would learn that the
    // file is unknown instead of which field it lacks.
    egissoLacksOne.removeLast();
    const QByteArray sfrData = (u"\r\n"_qs + sfrLine(u"1990-01-01"_qs)).toUtf8();
    struct Case {
        const char* what;
        QByteArray bytes;
        const imports::Layout* layout;
    };
    // Three of the layout's names in a table of four columns are not enough to claim it. A blank
    // first line is not skipped here: it is taken as the header and matches nothing.
    const Case cases[] = {
        {"ЕГИССО, UTF-8, LF",
         egissoHeader.toUtf8() + '\n' + egissoLine(u"Fact"_qs, u"1"_qs, u"a"_qs).toUtf8(), egisso},
        {"ЕГИССО, upper case, CR LF, no data", egissoHeader.toUpper().toUtf8() + "\r\n", egisso},
        {"ЕГИССО lacking a field: its import names the field", egissoLacksOne.join(u';').toUtf8(), egisso},
        {"СФР, UTF-8 with BOM, CR LF", "\xEF\xBB\xBF" + sfrHeader.toUtf8() + sfrData, sfr},
        {"СФР, UTF-8 without BOM", sfrHeader.toUtf8() + sfrData, sfr},
        {"СФР, Windows-1251", toWindows1251(sfrHeader) + "\r\n", sfr},
        {"СФР, UTF-16 LE with BOM", utf16le.encode(sfrHeader + u"\r\n"_qs), sfr},
        {"СФР, header only, no line break", sfrHeader.toUtf8(), sfr},
        {"a few ЕГИССО names in another table", "RecType;SNILS_recip;Name_recip;Сумма\r\n", nullptr},
        {"another CSV", "Фамилия;Имя;Сумма\r\nИванов;Иван;100\r\n", nullptr},
        {"the header on the second line", "\r\n" + egissoHeader.toUtf8(), nullptr},
        {"empty file", QByteArray(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const imports::LayoutRecognition recognition = imports::recognizeLayout(writeFile(c.bytes));
        EXPECT_EQ(recognition.layout, c.layout);
        // A file that was read but not recognized, even an empty one, gives no read error. A null
        // layout together with a text in readError, as for the absent file below, means that the
        // file could not be read.
        EXPECT_EQ(recognition.readError, QString());
    }
    const imports::LayoutRecognition missing = imports::recognizeLayout(run.home.filePath(u"нет.csv"_qs));
    EXPECT_EQ(missing.layout, nullptr);
    EXPECT_FALSE(missing.readError.isEmpty());
}

} // namespace
