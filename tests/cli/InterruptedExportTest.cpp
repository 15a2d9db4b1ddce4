// Exports interrupted by the operator or killed outright: a package in place is written, and
// what a killed export leaves behind is tidied by the next one.

#include "cli/CliTestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QByteArray egissoHeader =
    "RecType;ID;LMSZID;categoryID;comment;ONMSZCode;SNILS_recip;FamilyName_recip;Name_recip;Patronymic_recip;"
    "Gender_recip;BirthDate_recip;SNILS_reason;FamilyName_reason;Name_reason;Patronymic_reason;Gender_reason;"
    "BirthDate_reason;decision_date;dateStart;dateFinish;FormCode;amount;measuryCode;equivalentAmount\r\n";
const QByteArray egissoRecord = "Fact;f1;1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;c1;;4524;111-222-333 "
                                "44;Петров;Пётр;Петрович;Male;01.02.1960;;;;;;;10.03.2024;01.03.2024;"
                                "31.12.2024;01;1000,5;01;1000,5\r\n";

#ifdef Q_OS_UNIX
// An export of many records, started in a program folder with the sample references.
class InterruptedExport : public ::testing::Test {
protected:
    InterruptedExport() {
        home.copySampleReferences();
        input = home.write(u"egisso.csv"_qs, egissoHeader + egissoRecord.repeated(100000));
    }

    // Converts the records and sends `signal` once `due` holds.
    void interruptConvert(const std::function<bool()>& due, int signal) {
        interruptCli(cli, {u"--home"_qs, home.path(), u"convert"_qs, input, u"--supplier"_qs, u"2900101"_qs},
                     due, "the export came that far", signal);
    }
    // The export folder's files, hidden ones too.
    QFileInfoList exportedFiles() const {
        return QDir(home.filePath(u"Выгрузки данных"_qs)).entryInfoList(QDir::Files | QDir::Hidden);
    }
    // The export folder's entries, hidden ones too.
    QFileInfoList exportedEntries() const {
        return QDir(home.filePath(u"Выгрузки данных"_qs))
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    CliHome home;
    QString input;
    QProcess cli;
};

bool isTemporary(const QFileInfo& file) {
    return file.fileName().startsWith(u".~"_qs);
}

// The records are one person's, so the package is one group: the export looks for a cancel
// request once the group is built, and then writes it out. Ctrl+C while it is written comes too
// late to stop the export, and once the package has its name the export is done: the run ends as
// written, not as cancelled (which would tell a script to send the same payments again).
TEST_F(InterruptedExport, CtrlCAfterItsLastCheckpointEndsTheRunAsWritten) {
    ASSERT_NO_FATAL_FAILURE(interruptConvert(
        [this] {
            const QFileInfoList files = exportedFiles();
            return files.size() == 1 && isTemporary(files.first()) && files.first().size() > 0;
        },
        SIGINT));

    EXPECT_EQ(cli.exitCode(), 0);
    const QString log = QString::fromUtf8(cli.readAllStandardOutput());
    EXPECT_TRUE(log.contains(u"Файл выгрузки: "_qs)) << log.right(500).toStdString();
    EXPECT_FALSE(log.contains(u"отменена"_qs));
    EXPECT_EQ(exportedFiles().size(), 1);
}

// A killed export leaves its hidden temporary file; the next export into the folder removes it
// and says so.
TEST_F(InterruptedExport, WhatAKilledExportLeftIsRemovedByTheNextOne) {
    ASSERT_NO_FATAL_FAILURE(interruptConvert(
        [this] {
            const QFileInfoList files = exportedFiles();
            return files.size() == 1 && isTemporary(files.first());
        },
        SIGKILL));
    ASSERT_EQ(exportedFiles().size(), 1);

    const CliResult next = home.run({u"convert"_qs, home.write(u"small.csv"_qs, egissoHeader + egissoRecord),
                                     u"--supplier"_qs, u"2900101"_qs});
    EXPECT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_TRUE(next.lines().contains(u"Удалены временные файлы, оставшиеся от прерванных записей: 1"_qs))
        << next.output.toStdString();
    const QFileInfoList files = exportedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().fileName().endsWith(u"_resh-1_fact-1.csv"_qs))
        << files.first().fileName().toStdString();
}

// A regional export killed while it writes its workbooks leaves no run folder holding some of
// them, only its hidden temporary folder; the next export removes that and says so.
TEST_F(InterruptedExport, WhatAKilledRegionalExportLeftIsRemovedByTheNextOne) {
    home.copyExample(u"Шаб_5мер.xlsx"_qs);
    QByteArray records = egissoHeader;
    for (int i = 0; i < 100000; ++i) // a recipient each, so that the workbook takes a while
        records += QByteArray(egissoRecord).replace("111-222-333 44", QByteArray::number(100000000 + i));
    const QStringList regional{u"enrich"_qs, u"select"_qs, u"export-regional"_qs, u"--region"_qs, u"29"_qs,
                               u"--sum"_qs,  u"1"_qs};
    ASSERT_NO_FATAL_FAILURE(interruptCli(
        cli,
        QStringList{u"--home"_qs, home.path(), u"import-egisso"_qs, home.write(u"many.csv"_qs, records)} +
            regional,
        [this] {
            const QFileInfoList entries = exportedEntries();
            return entries.size() == 1 && entries.first().isDir();
        },
        "the export came that far", SIGKILL));
    QFileInfoList entries = exportedEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(isTemporary(entries.first())) << entries.first().fileName().toStdString();

    const CliResult next =
        home.run(QStringList{u"import-egisso"_qs, home.write(u"small.csv"_qs, egissoHeader + egissoRecord)} +
                 regional);
    EXPECT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_TRUE(next.lines().contains(u"Удалены временные файлы, оставшиеся от прерванных записей: 1"_qs))
        << next.output.toStdString();
    entries = exportedEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d$"_qs)
                    .match(entries.first().fileName())
                    .hasMatch())
        << entries.first().fileName().toStdString();
}
#endif

} // namespace
