// tarvolin-cli convert on a small ЕГИССО file with the sample references: the package the
// operator gets, line by line.

#include "cli/CliTestSupport.h"
#include "export/PackageTestSupport.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <algorithm>

namespace {

// f1 is one decision. f2 and f4 share recipient, organisation and measure, so they make a second
// one, and f2 also names the person the payment is based on. f3 is a Plan record and reaches no
// package. Later tests cut the header off at its first CR LF, repeat the f1 line or replace text
// inside it, so a change to the line ends or to f1 affects them too.
const QByteArray egissoFile =
    "RecType;ID;LMSZID;categoryID;comment;ONMSZCode;SNILS_recip;FamilyName_recip;Name_recip;Patronymic_recip;"
    "Gender_recip;BirthDate_recip;SNILS_reason;FamilyName_reason;Name_reason;Patronymic_reason;Gender_reason;"
    "BirthDate_reason;decision_date;dateStart;dateFinish;FormCode;amount;measuryCode;equivalentAmount\r\n"
    "Fact;f1;1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;c1;;4524;111-222-333 "
    "44;Петров;Пётр;Петрович;Male;01.02.1960;"
    ";;;;;;10.03.2024;01.03.2024;31.12.2024;01;1000,5;01;1000,5\r\n"
    "Fact;f2;5b2d9f40-77aa-4e0c-8d21-6c4b1e0f7a02;c2;;4523;555-666-777 "
    "88;Сидорова;Анна;Ивановна;Female;02.03.1970;"
    "999-888-777 "
    "66;Сидоров;Иван;Петрович;Male;05.06.2010;20.05.2024;01.06.2024;31.12.2024;01;980.00;02;980\r\n"
    "Plan;f3;5b2d9f40-77aa-4e0c-8d21-6c4b1e0f7a02;c2;;4523;555-666-777 "
    "88;Сидорова;Анна;Ивановна;Female;02.03.1970;"
    ";;;;;;01.01.2023;01.01.2025;31.12.2025;01;1;02;1\r\n"
    "Fact;f4;5b2d9f40-77aa-4e0c-8d21-6c4b1e0f7a02;c2;;4523;555-666-777 "
    "88;Сидорова;Анна;Ивановна;Female;02.03.1970;"
    ";;;;;;15.01.2024;01.01.2024;31.05.2024;01;990;02;990\r\n";

// The decision line, its identifier and number replaced by what they must look like.
QString withShapes(QString line) {
    // Anchored at the line start, so it matches where the first two fields are empty and the third
    // is a lower-case identifier. An identifier in another place stays as it is and fails the
    // comparison.
    static const QRegularExpression identifier(
        QStringLiteral("^,,[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12},"));
    // The commas on both sides make the number a whole field: PHC, three digits, a hyphen and
    // thirteen digits, with nothing before or after.
    static const QRegularExpression number(QStringLiteral(",PHC[0-9]{3}-[0-9]{13},"));
    return line.replace(identifier, QStringLiteral(",,UUID,"))
        .replace(number, QStringLiteral(",PHC-NUMBER,"));
}

QString decision(const std::map<int, QString>& own) {
    std::map<int, QString> fields = own;
    fields[3] = u"UUID"_qs;
    fields[4] = u"Решение о назначении"_qs;
    fields[13] = u"PHC-NUMBER"_qs;
    fields[22] = u"Назначение"_qs;
    fields[26] = u"Денежная"_qs;
    fields[27] = u"Ежемесячно"_qs;
    fields[28] = u"Бюджет субъекта Российской Федерации"_qs;
    fields[47] = u"29"_qs;
    fields[52] = u"true"_qs;
    return packageLine(fields);
}

// Runs convert once, then checks the file name, the log, the raw bytes and finally the rows.
// Random or time-dependent parts are matched by pattern, and the rest is compared exactly.
TEST(Convert, WritesThePackageOfAnEgissoFileCompletedFromTheReferences) {
    CliHome home;
    home.copySampleReferences();
    const QString input = home.write(u"egisso.csv"_qs, egissoFile);

    const CliResult cli = home.run({u"convert"_qs, input, u"--supplier"_qs, u"2900101"_qs});
    EXPECT_EQ(cli.exitCode, 0) << cli.errors.toStdString();
    const QStringList log = cli.lines();
    const QString exportDir = home.path() + u"/Выгрузки данных/"_qs;
    // The listing has no name filter, so a stray file left beside the package fails the count as
    // well.
    const QStringList packages = QDir(exportDir).entryList(QDir::Files);
    ASSERT_EQ(packages.size(), 1);
    // The name counts two decisions and three payments: f1, f2 and f4 are Fact records, while the
    // Plan record f3 is not counted. The time stamp is checked for its form alone.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_resh-2_fact-3\\.csv$"))
            .match(packages.first())
            .hasMatch());
    EXPECT_TRUE(log.contains(u"Файл выгрузки: "_qs + QDir::toNativeSeparators(exportDir) + packages.first()));

    const QString path = exportDir + packages.first();
    if (!python3().isEmpty()) { // a second reader of the package, where there is one
        // Lines without data must have the full width too, so the count is the same for the
        // header, decisions, payments and empty rows.
        for (const QStringList& row : readWithPythonCsv(path))
            EXPECT_EQ(row.size(), 107);
    }
    QFile package(path);
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    const QByteArray bytes = package.readAll();
    // The package must open with the three-byte UTF-8 mark, which mid(3) then drops so that the
    // header comparison starts at its first letter.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_qs);
    // Ten lines and the empty piece after the last CR LF: the header, the package line, four lines
    // for the first decision and its payments, two for the second, and two empty rows. This has to
    // be an ASSERT because lines are taken by index below.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.takeLast(), QString()); // the last line ends with CR LF too
    for (QString& line : lines)
        line = withShapes(line);

    // The expected header comes from the exporter's own function, so this shows that the header
    // stands first and unaltered, not that its wording is right.
    QByteArray header;
    exports::appendHeaderLine(header);
    EXPECT_EQ(lines[0], QString::fromUtf8(header));
    // The supplier code given on the command line opens the package line. One comma after it and
    // 105 after the identifier make 106 separators, hence the same 107 fields as in the other
    // rows.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^2900101,[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12},{105}2$"))
            .match(lines[1])
            .hasMatch())
        << lines[1].toStdString();
    // The decision joined from f2 and f4. Its date is 15.01.2024 from f4, the earlier of the two,
    // although f2 with 20.05.2024 comes first in the file. The SNILS 555-666-777 88 is reduced to
    // its digits, and dates turn from 02.03.1970 into 1970-03-02. Field 50 holds a comma, so its
    // quotes are part of the expected text.
    const std::map<int, QString> housing = {
        {5, u"55566677788"_qs},
        {6, u"Сидорова"_qs},
        {7, u"Анна"_qs},
        {8, u"Ивановна"_qs},
        {9, u"1970-03-02"_qs},
        {14, u"2024-01-15"_qs},
        {15, u"2024-01-15T10:00:00"_qs},
        {16, u"2900101"_qs},
        {20, u"0415"_qs},
        {21, u"0415.000002"_qs},
        {24, u"Закон Архангельской области от 10.11.2004 № 262-33-ОЗ"_qs},
        {46, u"6f1d3c2a-4b5e-4a7d-8c9f-0a1b2c3d4e02"_qs},
        {49, u"7a2e4d3b-5c6f-4b8e-9d0a-1b2c3d4e5f02"_qs},
        {50, u"\"Граждане, имеющие право на компенсацию расходов на оплату ЖКУ\""_qs},
        {51, u"ЖКУ-02"_qs}};
    // The decision of f1. Its organisation code 4524 becomes the РУВ code 2900102 through the
    // reference, and field 24 is quoted because of the comma before the article number.
    const std::map<int, QString> veterans = {
        {5, u"11122233344"_qs},
        {6, u"Петров"_qs},
        {7, u"Пётр"_qs},
        {8, u"Петрович"_qs},
        {9, u"1960-02-01"_qs},
        {14, u"2024-03-10"_qs},
        {15, u"2024-03-10T10:00:00"_qs},
        {16, u"2900102"_qs},
        {20, u"0102"_qs},
        {21, u"0102.000001"_qs},
        {24, u"\"Закон Архангельской области от 01.01.2000 № 1-1-ОЗ, ст. 5\""_qs},
        {46, u"6f1d3c2a-4b5e-4a7d-8c9f-0a1b2c3d4e01"_qs},
        {49, u"7a2e4d3b-5c6f-4b8e-9d0a-1b2c3d4e5f01"_qs},
        {50, u"Ветераны труда"_qs},
        {51, u"ВТ-01"_qs}};
    // The order of rows is part of the check. The decision of f2 and f4 precedes that of f1, and
    // its payments keep file order, 980.00 before 990.00, though the second starts earlier. The
    // basis person follows the payment of f2, to which it belongs. Amounts get a point and two
    // decimals, so 1000,5 becomes 1000.50, and two empty rows close the package.
    EXPECT_EQ(
        lines.mid(2),
        (QStringList{
            decision(housing),
            packageLine(
                {{29, u"980.00"_qs}, {30, u"Месяц"_qs}, {31, u"2024-06-01"_qs}, {32, u"2024-12-31"_qs}}),
            packageLine({{37, u"99988877766"_qs},
                         {38, u"Сидоров"_qs},
                         {39, u"Иван"_qs},
                         {40, u"Петрович"_qs},
                         {41, u"2010-06-05"_qs}}),
            packageLine(
                {{29, u"990.00"_qs}, {30, u"Месяц"_qs}, {31, u"2024-01-01"_qs}, {32, u"2024-05-31"_qs}}),
            decision(veterans),
            packageLine(
                {{29, u"1000.50"_qs}, {30, u"Месяц"_qs}, {31, u"2024-03-01"_qs}, {32, u"2024-12-31"_qs}}),
            packageLine({}),
            packageLine({}),
        }));
}

} // namespace

namespace {

// A file not there is a slip of the command line: its error line goes to standard error too.
// A program folder deeper than Windows' old limit of 260 characters, of Cyrillic names, as a
// clerk's documents may hold it: the references load, and the import, the package and the
// regional workbooks all land.
TEST(Convert, WorksInAProgramFolderDeeperThanTheOldPathLimit) {
#ifndef Q_OS_WIN
    // GTEST_SKIP returns from the test, so elsewhere the rest is compiled but does not run.
    GTEST_SKIP() << "the limit is Windows' own; SQLite on Unix takes no journal path over 512 bytes";
#endif
    CliHome outer;
    QString deep = outer.path();
    // Each pass adds 37 characters, a slash and a name of 36, so no single name is long while the
    // whole path is. A temporary folder of 60 characters takes seven passes and ends at 319.
    while (deep.size() <= 300)
        deep += u"/Отдел социальной поддержки населения"_qs;
    ASSERT_TRUE(QDir().mkpath(deep));
    // The program folder is the nested one, whereas the copying helpers of CliHome write to the
    // outer folder. The third workbook is the template, which copySampleReferences does not bring.
    for (const QString& sample :
         {u"Спр_ОрганизацииЕгиссоЕЦП.xlsx"_qs, u"Спр_МерыЕгиссоЕЦП.xlsx"_qs, u"Шаб_5мер.xlsx"_qs})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/") + sample, deep + u'/' + sample));
    QFile input(deep + u"/Получатели.csv"_qs);
    ASSERT_TRUE(input.open(QIODevice::WriteOnly) && input.write(egissoFile) == egissoFile.size());
    // Closing flushes the buffered bytes, without which the child process could read a file cut
    // short.
    input.close();

    // runCli is called directly because home.run would name the outer folder as --home. Both steps
    // run in one process, so the regional export follows the conversion on the same records.
    const CliResult cli =
        CliHome::runCli({u"--home"_qs, deep, u"convert"_qs, input.fileName(), u"--supplier"_qs, u"2900101"_qs,
                         u"export-regional"_qs, u"--region"_qs, u"29"_qs, u"--sum"_qs, u"1"_qs});
    EXPECT_EQ(cli.exitCode, 0) << cli.output.toStdString() << cli.errors.toStdString();
    const QDir exports(deep + u"/Выгрузки данных"_qs);
    EXPECT_EQ(exports.entryList({u"*.csv"_qs}, QDir::Files).size(), 1);
    int workbooks = 0;
    // The iterator advances in the loop's last part, after the count, so the first workbook found
    // is counted too. Subfolders are searched as well, and the test asks for at least one workbook
    // without fixing their number or place.
    for (QDirIterator found(exports.path(), {u"*.xlsx"_qs}, QDir::Files, QDirIterator::Subdirectories);
         found.hasNext(); found.next())
        ++workbooks;
    EXPECT_GT(workbooks, 0);
}

// The file named was never written. Exit code 1 marks a step that failed while running, as opposed
// to 2 for a command line that could not be understood.
TEST(Convert, StopsAtAFailedImportWithoutWritingAPackage) {
    CliHome home;
    const QString missing = home.filePath(u"нет.csv"_qs);
    const CliResult cli = home.run({u"convert"_qs, missing, u"--supplier"_qs, u"2900101"_qs});
    EXPECT_EQ(cli.exitCode, 1);
    const QString notFound = u"Файл "_qs + missing + u"не найден, процедура импорта остановлена"_qs;
    // Equality, not a search: standard error holds this one line and nothing else, while the log
    // holds it among its other lines.
    EXPECT_EQ(cli.errors, notFound + u'\n');
    EXPECT_TRUE(cli.lines().contains(notFound));
    const QString log = cli.output;
    // Neither the heading of the export nor its folder may appear, which also means that starting
    // the program and importing do not create the folder ahead of time.
    EXPECT_FALSE(log.contains(u"Выгрузка выборки записей в пакеты ЕЦП"_qs));
    EXPECT_FALSE(QDir(home.filePath(u"Выгрузки данных"_qs)).exists());
}

// A file standing where the export folder should be is named in the operator's language.
TEST(Convert, AFileInThePlaceOfTheExportFolderIsNamed) {
    CliHome home;
    home.copySampleReferences();
    // A one-byte file takes the very name the export needs for its folder. The references and the
    // input are in order, so the run gets as far as the export before it fails.
    const QString blocker = home.write(u"Выгрузки данных"_qs, "x");
    const CliResult cli =
        home.run({u"convert"_qs, home.write(u"e.csv"_qs, egissoFile), u"--supplier"_qs, u"2900101"_qs});
    EXPECT_EQ(cli.exitCode, 1);
    EXPECT_TRUE(
        cli.output.contains(u": на месте папки стоит файл "_qs + QDir::toNativeSeparators(blocker) + u'\n'))
        << cli.output.toStdString();
}

} // namespace

namespace {

// The same person in an ЕГИССО file and an СФР extract, the SNILS written three ways: one
// recipient, one decision for the organisation and measure.
TEST(Convert, OnePersonFromBothLayoutsIsOneDecision) {
    // The two ЕГИССО records and the СФР one also differ in the case of the surname, the date
    // format and the decimal sign, yet they must join into one decision. Their months differ, so
    // they remain three separate payments.
    CliHome home;
    home.copySampleReferences();
    const auto egissoRecord = [](const QByteArray& snils, const QByteArray& month) {
        return "Fact;f" + month + ";1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;c1;;4524;" + snils +
               ";Петров;Пётр;Петрович;Male;01.02.1960;;;;;;;10." + month + ".2024;01." + month + ".2024;28." +
               month + ".2024;01;1000,5;01;1000,5\r\n";
    };
    // Adding 2 keeps the CR LF with the header, so records can be appended directly.
    const QByteArray egissoHeader = egissoFile.left(egissoFile.indexOf("\r\n") + 2);
    const QString egisso = home.write(u"egisso.csv"_qs, egissoHeader + egissoRecord("111-222-333 44", "03") +
                                                            egissoRecord("111 222 333 44", "04"));
    const QString sfr = home.write(
        u"sfr.csv"_qs,
        "Внутренний ГУИД ЛМСЗ;код онмсз;СНИЛС получателя;Фамилия получателя;Имя получателя;Отчество "
        "получателя;Дата рождения получателя;СНИЛС лица-основания;Фамилия лица-основания;Имя "
        "лица-основания;Отчество лица-основания;Дата рождения лица-основания;Примечание;Дата принятия "
        "решения;Дата начала действия ФН;Дата окончания действия ФН;Размер назначения;Сумма-эквивалент\r\n"
        "1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;4524;11122233344;ПЕТРОВ;Пётр;Петрович;1960-02-01;;;;;;;"
        "2024-05-10;2024-05-01;2024-05-31;1000.5;1000.5\r\n");

    // The steps that convert joins are spelled out here, since two files of different layouts have
    // to be in the table before enrichment and selection.
    const CliResult cli = home.run({u"import-egisso"_qs, egisso, u"import-sfr"_qs, sfr, u"enrich"_qs,
                                    u"select"_qs, u"export"_qs, u"--supplier"_qs, u"2900101"_qs});
    EXPECT_EQ(cli.exitCode, 0) << cli.errors.toStdString();
    EXPECT_TRUE(cli.lines().contains(u"Количество найденных СНИЛС: 1"_qs)) << cli.output.toStdString();
    const QStringList packages = QDir(home.filePath(u"Выгрузки данных"_qs)).entryList(QDir::Files);
    ASSERT_EQ(packages.size(), 1);
    // One decision with three payments. Had one spelling of the SNILS been taken for another
    // person, the name would count more decisions.
    EXPECT_TRUE(packages.first().endsWith(u"_resh-1_fact-3.csv"_qs)) << packages.first().toStdString();
}

// References whose rows share names, from the load to the package: the shared names and the row
// left out are named at start, one recipient's records of the two «КЦСО» and the two «ЕДВ» make a
// decision each with their own codes, and the records of the organisation without its РУВ code
// are completed and named by the check.
TEST(Convert, ReferenceRowsOfOneNameStayApartFromTheLoadToThePackage) {
    // The package is read back below through Python's csv reader, so there is nothing to compare
    // without it.
    SKIP_WITHOUT_PYTHON();
    CliHome home;
    // These workbooks bear the names of the samples, so the program loads them as its references,
    // but their rows are made to share names.
    for (const QString& workbook : {u"Спр_ОрганизацииЕгиссоЕЦП.xlsx"_qs, u"Спр_МерыЕгиссоЕЦП.xlsx"_qs})
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(TARVOLIN_FIXTURES "/twins/") + workbook, home.filePath(workbook)));
    // The number serves as the record's identifier and, with two zeros after it, as its amount:
    // record 3 pays 300. The amounts therefore tell later which record a payment line came from.
    const auto egissoRecord = [](const QByteArray& number, const QByteArray& measure,
                                 const QByteArray& organisation, const QByteArray& snils) {
        return "Fact;f" + number + ';' + measure + ";c1;;" + organisation + ';' + snils +
               ";Петров;Пётр;Петрович;Male;01.02.1960;;;;;;;10.03.2024;01.03.2024;31.03.2024;01;" + number +
               "00;01;\r\n";
    };
    const QByteArray egissoHeader = egissoFile.left(egissoFile.indexOf("\r\n") + 2);
    // Records 1 to 3 belong to one recipient and differ in organisation or measure. Record 4 is
    // another person's, at organisation 6003, whose РУВ code is missing from the reference.
    const QString input =
        home.write(u"egisso.csv"_qs, egissoHeader + egissoRecord("1", "101", "6001", "112-233-445 95") +
                                         egissoRecord("2", "101", "6002", "112-233-445 95") +
                                         egissoRecord("3", "102", "6001", "112-233-445 95") +
                                         egissoRecord("4", "101", "6003", "123-456-789 64"));

    const CliResult cli = home.run({u"import-egisso"_qs, input, u"enrich"_qs, u"select"_qs, u"check"_qs,
                                    u"export"_qs, u"--supplier"_qs, u"2900101"_qs});
    const QStringList lines = cli.lines();
    EXPECT_EQ(cli.exitCode, 1) << cli.output.toStdString(); // the row left out and the missing РУВ code
    EXPECT_TRUE(lines.contains(
        u"Найдены ошибки:  Ошибка добавления строки 5: пустая ячейка A5 (название организации)"_qs));
    for (const QString& warning :
         {u"Одно название «КЦСО» у нескольких организаций справочника (ЕГИССО: 6001, ЕЦП_РУВ: 2960001; "
          u"ЕГИССО: 6002, ЕЦП_РУВ: 2960002): их записи выгружаются раздельно, в сводке и в выгрузке "
          u"региональных мер к названию добавлен код"_qs,
          u"Одно название «ЕДВ» у нескольких мер справочника (ЕГИССО_ИдентификаторЛМСЗ: 101, ЕЦП_КодЛМСЗ: "
          u"0102.000001; ЕГИССО_ИдентификаторЛМСЗ: 102, ЕЦП_КодЛМСЗ: 0102.000002): их записи выгружаются "
          u"раздельно, в сводке и в выгрузке региональных мер к названию добавлен код"_qs})
        EXPECT_TRUE(lines.contains(warning)) << cli.output.toStdString();
    // The line must come exactly twice, and both times count four records, so the one with the
    // missing РУВ code is not passed over.
    EXPECT_EQ(lines.count(u"Строк обновлено: 4"_qs), 2);
    EXPECT_TRUE(lines.contains(u"Не заполнено в справочнике: 1"_qs)) << cli.output.toStdString();
    // Organisations and measures are counted by code. By name the two measures «ЕДВ» would come
    // out as one.
    EXPECT_TRUE(lines.contains(u"Количество найденных ОНМСЗ: 3"_qs));
    EXPECT_TRUE(lines.contains(u"Количество найденных мер: 2"_qs));

    const QDir exportDir(home.filePath(u"Выгрузки данных"_qs));
    // The check report and the package are both csv files in this folder, so each is picked by its
    // own name pattern.
    const QStringList reports = exportDir.entryList({u"Проверка_*.csv"_qs}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    QFile report(exportDir.filePath(reports.first()));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // The line breaks at both ends make this a whole line of the report: record 4, its recipient,
    // the field left empty and the reason.
    EXPECT_TRUE(QString::fromUtf8(report.readAll())
                    .contains(u"\r\n4;123-456-789 64;Петров;Пётр;ОНМСЗ_ЕЦП_КодРУВ;;ошибка;не заполнено в "
                              u"справочнике\r\n"_qs));

    const QStringList packages = exportDir.entryList({u"*_resh-*.csv"_qs}, QDir::Files);
    ASSERT_EQ(packages.size(), 1);
    const QList<QStringList> rows = readWithPythonCsv(exportDir.filePath(packages.first()));
    // The header, the package line, four decisions with one payment line each and two empty rows:
    // 2 + 4 * 2 + 2 = 12.
    ASSERT_EQ(rows.size(), 12);
    // Decision lines: РУВ code (field 16), Код ЛМСЗ (field 21); payment lines: the sum (field 29).
    const QList<std::array<QString, 3>> expected = {{u"2960001"_qs, u"0102.000001"_qs, u"100.00"_qs},
                                                    {u"2960001"_qs, u"0102.000002"_qs, u"300.00"_qs},
                                                    {u"2960002"_qs, u"0102.000001"_qs, u"200.00"_qs},
                                                    {QString(), u"0102.000001"_qs, u"400.00"_qs}};
    // Decision i stands at row 2 + 2 * i with its payment just below: i = 3 reads rows 8 and 9.
    // The columns count from 0, so index 15 is field 16. Record 3 comes before record 2 because
    // the decisions of organisation 6001 stand together.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[2 + 2 * i][15], expected[i][0]);
        EXPECT_EQ(rows[2 + 2 * i][20], expected[i][1]);
        EXPECT_EQ(rows[3 + 2 * i][28], expected[i][2]);
    }
}

// Day and month without a year are no date: the package never carries a year made up for them.
TEST(Convert, ADateWithoutItsYearReachesNoPackageAsADate) {
    CliHome home;
    home.copySampleReferences();
    QByteArray withoutYear = egissoFile;
    // Both replacements hit f1 alone: its birth date and its start date become 15.01, while the
    // end and decision dates keep their years.
    withoutYear.replace("Male;01.02.1960;", "Male;15.01;")
        .replace(";01.03.2024;31.12.2024;01;1000,5;", ";15.01;31.12.2024;01;1000,5;");
    // Fails when neither pattern is found any more, for instance after an edit of the sample, as
    // the test would then run on unchanged data.
    ASSERT_NE(withoutYear, egissoFile);
    const QString input = home.write(u"egisso.csv"_qs, withoutYear);

    // The outcome of the run is left open, and the package alone is examined.
    home.run({u"convert"_qs, input, u"--supplier"_qs, u"2900101"_qs});

    const QDir exportDir(home.filePath(u"Выгрузки данных"_qs));
    const QStringList packages = exportDir.entryList(QDir::Files);
    ASSERT_EQ(packages.size(), 1);
    QFile package(exportDir.filePath(packages.first()));
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    const QByteArray bytes = package.readAll();
    // The current year is the one a lenient reading would fill in: with the clock in 2030 the
    // search is for 2030-01-15.
    EXPECT_FALSE(bytes.contains(QByteArray::number(QDate::currentDate().year()) + "-01-15"));
}

#ifdef Q_OS_UNIX
// Whether the process has the file open.
bool holdsOpen(qint64 pid, const QString& path) {
    // Each entry of this folder is a link to something the process has open, and its target is
    // compared as text, so `path` must be absolute and spelled as the system resolves it. For a
    // process that is gone the list is empty and the answer is false.
    const QFileInfoList descriptors =
        QDir(u"/proc/"_qs + QString::number(pid) + u"/fd"_qs)
            .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(descriptors.cbegin(), descriptors.cend(),
                       [&](const QFileInfo& descriptor) { return descriptor.symLinkTarget() == path; });
}
#endif

// Ctrl+C while convert imports its file: the import adds nothing, and no part of the conversion
// runs after it: no enrichment, no selection, no export and no export folder.
TEST(Convert, CtrlCDuringTheImportEndsTheConversionThere) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "sends SIGINT and looks at /proc";
#else
    // Some Unix systems have no such folder. There holdsOpen would stay false, and the run would
    // end without being interrupted.
    if (!QFileInfo(u"/proc/self/fd"_qs).isDir())
        GTEST_SKIP() << "no /proc";
    CliHome home;
    home.copySampleReferences();
    // This file is imported before convert starts, so the table already has records when the
    // interrupted import gives up its own.
    const QString small = home.write(u"small.csv"_qs, egissoFile);
    // Long enough to import that Ctrl+C finds the import running.
    const QList<QByteArray> lines = egissoFile.split('\n');
    // Splitting at the line feed leaves the carriage return on each piece, so adding the line feed
    // back restores the CR LF. The record of f1 is repeated 200000 times.
    const QString big = home.write(u"big.csv"_qs, lines[0] + '\n' + (lines[1] + '\n').repeated(200000));

    QProcess cli;
    // A failed ASSERT inside interruptCli returns from that function alone, and this wrapper ends
    // the test as well. The lambda asks for the process number at each call because there is none
    // before the start.
    ASSERT_NO_FATAL_FAILURE(interruptCli(
        cli,
        {u"--home"_qs, home.path(), u"import-egisso"_qs, small, u"convert"_qs, big, u"--supplier"_qs,
         u"2900101"_qs},
        [&] { return holdsOpen(cli.processId(), big); }, "its import began", SIGINT));

    // A normal exit shows that the program handled the signal and ended by itself. Its code 130 is
    // 128 plus 2, the number of SIGINT, as shells report it.
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130);
    const QStringList log = QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n');
    // The log ends with a line break, so the last piece is empty and the one before it is the
    // final line. Output of a later step would push the cancellation message out of that place.
    EXPECT_EQ(
        log.mid(log.size() - 2),
        (QStringList{u"Импорт файла "_qs + big + u" отменён, записи файла не добавлены"_qs, QString()}));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u"Выгрузки данных"_qs)));
#endif
}

} // namespace
