// tarvolin-cli check and convert --check on real files: the exit status a script can stop on,
// and no package when a record has a problem.

#include "cli/CliTestSupport.h"

#include <QDir>

namespace {

QString fixture(const char* name) {
    return QStringLiteral(TARVOLIN_FIXTURES "/check/") + QString::fromLatin1(name);
}

QStringList exported(const CliHome& home) {
    return QDir(home.filePath(u"Выгрузки данных"_qs)).entryList(QDir::Files, QDir::Name);
}

TEST(CliCheck, ExitsWithOneWhenARecordHasAProblem) {
    CliHome home;
    home.copySampleReferences();
    const CliResult bad = home.run({u"import-egisso"_qs, fixture("problems.csv"), u"enrich"_qs, u"check"_qs});
    EXPECT_EQ(bad.exitCode, 1) << bad.errors.toStdString();
    EXPECT_TRUE(bad.output.contains(u"\nЗаписей с ошибками: "_qs)) << bad.output.toStdString();
    const QStringList files = exported(home);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(u"Проверка_"_qs));

    CliHome cleanHome;
    cleanHome.copySampleReferences();
    const CliResult clean =
        cleanHome.run({u"import-egisso"_qs, fixture("clean.csv"), u"enrich"_qs, u"check"_qs});
    EXPECT_EQ(clean.exitCode, 0) << clean.output.toStdString();
    EXPECT_TRUE(clean.output.endsWith(u"\nВсе записи прошли проверку: 1\n"_qs)) << clean.output.toStdString();
}

TEST(CliCheck, ConvertWithCheckStopsBeforeThePackage) {
    CliHome home;
    home.copySampleReferences();
    const CliResult bad =
        home.run({u"convert"_qs, fixture("problems.csv"), u"--check"_qs, u"--supplier"_qs, u"2900101"_qs});
    EXPECT_EQ(bad.exitCode, 1) << bad.errors.toStdString();
    EXPECT_FALSE(bad.output.contains(u"Выгрузка выборки записей в пакеты ЕЦП"_qs))
        << bad.output.toStdString();
    const QStringList files = exported(home);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(u"Проверка_"_qs));

    CliHome cleanHome;
    cleanHome.copySampleReferences();
    const CliResult clean =
        cleanHome.run({u"convert"_qs, fixture("clean.csv"), u"--supplier"_qs, u"2900101"_qs, u"--check"_qs});
    EXPECT_EQ(clean.exitCode, 0) << clean.output.toStdString();
    EXPECT_TRUE(clean.output.contains(u"\nВсе записи прошли проверку: 1\n"_qs)) << clean.output.toStdString();
    const QStringList cleanFiles = exported(cleanHome);
    ASSERT_EQ(cleanFiles.size(), 1);
    EXPECT_TRUE(cleanFiles[0].endsWith(u"_resh-1_fact-1.csv"_qs)) << cleanFiles[0].toStdString();
}

// Warnings alone (a gender and an equivalent the package does not carry, a year of two digits)
// stop nothing: status 0, and convert --check goes on to write the package.
TEST(CliCheck, WarningsAloneStopNothing) {
    CliHome home;
    home.copySampleReferences();
    const CliResult checked =
        home.run({u"import-egisso"_qs, fixture("warnings.csv"), u"enrich"_qs, u"check"_qs});
    EXPECT_EQ(checked.exitCode, 0) << checked.output.toStdString();
    EXPECT_TRUE(checked.output.contains(u"\nПредупреждение: пол не Male и не Female: 1\n"_qs))
        << checked.output.toStdString();
    EXPECT_TRUE(checked.output.contains(u"\nЗаписей с предупреждениями: 1\n"_qs))
        << checked.output.toStdString();
    EXPECT_FALSE(checked.output.contains(u"Записей с ошибками"_qs)) << checked.output.toStdString();

    CliHome convertHome;
    convertHome.copySampleReferences();
    const CliResult converted = convertHome.run(
        {u"convert"_qs, fixture("warnings.csv"), u"--check"_qs, u"--supplier"_qs, u"2900101"_qs});
    EXPECT_EQ(converted.exitCode, 0) << converted.output.toStdString();
    const QStringList files = exported(convertHome);
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    EXPECT_TRUE(files[0].endsWith(u"_resh-1_fact-1.csv"_qs)) << files[0].toStdString();
    EXPECT_TRUE(files[1].startsWith(u"Проверка_"_qs)) << files[1].toStdString();
}

// Ctrl+C while the report of a check with many problems is being written: the report stops, no
// part of it is left, the log says the check was cancelled and the status is that of a cancel.
TEST(CliCheck, CtrlCDuringTheReportLeavesNoReport) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "sends SIGINT";
#else
    CliHome home;
    home.copySampleReferences();
    // Each record of the fixture a few thousand times over: every copy is a repeat besides.
    const QByteArray problems = [] {
        QFile file(fixture("problems.csv"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const qsizetype header = problems.indexOf('\n') + 1;
    const QString input =
        home.write(u"many.csv"_qs, problems.left(header) + problems.mid(header).repeated(6000));
    const QDir exportDir(home.filePath(u"Выгрузки данных"_qs));
    const auto reportFiles = [&] { return exportDir.entryInfoList(QDir::Files | QDir::Hidden); };

    QProcess cli;
    ASSERT_NO_FATAL_FAILURE(interruptCli(
        cli, {u"--home"_qs, home.path(), u"import-egisso"_qs, input, u"enrich"_qs, u"check"_qs},
        [&] { return reportFiles().size() == 1 && reportFiles().first().size() > 0; }, "its report was begun",
        SIGINT));

    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130);
    const QStringList log = QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n');
    EXPECT_EQ(log.mid(log.size() - 2),
              (QStringList{u"Проверка отменена оператором, отчёт о проверке не оставлен"_qs, QString()}));
    EXPECT_TRUE(reportFiles().isEmpty());
#endif
}

} // namespace
