// The export journal through tarvolin-cli: records sent before stay out of later packages, a
// withdrawn package frees them, a file of the same records is refused at import, instances share
// the journal, a journal that cannot answer refuses the export, and a kill at any moment of an
// export leaves the folder and the journal in agreement.

#include "cli/CliTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

const QString account = u"Иванова"_qs;
const QString supplier = u"2900101"_qs;
const QString programFolder = u"Программа Тарволин"_qs;

const QByteArray egissoHeader =
    "RecType;ID;LMSZID;categoryID;comment;ONMSZCode;SNILS_recip;FamilyName_recip;Name_recip;Patronymic_recip;"
    "Gender_recip;BirthDate_recip;SNILS_reason;FamilyName_reason;Name_reason;Patronymic_reason;Gender_reason;"
    "BirthDate_reason;decision_date;dateStart;dateFinish;FormCode;amount;measuryCode;equivalentAmount\r\n";
const QByteArray egissoRecord =
    "Fact;f1;1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;c1;;4524;SNILS;Петров;Пётр;"
    "Петрович;Male;01.02.1960;;;;;;;10.03.2024;01.03.2024;31.12.2024;01;1000,5;01;"
    "1000,5\r\n";

// `count` records, one a recipient, their SNILS counted on from `firstSnils`.
QByteArray recordsOfRecipients(int count, qint64 firstSnils) {
    QByteArray text = egissoHeader;
    for (int i = 0; i < count; ++i)
        text += QByteArray(egissoRecord).replace("SNILS", QByteArray::number(firstSnils + i));
    return text;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The sample of examples/: 30 records in Windows-1251 with CR LF.
QByteArray sampleBytes() {
    return bytesOf(QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv"));
}

// The columns of the journal's list.
enum Column {
    Date,
    File,
    Folder,
    SupplierCode,
    Decisions,
    Payments,
    RelatedPersons,
    Records,
    Account,
    ProgramVersion,
    State,
    Sha256,
    SourceFiles
};

const QString captions =
    u"Дата;Файл;Папка;Код поставщика;Решений;Выплат;Связанных лиц;Записей;Учётная запись;"
    "Версия программы;Состояние;SHA-256;Исходные файлы"_qs;

// The operator's account, which the journal records.
QProcessEnvironment operatorEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"USER"_qs, account);
    environment.insert(u"USERNAME"_qs, account);
    return environment;
}

CliResult runAs(const CliHome& home, const QStringList& steps) {
    return home.run(steps, operatorEnvironment());
}

QStringList convertSteps(const CliHome& home, const QString& input) {
    return {u"--home"_qs, home.path(), u"convert"_qs, input, u"--supplier"_qs, supplier};
}

CliResult convert(const CliHome& home, const QString& input, const QStringList& flags = {}) {
    return CliHome::runCli(convertSteps(home, input) + flags, operatorEnvironment());
}

QString exportDir(const CliHome& home) {
    return home.filePath(u"Выгрузки данных"_qs);
}

QString journalPath(const CliHome& home) {
    return home.filePath(u"Журнал выгрузок.sqlite"_qs);
}

// The packages in the export folder: no hidden temporary file, no check report.
QStringList packagesIn(const CliHome& home) {
    QStringList packages = QDir(exportDir(home)).entryList({u"*.csv"_qs}, QDir::Files, QDir::Name);
    packages.removeIf([](const QString& name) { return name.startsWith(u"Проверка_"_qs); });
    return packages;
}

// The file name of the package a run names in its log.
QString writtenPackage(const CliResult& cli) {
    const QString prefix = u"Файл выгрузки: "_qs;
    QStringList named = cli.lines();
    named.removeIf([&](const QString& line) { return !line.startsWith(prefix); });
    EXPECT_EQ(named.size(), 1) << cli.output.toStdString();
    return named.isEmpty()
               ? QString()
               : QFileInfo(QDir::fromNativeSeparators(named.first().mid(prefix.size()))).fileName();
}

QString sha256Of(const QString& path) {
    return QString::fromLatin1(QCryptographicHash::hash(bytesOf(path), QCryptographicHash::Sha256).toHex());
}

// The journal's packages, newest first, as `journal` lists them after the log of its start.
std::vector<QStringList> journalRows(const CliHome& home) {
    const CliResult cli = runAs(home, {u"journal"_qs});
    EXPECT_EQ(cli.exitCode, 0) << cli.output.toStdString() << cli.errors.toStdString();
    const QStringList lines = cli.lines();
    const qsizetype start = lines.indexOf(captions);
    EXPECT_GE(start, 0) << cli.output.toStdString();
    std::vector<QStringList> rows;
    for (qsizetype i = start + 1; start >= 0 && i < lines.size() && !lines[i].isEmpty(); ++i) {
        const QStringList row = lines[i].split(u';');
        if (row.size() == SourceFiles + 1)
            rows.push_back(row);
        else
            ADD_FAILURE() << "not a row of the list: " << lines[i].toStdString();
    }
    return rows;
}

// A journal row's counts agree with its file name, and its hash with the file.
void expectRowDescribesItsFile(const QStringList& row) {
    SCOPED_TRACE(row.join(u';').toStdString());
    const QRegularExpressionMatch counts =
        QRegularExpression(u"_resh-(\\d+)_fact-(\\d+)(_\\d+)?\\.csv$"_qs).match(row[File]);
    ASSERT_TRUE(counts.hasMatch());
    EXPECT_EQ(row[Decisions], counts.captured(1));
    EXPECT_EQ(row[Payments], counts.captured(2));
    EXPECT_EQ(row[SupplierCode], supplier);
    EXPECT_EQ(row[Account], account);
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"_qs)
                    .match(row[Date])
                    .hasMatch());
    EXPECT_EQ(row[Sha256], sha256Of(QDir(row[Folder]).filePath(row[File])));
}

// Records sent before are left out of the next package; resending or withdrawing lets them go
// again, and the journal lists every package with its state.
TEST(JournalCli, RecordsSentBeforeGoAgainOnlyWhenResentOrWithdrawn) {
    CliHome home(programFolder);
    home.copySampleReferences();
    const QString input = home.write(u"Выплаты за январь.csv"_qs, sampleBytes());
    // 30 records, 4 of them of an organisation missing from the reference: 26 go out.
    const QString nothingLeft =
        u"Обнаружены ошибки:  Ни одна запись выборки не может быть выгружена, выгружать "
        "нечего: не найдены в справочниках организация или мера: 4, уже выгружались "
        "ранее: 26"_qs;

    const CliResult first = convert(home, input);
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    const QString firstPackage = writtenPackage(first);
    EXPECT_TRUE(
        first.lines().contains(u"Журнал выгрузок: "_qs + QDir::toNativeSeparators(journalPath(home))));

    const CliResult again = convert(home, input);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.lines().contains(nothingLeft)) << again.output.toStdString();
    EXPECT_EQ(packagesIn(home), QStringList{firstPackage});

    const CliResult resent = convert(home, input, {u"--resend"_qs});
    ASSERT_EQ(resent.exitCode, 0) << resent.output.toStdString();
    const QString resentPackage = writtenPackage(resent);

    // The resent package carries the records too: withdrawing the first alone frees nothing.
    const CliResult withdrawn = runAs(home, {u"journal"_qs, u"--withdraw"_qs, firstPackage});
    EXPECT_EQ(withdrawn.exitCode, 0) << withdrawn.output.toStdString();
    EXPECT_TRUE(withdrawn.lines().contains(u"Пакет "_qs + firstPackage +
                                           u" отмечен как отклонённый: его записи можно выгрузить снова"_qs))
        << withdrawn.output.toStdString();
    EXPECT_EQ(convert(home, input).exitCode, 1);
    EXPECT_EQ(runAs(home, {u"journal"_qs, u"--withdraw"_qs, resentPackage}).exitCode, 0);
    const CliResult freed = convert(home, input);
    ASSERT_EQ(freed.exitCode, 0) << freed.output.toStdString();
    const QString freedPackage = writtenPackage(freed);

    // One record new beside those sent (of a period the sample has not): it goes alone, and the
    // warning names the package.
    QByteArray withNew = sampleBytes();
    const QByteArray firstRecord = withNew.split('\n')[1] + '\n';
    const auto newRecord = [&firstRecord](const char* id, const char* sum) {
        return QByteArray(firstRecord)
            .replace("f0001", id)
            .replace("1234,50", sum)
            .replace(";01.01.2024;31.12.2024;", ";01.01.2025;31.12.2025;");
    };
    withNew += newRecord("f0031", "1111,00");
    const QString newInput = home.write(u"Выплаты за февраль.csv"_qs, withNew);
    const CliResult partial = convert(home, newInput);
    ASSERT_EQ(partial.exitCode, 0) << partial.output.toStdString();
    const QString partialPackage = writtenPackage(partial);
    EXPECT_TRUE(partialPackage.endsWith(u"_resh-1_fact-1.csv"_qs)) << partialPackage.toStdString();

    const std::vector<QStringList> rows = journalRows(home);
    ASSERT_EQ(rows.size(), 4u);
    const QStringList left = partial.lines().filter(u"Записи уже выгружались"_qs);
    ASSERT_EQ(left.size(), 1) << partial.output.toStdString();
    EXPECT_TRUE(left.first().startsWith(u"Записи уже выгружались ("_qs + freedPackage + u" от "_qs +
                                        rows[1][Date].left(16) +
                                        u"), в пакет не включены: 26 (номера записей: 1, 2, 3"_qs))
        << left.first().toStdString();

    // Of two live packages, the warning names the one that carried the records left out.
    const QByteArray header = withNew.left(withNew.indexOf('\n') + 1);
    const QByteArray sentInPartial = newRecord("f0031", "1111,00");
    const QByteArray fresh = newRecord("f0032", "2222,00").replace(";01.01.2025;", ";01.02.2025;");
    const CliResult last =
        convert(home, home.write(u"Выплаты за март.csv"_qs, header + sentInPartial + fresh));
    ASSERT_EQ(last.exitCode, 0) << last.output.toStdString();
    const QStringList leftLast = last.lines().filter(u"Записи уже выгружались"_qs);
    ASSERT_EQ(leftLast.size(), 1) << last.output.toStdString();
    EXPECT_TRUE(leftLast.first().startsWith(u"Записи уже выгружались ("_qs + partialPackage + u" от "_qs))
        << leftLast.first().toStdString();
    EXPECT_FALSE(leftLast.first().contains(freedPackage)) << leftLast.first().toStdString();

    const QRegularExpression withdrawnState(
        u"^отклонён \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d \\("_qs + account + u"\\)$"_qs);
    EXPECT_EQ(rows[0][File], partialPackage);
    EXPECT_EQ(rows[0][State], u"выгружен"_qs);
    EXPECT_EQ(rows[0][Records], u"1"_qs);
    EXPECT_EQ(rows[0][SourceFiles], newInput);
    EXPECT_EQ(rows[1][File], freedPackage);
    EXPECT_EQ(rows[1][State], u"выгружен"_qs);
    EXPECT_EQ(rows[2][File], resentPackage);
    EXPECT_TRUE(withdrawnState.match(rows[2][State]).hasMatch()) << rows[2][State].toStdString();
    EXPECT_EQ(rows[3][File], firstPackage);
    EXPECT_TRUE(withdrawnState.match(rows[3][State]).hasMatch()) << rows[3][State].toStdString();
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][Records], u"26"_qs);
        EXPECT_EQ(rows[i][SourceFiles], input);
    }
    for (const QStringList& row : rows) {
        EXPECT_EQ(row[Folder], QDir::toNativeSeparators(exportDir(home)));
        expectRowDescribesItsFile(row);
    }

    const CliResult verified = runAs(home, {u"journal"_qs, u"--verify"_qs});
    EXPECT_EQ(verified.exitCode, 0);
    EXPECT_TRUE(verified.lines().contains(u"Журнал выгрузок "_qs +
                                          QDir::toNativeSeparators(journalPath(home)) +
                                          u" проверен: повреждений не найдено"_qs))
        << verified.output.toStdString();
}

// A record of a recipient, organisation, measure and period sent before with another sum or
// decision date corrects it: held back and named with the old and new values unless asked for. A
// record sent as it stands under another surname or birth date is named with what differs, and a
// selection of nothing but records sent before names the package that carried them.
TEST(JournalCli, CorrectionsAndChangedPersonalDataAreNamed) {
    CliHome home(programFolder);
    home.copySampleReferences();
    const QByteArray sent = sampleBytes();
    const QString firstPackage = writtenPackage(convert(home, home.write(u"Январь.csv"_qs, sent)));
    const QString packageTime = journalRows(home)[0][Date].left(16);
    const QString inPackage = u"выгруженных в пакете "_qs + firstPackage + u" от "_qs + packageTime;

    // Records 1 and 2 of the sample: a sum and a decision date corrected.
    QByteArray corrected = sent;
    corrected.replace("f0001;", "f1001;").replace(";15.02.2024;", ";16.02.2024;");
    const qsizetype firstSum = corrected.indexOf(";1234,50;");
    corrected.replace(firstSum, 9, ";1300,00;");
    const QString correctedInput = home.write(u"Исправления.csv"_qs, corrected);
    const QString correctionLine = u"Записи исправляют сумму или дату решения записей, "_qs + inPackage;
    const QString changes = u"2 (запись 1: сумма 1234,50 → 1300,00; запись 2: дата решения 15.02.2024 → "
                            "16.02.2024)"_qs;

    const CliResult heldBack = convert(home, correctedInput);
    EXPECT_EQ(heldBack.exitCode, 1);
    EXPECT_TRUE(heldBack.lines().contains(correctionLine + u", в пакет не включены: "_qs + changes))
        << heldBack.output.toStdString();
    EXPECT_TRUE(heldBack.lines().last(3).first().endsWith(u"уже выгружались ранее: 24, исправляют уже "
                                                          "выгруженные: 2"_qs))
        << heldBack.output.toStdString();
    const CliResult summary = home.run({u"import-egisso"_qs, correctedInput, u"enrich"_qs, u"summary"_qs});
    EXPECT_TRUE(summary.lines().last(2).first().endsWith(
        u"уже выгружались ранее: 24, исправляют уже выгруженные: 2"_qs))
        << summary.output.toStdString();

    const CliResult correctedSent = convert(home, correctedInput, {u"--corrections"_qs});
    ASSERT_EQ(correctedSent.exitCode, 0) << correctedSent.output.toStdString();
    EXPECT_TRUE(writtenPackage(correctedSent).endsWith(u"_fact-2.csv"_qs));
    EXPECT_TRUE(correctedSent.lines().contains(
        correctionLine +
        u", выгружены повторно по решению оператора (прежнее решение остаётся на платформе): "_qs + changes))
        << correctedSent.output.toStdString();

    // Record 3: another surname and birth date; the records are still those sent.
    const QByteArray thirdRecord = sent.split('\n')[3];
    const QList<QByteArray> fields = thirdRecord.split(';');
    QByteArray renamed = sent;
    renamed.replace(thirdRecord, QByteArray(thirdRecord)
                                     .replace(fields[7] + ';', QByteArray("\xcf\xe5\xf2\xf0\xee\xe2\xe0;"))
                                     .replace(fields[11] + ';', "01.01.1990;"));
    const CliResult named = convert(home, home.write(u"Новые фамилии.csv"_qs, renamed));
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_TRUE(named.lines().contains(u"Данные получателя отличаются от "_qs + inPackage +
                                       u" (исправьте их на платформе или отметьте пакет отклонённым и "
                                       "выгрузите записи заново): 1 (запись 3: фамилия, дата рождения)"_qs))
        << named.output.toStdString();
    EXPECT_TRUE(
        named.lines().contains(u"Записи уже выгружались ("_qs + firstPackage + u" от "_qs + packageTime +
                               u"), в пакет не включены: 26 (номера записей: 1, 2, 3, 4, 5, 6, 7, 8, "
                               "9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 25, 26, 27, 28, 29)"_qs))
        << named.output.toStdString();
}

// A package the journal holds as sent whose file is gone (a power cut may take a new export folder
// with it) is named at every start and listed as such: its records still count as sent until the
// operator withdraws it.
TEST(JournalCli, ASentPackageWhoseFileIsGoneIsNamedAtTheStart) {
    CliHome home;
    home.copySampleReferences();
    const QString package = writtenPackage(convert(home, home.write(u"Январь.csv"_qs, sampleBytes())));
    ASSERT_TRUE(QDir(exportDir(home)).removeRecursively());

    const CliResult listed = runAs(home, {u"journal"_qs});
    EXPECT_TRUE(listed.errors.contains(
        u"Журнал выгрузок: файлы пакетов, отмеченных как выгруженные, не найдены ("_qs +
        QDir::toNativeSeparators(QDir(exportDir(home)).filePath(package)) +
        u"); их записи считаются выгруженными. Если пакет не был загружен на "
        "платформу, отметьте его как отклонённый, чтобы выгрузить записи снова"_qs))
        << listed.errors.toStdString();
    EXPECT_EQ(journalRows(home)[0][State], u"выгружен, файл не найден"_qs);
}

#ifdef Q_OS_UNIX
// The export folder made for the first package is on the disk in the program folder (synced there
// after it is made) before the package is written into it: a power cut after the journal's entry
// cannot take the folder and the package away. Watched with strace, as the system sees the calls.
TEST(JournalCli, ANewExportFolderIsSyncedIntoItsParent) {
    if (!QFileInfo::exists(u"/usr/bin/strace"_qs))
        GTEST_SKIP() << "no strace";
    const QTemporaryDir home; // an ASCII path, as strace shows other bytes escaped
    for (const QString& name : {u"Спр_ОрганизацииЕгиссоЕЦП.xlsx"_qs, u"Спр_МерыЕгиссоЕЦП.xlsx"_qs})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/") + name, home.filePath(name)));
    const QString trace = home.filePath(u"trace.txt"_qs);
    QProcess strace;
    // LeakSanitizer's end-of-run check cannot run under a tracer; the leaks are checked elsewhere.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ASAN_OPTIONS"_qs, environment.value(u"ASAN_OPTIONS"_qs) + u":detect_leaks=0"_qs);
    strace.setProcessEnvironment(environment);
    strace.start(u"/usr/bin/strace"_qs,
                 {u"-f"_qs, u"-qq"_qs, u"-e"_qs,
                  u"trace=mkdir,mkdirat,openat,fsync,link,linkat,rename,renameat2"_qs, u"-o"_qs, trace,
                  QStringLiteral(TARVOLIN_CLI), u"--home"_qs, home.path(), u"convert"_qs,
                  QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv"), u"--supplier"_qs, supplier});
    ASSERT_TRUE(strace.waitForFinished(60000));
    ASSERT_EQ(strace.exitCode(), 0) << strace.readAllStandardError().toStdString();
    QFile traced(trace);
    ASSERT_TRUE(traced.open(QIODevice::ReadOnly));
    const QStringList calls = QString::fromLatin1(traced.readAll()).split(u'\n');
    // mkdir of the export folder, then the program folder opened and synced, then the package named
    // (each pattern matches a whole line).
    const qsizetype made = calls.indexOf(QRegularExpression(
        u".*mkdir.*\""_qs + QRegularExpression::escape(home.path()) + u"/[^/\"]+\".* = 0$"_qs));
    ASSERT_GE(made, 0) << calls.join(u'\n').toStdString();
    const QRegularExpression openedParent(u".*openat\\(AT_FDCWD, \""_qs +
                                          QRegularExpression::escape(home.path()) +
                                          u"\", O_RDONLY[^)]*\\) = (\\d+)$"_qs);
    const qsizetype opened = calls.indexOf(openedParent, made);
    ASSERT_GE(opened, 0) << calls.mid(made).join(u'\n').toStdString();
    const QString descriptor = openedParent.match(calls[opened]).captured(1);
    const qsizetype synced =
        calls.indexOf(QRegularExpression(u".*fsync\\("_qs + descriptor + u"\\) += 0$"_qs), opened);
    const qsizetype named = calls.indexOf(QRegularExpression(u".*(link|rename).*"_qs), made);
    EXPECT_GE(synced, 0) << calls.mid(made).join(u'\n').toStdString();
    EXPECT_LT(synced, named) << calls.mid(made).join(u'\n').toStdString();
}
#endif

// A package is withdrawn by its name or by the path the export's log printed; a path of another
// folder names none. A run whose environment names no account is journalled under the account the
// system gives.
TEST(JournalCli, WithdrawnByThePathTheLogPrintsAndJournalledUnderTheSystemsAccount) {
    CliHome home;
    home.copySampleReferences();
    QProcessEnvironment withoutAccount = QProcessEnvironment::systemEnvironment();
    withoutAccount.remove(u"USER"_qs);
    withoutAccount.remove(u"USERNAME"_qs);
    const CliResult exported =
        CliHome::runCli(convertSteps(home, home.write(u"Январь.csv"_qs, sampleBytes())), withoutAccount);
    ASSERT_EQ(exported.exitCode, 0) << exported.output.toStdString();
    const QString printed = exported.lines().filter(u"Файл выгрузки: "_qs).value(0).mid(15);
    ASSERT_FALSE(printed.isEmpty()) << exported.output.toStdString();
#ifdef Q_OS_UNIX
    QProcess whoami;
    whoami.start(u"id"_qs, {u"-un"_qs});
    ASSERT_TRUE(whoami.waitForFinished(10000));
    EXPECT_EQ(journalRows(home)[0][Account],
              QString::fromLocal8Bit(whoami.readAllStandardOutput()).trimmed());
#endif

    const QString elsewhere = QDir::toNativeSeparators(home.filePath(QFileInfo(printed).fileName()));
    const CliResult refused = runAs(home, {u"journal"_qs, u"--withdraw"_qs, elsewhere});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.contains(u"нет пакета «"_qs + elsewhere + u'»'))
        << refused.output.toStdString();

    const CliResult withdrawn = runAs(home, {u"journal"_qs, u"--withdraw"_qs, printed});
    EXPECT_EQ(withdrawn.exitCode, 0) << withdrawn.output.toStdString();
    EXPECT_TRUE(journalRows(home)[0][State].startsWith(u"отклонён "_qs));
}

// A file whose records are all those of a file imported before in the run is refused, however
// its bytes differ; a file with records of its own is taken.
TEST(JournalCli, AFileOfRecordsImportedBeforeInTheRunIsRefused) {
    CliHome home(programFolder);
    home.copySampleReferences();
    const QByteArray crlf = sampleBytes();
    const QByteArray lf = QByteArray(crlf).replace("\r\n", "\n");
    ASSERT_NE(lf, crlf);
    const QString imported = home.write(u"Выплаты.csv"_qs, lf);
    QList<QByteArray> lines = lf.split('\n');
    lines.removeLast(); // after the last line end
    const QByteArray header = lines.takeFirst() + '\n';
    ASSERT_GT(lines.size(), 10);
    QByteArray reversed = header;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        reversed += *line + '\n';

    const struct {
        const char* why;
        QString name;
        QByteArray bytes;
    } sameRecords[] = {
        {"the same file with CR LF", u"Выплаты (копия).csv"_qs, crlf},
        {"its records in reverse order", u"Выплаты наоборот.csv"_qs, reversed},
        {"its first ten records", u"Выплаты, начало.csv"_qs, header + lines.mid(0, 10).join('\n') + '\n'},
    };
    for (const auto& copy : sameRecords) {
        SCOPED_TRACE(copy.why);
        const QString path = home.write(copy.name, copy.bytes);
        const CliResult cli = runAs(home, {u"import-egisso"_qs, imported, u"import-egisso"_qs, path});
        EXPECT_EQ(cli.exitCode, 1);
        EXPECT_TRUE(cli.lines().contains(u"Файл "_qs + path + u" содержит те же записи, что и файл "_qs +
                                         imported +
                                         u", уже импортированный в этом сеансе (импорт № 1), записи файла не "
                                         "добавлены"_qs))
            << cli.output.toStdString();
        EXPECT_EQ(cli.lines().filter(u"В таблице "_qs).last(), u"В таблице 30 записей"_qs);
    }

    QByteArray oneNew = crlf;
    oneNew.replace("1234,50;01;1234,50", "1111,00;01;1111,00");
    ASSERT_NE(oneNew, crlf);
    const QString corrected = home.write(u"Исправленные.csv"_qs, oneNew);
    const CliResult taken = runAs(home, {u"import-egisso"_qs, imported, u"import-egisso"_qs, corrected});
    EXPECT_EQ(taken.exitCode, 0) << taken.output.toStdString();
    EXPECT_EQ(taken.lines().filter(u"В таблице "_qs).last(), u"В таблице 60 записей"_qs);

    // The second file's records in other bytes are refused as the second import's.
    const QString correctedCopy =
        home.write(u"Исправленные (копия).csv"_qs, QByteArray(oneNew).replace("\r\n", "\n"));
    const CliResult third = runAs(home, {u"import-egisso"_qs, imported, u"import-egisso"_qs, corrected,
                                         u"import-egisso"_qs, correctedCopy});
    EXPECT_EQ(third.exitCode, 1);
    EXPECT_TRUE(third.lines().contains(u"Файл "_qs + correctedCopy +
                                       u" содержит те же записи, что и файл "_qs + corrected +
                                       u", уже импортированный в этом сеансе (импорт № 2), записи файла не "
                                       "добавлены"_qs))
        << third.output.toStdString();
}

// Two instances export at once into one folder and one journal, which neither has made yet:
// both packages are written and both are in the journal.
TEST(JournalCli, TwoInstancesExportingAtOnceBothJournalTheirPackages) {
    CliHome home(programFolder);
    home.copySampleReferences();
    const QStringList inputs{home.write(u"Январь.csv"_qs, recordsOfRecipients(3000, 20000000000)),
                             home.write(u"Февраль.csv"_qs, recordsOfRecipients(3000, 30000000000))};
    QProcess instances[2];
    for (int i = 0; i < 2; ++i) {
        instances[i].setProcessEnvironment(operatorEnvironment());
        instances[i].start(QStringLiteral(TARVOLIN_CLI), convertSteps(home, inputs[i]));
    }
    for (QProcess& instance : instances) {
        ASSERT_TRUE(instance.waitForFinished(60000));
        EXPECT_EQ(instance.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(instance.exitCode(), 0) << instance.readAllStandardOutput().toStdString();
    }

    const QStringList packages = packagesIn(home);
    EXPECT_EQ(packages.size(), 2);
    const std::vector<QStringList> rows = journalRows(home);
    ASSERT_EQ(rows.size(), 2u);
    std::set<QString> files, sources;
    for (const QStringList& row : rows) {
        EXPECT_EQ(row[State], u"выгружен"_qs);
        EXPECT_EQ(row[Records], u"3000"_qs);
        expectRowDescribesItsFile(row);
        files.insert(row[File]);
        sources.insert(row[SourceFiles]);
    }
    EXPECT_EQ(files, std::set<QString>(packages.cbegin(), packages.cend()));
    EXPECT_EQ(sources, std::set<QString>(inputs.cbegin(), inputs.cend()));
}

// Holds the write lock of an SQLite file while it lives, as another instance in a long write does.
class WriteLock {
public:
    explicit WriteLock(const QString& path) {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
    }
    ~WriteLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    sqlite3* db_ = nullptr;
};

// An export the journal cannot guard leaves nothing in the folder and says which file is at fault.
void expectRefusedNamingTheJournal(const CliHome& home, const CliResult& cli) {
    EXPECT_EQ(cli.exitCode, 1);
    const QString named = u"«"_qs + QDir::toNativeSeparators(journalPath(home)) + u"»"_qs;
    EXPECT_FALSE(cli.lines().filter(named).isEmpty()) << cli.output.toStdString();
    EXPECT_FALSE(cli.output.contains(u"Файл выгрузки: "_qs)) << cli.output.toStdString();
    EXPECT_EQ(QDir(exportDir(home)).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Another instance holding the journal past the busy timeout.
TEST(JournalCli, ABusyJournalRefusesTheExport) {
    CliHome home(programFolder);
    home.copySampleReferences();
    const QString input = home.write(u"Выплаты.csv"_qs, sampleBytes());
    ASSERT_EQ(runAs(home, {u"journal"_qs}).exitCode, 0); // makes the journal

    CliResult cli;
    {
        const WriteLock lock(journalPath(home));
        cli = convert(home, input);
    }
    expectRefusedNamingTheJournal(home, cli);
    EXPECT_TRUE(cli.output.contains(u"занят другой копией программы"_qs)) << cli.output.toStdString();
}

// Two instances exporting the same records at once: the records go out in one package. The
// journal's lock is held until both runs are writing their package, so that both have asked the
// journal which records went out before either tells it of its package.
TEST(JournalCli, TwoInstancesExportingTheSameRecordsAtOnceSendThemOnce) {
    CliHome home(programFolder);
    home.copySampleReferences();
    const QString input = home.write(u"Выплаты.csv"_qs, sampleBytes());
    ASSERT_EQ(runAs(home, {u"journal"_qs}).exitCode, 0); // makes the journal
    QProcess instances[2];
    {
        const WriteLock lock(journalPath(home));
        for (QProcess& instance : instances) {
            instance.setProcessEnvironment(operatorEnvironment());
            instance.start(QStringLiteral(TARVOLIN_CLI), convertSteps(home, input));
        }
        const auto bothWritten = [&] {
            const QFileInfoList files = QDir(exportDir(home)).entryInfoList(QDir::Files | QDir::Hidden);
            return files.size() == 2 && std::all_of(files.cbegin(), files.cend(),
                                                    [](const QFileInfo& file) { return file.size() > 0; });
        };
        while (!bothWritten())
            ASSERT_FALSE(instances[0].waitForFinished(10) || instances[1].waitForFinished(10))
                << "an instance ended before its package was written";
    }
    QStringList exitCodes;
    QString logs;
    for (QProcess& instance : instances) {
        ASSERT_TRUE(instance.waitForFinished(60000));
        exitCodes.append(QString::number(instance.exitCode()));
        logs += QString::fromUtf8(instance.readAllStandardOutput());
    }
    // The later one is refused when its entry goes in, and says why.
    exitCodes.sort();
    EXPECT_EQ(exitCodes, (QStringList{u"0"_qs, u"1"_qs}));
    EXPECT_TRUE(logs.contains(u"Часть записей пакета тем временем выгрузила другая копия программы"_qs))
        << logs.toStdString();

    int sent = 0;
    for (const QStringList& row : journalRows(home))
        sent += row[Records].toInt();
    EXPECT_EQ(sent, 26);
    EXPECT_EQ(packagesIn(home).size(), 1);
}

// A journal that is no journal the program can use is refused and kept as it is: it holds what
// was sent.
TEST(JournalCli, AJournalThatCannotBeReadRefusesTheExportAndStaysAsItIs) {
    const auto newerSchema = [](const QString& path) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE package (id INTEGER); PRAGMA user_version = 99", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    };
    const auto garbage = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("not a journal\n").repeated(300));
    };
    // A journal of the program whose pages after the file's header are overwritten.
    const auto brokenPages = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 100);
        ASSERT_TRUE(file.seek(100));
        file.write(QByteArray(static_cast<qsizetype>(file.size() - 100), '\xA5'));
    };
    const struct {
        const char* why;
        std::function<void(const QString&)> spoil;
        bool madeByTheProgram;
    } journals[] = {
        {"not an SQLite file", garbage, false},
        {"a journal with broken pages", brokenPages, true},
        {"a journal of a newer version", newerSchema, false},
    };
    for (const auto& journal : journals) {
        SCOPED_TRACE(journal.why);
        CliHome home(programFolder);
        home.copySampleReferences();
        if (journal.madeByTheProgram) {
            ASSERT_EQ(runAs(home, {u"journal"_qs}).exitCode, 0);
        }
        journal.spoil(journalPath(home));
        const QByteArray before = bytesOf(journalPath(home));

        const CliResult cli = convert(home, home.write(u"Выплаты.csv"_qs, sampleBytes()));
        expectRefusedNamingTheJournal(home, cli);
        EXPECT_EQ(bytesOf(journalPath(home)), before);
    }
}

// Exports killed at random moments, each followed by a run that settles the journal: the packages
// in the folder and the journal's entries stay one to one.
TEST(JournalCli, ExportsKilledAtAnyMomentLeaveTheFolderAndTheJournalInAgreement) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "kills the runs with SIGKILL";
#else
    CliHome home(programFolder);
    home.copySampleReferences();
    const QString input = home.write(u"Выплаты.csv"_qs, recordsOfRecipients(5000, 40000000000));
    // A whole run first: a package to begin with, and how long a run takes on this machine.
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(convert(home, input).exitCode, 0);
    const int usual = static_cast<int>(timer.elapsed());

    QRandomGenerator random(20261217);
    for (int round = 0; round < 18; ++round) {
        // The package takes its name in the last moments of a run: every other round aims there.
        const int delay =
            round % 2 == 0 ? random.bounded(usual + 1) : random.bounded(usual * 3 / 4, usual + 1);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delay) + " ms");
        QProcess cli;
        cli.setProcessEnvironment(operatorEnvironment());
        cli.start(QStringLiteral(TARVOLIN_CLI), convertSteps(home, input) << u"--resend"_qs);
        ASSERT_TRUE(cli.waitForStarted());
        if (!cli.waitForFinished(delay)) {
            cli.kill();
            ASSERT_TRUE(cli.waitForFinished(30000));
        }
        for (const QStringList& row : journalRows(home))
            EXPECT_NE(row[State], u"записывается"_qs) << row[File].toStdString();
    }

    const std::vector<QStringList> rows = journalRows(home);
    std::map<QString, QStringList> entries;
    for (const QStringList& row : rows) {
        EXPECT_EQ(row[State], u"выгружен"_qs) << row[File].toStdString();
        EXPECT_TRUE(QFileInfo::exists(QDir(row[Folder]).filePath(row[File]))) << row[File].toStdString();
        entries[row[File]] = row;
    }
    for (const QString& package : packagesIn(home)) {
        SCOPED_TRACE(package.toStdString());
        ASSERT_TRUE(entries.count(package));
        expectRowDescribesItsFile(entries[package]);
    }
    EXPECT_EQ(entries.size(), packagesIn(home).size());
#endif
}

} // namespace
