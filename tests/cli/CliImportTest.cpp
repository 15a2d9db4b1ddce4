// The import steps of tarvolin-cli on small files, checked against the dumped table.

#include "cli/CliTestSupport.h"
#include "import/ImportTestFiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Ends with a slash so that file names are appended directly; TARVOLIN_FIXTURES has to be a string
// literal for the two pieces to join.
const QString fixtures = QStringLiteral(TARVOLIN_FIXTURES "/import/");

// EXPECT_TRUE is used because the ASSERT macros work only in functions returning void. A file that
// can't be opened fails the test and yields an empty array.
QByteArray readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(CliImport, BothImportsAppendToOneTable) {
    CliHome home;
    const QString dump = home.filePath(QStringLiteral("storage.csv"));
    // The steps share one run and one table, so dump-storage comes last to write what both imports
    // left.
    const CliResult run = home.run({u"import-egisso"_qs, fixtures + u"egisso_small.csv"_qs, u"import-sfr"_qs,
                                    fixtures + u"sfr_small.csv"_qs, u"dump-storage"_qs, dump});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // The line breaks on both sides keep a count such as 13 from matching. The counts are of the
    // whole table: 3 after the first import, 5 after the second, which added 2.
    EXPECT_TRUE(run.output.contains(u"\nВ таблице 3 записей\n"_qs));
    EXPECT_TRUE(run.output.contains(u"\nВ таблице 5 записей\n"_qs));
    EXPECT_EQ(readAll(dump), readAll(fixtures + u"small.expected.csv"_qs));
}

// The same file twice, by any name, is refused the second time; the table keeps one copy.
TEST(CliImport, AFileImportedBeforeIsRefused) {
    CliHome home;
    // Same bytes under another name, so only a comparison of contents can catch the repeat.
    const QString copy = home.write(u"копия.csv"_qs, readAll(fixtures + u"egisso_small.csv"_qs));
    const QString dump = home.filePath(QStringLiteral("storage.csv"));
    const CliResult run =
        home.run({u"import-egisso"_qs, fixtures + u"egisso_small.csv"_qs, u"import-egisso"_qs, copy,
                  u"import-sfr"_qs, fixtures + u"sfr_small.csv"_qs, u"dump-storage"_qs, dump});
    // The refusal sets the status but does not end the run: the dump below still holds the records
    // of import-sfr, the step after it.
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
    EXPECT_TRUE(
        run.output.contains(u"\nФайл "_qs + copy + u" совпадает по содержимому с файлом "_qs + fixtures +
                            u"egisso_small.csv, уже импортированным в этом сеансе (импорт № 1), записи "
                            u"файла не добавлены\n"_qs))
        << run.output.toStdString();
    EXPECT_EQ(readAll(dump), readAll(fixtures + u"small.expected.csv"_qs));
}

// A file that stops the import leaves the table as it was and sets the exit status.
TEST(CliImport, AStoppedImportKeepsTheTableAndReportsTheError) {
    CliHome home;
    QByteArray text = readAll(fixtures + u"sfr_small.csv"_qs);
    // The fixture must contain this date, otherwise nothing is replaced and the import succeeds.
    text.replace("2017-2-14", "14.02.2017");
    const QString badSfr = home.write(u"bad_sfr.csv"_qs, text);

    const QString dump = home.filePath(QStringLiteral("storage.csv"));
    const CliResult run = home.run({u"import-egisso"_qs, fixtures + u"egisso_small.csv"_qs, u"import-sfr"_qs,
                                    badSfr, u"dump-storage"_qs, dump});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.output.contains(u"\nОбнаружены следующие ошибки:  Строка 3: в поле Дата рождения лица-основания "
                            u"не дата в формате ГГГГ-ММ-ДД: «14.02.2017»;\nВ таблице 3 записей\n"_qs))
        << run.output.toStdString();
    const QList<QByteArray> expected = readAll(fixtures + u"small.expected.csv"_qs).split('\n');
    // The heading and the first three records, the egisso part of the table. split removed the
    // line breaks, join restores those between lines, and the last is added by hand.
    EXPECT_EQ(readAll(dump), expected.mid(0, 4).join('\n') + '\n');
}

// A UTF-8 file without a mark and with one broken byte is refused whole, not read as
// Windows-1251 with every name garbled.
TEST(CliImport, ADamagedUtf8FileIsRefused) {
    CliHome home;
    QByteArray text = readAll(fixtures + u"sfr_small.csv"_qs).sliced(3); // without its mark
    const qsizetype line2 = text.indexOf('\n') + 1;
    const qsizetype family = text.indexOf("Фёдорова");
    text[family] = '\xFF';
    const QString damaged = home.write(u"damaged.csv"_qs, text);

    const CliResult run =
        home.run({u"import-egisso"_qs, fixtures + u"egisso_small.csv"_qs, u"import-sfr"_qs, damaged});
    EXPECT_EQ(run.exitCode, 1);
    // The byte is counted from 1 within its line: an offset of 10 from line2 is reported as 11.
    // arg applies to the last literal only, so a percent sign in the path is left alone.
    EXPECT_TRUE(
        run.output.contains(u"\nОбнаружены следующие ошибки:  Не удалось прочитать файл "_qs + damaged +
                            u": файл в кодировке UTF-8 повреждён: строка 2, байт %1 не является частью "
                            u"символа;\nВ таблице 3 записей\n"_qs.arg(family - line2 + 1)))
        << run.output.toStdString();
}

TEST(CliImport, TheSampleFileImports) {
    CliHome home;
    const CliResult run =
        home.run({u"import-egisso"_qs, QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv")});
    // The count is tied to the sample file and changes with its records.
    EXPECT_TRUE(run.output.contains(u"\nВ таблице 30 записей\n"_qs)) << run.output.toStdString();
}

} // namespace
