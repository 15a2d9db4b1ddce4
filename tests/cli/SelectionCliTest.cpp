// The selection steps of tarvolin-cli on a small table: filters, repeated additions, clearing,
// the dump of what was selected, and an export of what cannot be written.

#include "cli/CliTestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Three records of two organisations (codes of the sample references) and two recipients.
const QByteArray egissoFile =
    "RecType;LMSZID;categoryID;ONMSZCode;SNILS_recip;FamilyName_recip;Name_recip;Patronymic_recip;Gender_"
    "recip;"
    "BirthDate_recip;SNILS_reason;FamilyName_reason;Name_reason;Patronymic_reason;Gender_reason;"
    "BirthDate_reason;decision_date;dateStart;dateFinish;FormCode;amount;measuryCode;equivalentAmount\n"
    "Fact;1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;c;4523;111-111-111 11;Ivanova;Anna;;F;01.01.1960;;;;;;;"
    "10.01.2024;01.01.2024;31.12.2024;01;100;01;100\n"
    "Fact;5b2d9f40-77aa-4e0c-8d21-6c4b1e0f7a02;c;4524;222-222-222 22;Petrov;Ivan;;M;02.02.1970;;;;;;;"
    "10.01.2024;01.01.2024;31.12.2024;01;200;01;200\n"
    "Fact;1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;c;4524;111-111-111 11;Ivanova;Anna;;F;01.01.1960;;;;;;;"
    "10.01.2024;01.01.2024;31.12.2024;01;300;01;300\n";

// The record numbers and SNILS of the dumped selection, one "number SNILS" per record.
QStringList selectedRecords(const QString& dumpPath) {
    QFile dump(dumpPath);
    // EXPECT is used because ASSERT macros cannot stand in a function that returns a value. If the
    // dump cannot be opened, the test is already marked as failed here and the function goes on to
    // return an empty list.
    EXPECT_TRUE(dump.open(QIODevice::ReadOnly));
    QStringList records;
    // Dropping empty parts removes the piece after the last line break, which has no second cell
    // for the loop to read.
    const QStringList lines = QString::fromUtf8(dump.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The first line holds the captions, so a dump with nothing but captions gives an empty list.
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split(u';');
        records.append(cells[0] + u' ' + cells[1]);
    }
    return records;
}

TEST(SelectionCli, NamesAreReadAsTypedAndSnilsByItsDigits) {
    CliHome home;
    home.copySampleReferences();
    const QString input = home.write(u"egisso.csv"_qs, egissoFile);
    const QString dump = home.filePath(u"selection.csv"_qs);
    struct Case {
        QStringList filters;
        QStringList expected;
    };
    // Records 2 and 3 share organisation code 4524, and records 1 and 3 share a measure and a
    // SNILS, so each filter picks a different pair. A name in lower case matches nothing. A SNILS
    // matches with other separators or none, but ten digits instead of eleven find nothing. «Все»
    // gives the same result as no filter.
    const Case cases[] = {
        {{}, {u"1 111-111-111 11"_qs, u"2 222-222-222 22"_qs, u"3 111-111-111 11"_qs}},
        {{u"--org"_qs, u"ГБУ АО «Северодвинский КЦСО»"_qs}, {u"2 222-222-222 22"_qs, u"3 111-111-111 11"_qs}},
        {{u"--mera"_qs, u"ЕДВ ветеранам труда"_qs, u"--snils"_qs, u"111-111-111 11"_qs},
         {u"1 111-111-111 11"_qs, u"3 111-111-111 11"_qs}},
        {{u"--org"_qs, u"гбу ао «северодвинский кцсо»"_qs}, {}},
        {{u"--snils"_qs, u"11111111111"_qs}, {u"1 111-111-111 11"_qs, u"3 111-111-111 11"_qs}},
        {{u"--snils"_qs, u"111 111 111 11"_qs}, {u"1 111-111-111 11"_qs, u"3 111-111-111 11"_qs}},
        {{u"--snils"_qs, u"1111111111"_qs}, {}},
        {{u"--org"_qs, u"Все"_qs, u"--mera"_qs, u"Все"_qs},
         {u"1 111-111-111 11"_qs, u"2 222-222-222 22"_qs, u"3 111-111-111 11"_qs}},
    };
    for (const Case& c : cases) {
        // The input file holds only codes, so enrich has to come before select for the name
        // filters to have names to compare. The filters follow select directly because they are
        // its options. Each case dumps to the same path, so a run must replace the previous case's
        // dump.
        const CliResult run = home.run(QStringList{u"import-egisso"_qs, input, u"enrich"_qs, u"select"_qs} +
                                       c.filters + QStringList{u"dump-selection"_qs, dump});
        // A selection that matches nothing is still a successful run.
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_EQ(selectedRecords(dump), c.expected) << c.filters.join(u' ').toStdString();
        EXPECT_TRUE(run.lines().contains(
            c.expected.isEmpty()
                ? u"Выборка завершена: ни одна запись не подходит под условия выборки"_qs
                : u"Выборка завершена, добавлено записей: "_qs + QString::number(c.expected.size())));
    }
}

TEST(SelectionCli, AddingTwiceAddsNothingTwiceAndClearingEmpties) {
    CliHome home;
    const QString input = home.write(u"egisso.csv"_qs, egissoFile);
    const QString twice = home.filePath(u"twice.csv"_qs);
    const QString cleared = home.filePath(u"cleared.csv"_qs);
    // No references are needed here, since the only filter is a SNILS taken from the file itself.
    const CliResult run =
        home.run({u"import-egisso"_qs, input, u"select"_qs, u"--snils"_qs, u"222-222-222 22"_qs, u"select"_qs,
                  u"dump-selection"_qs, twice, u"clear"_qs, u"dump-selection"_qs, cleared});
    // The first select adds record 2. The second has no filter and meets all three records, skips
    // 2 and appends 1 and 3, which gives the order 2, 1, 3.
    EXPECT_EQ(selectedRecords(twice),
              (QStringList{u"2 222-222-222 22"_qs, u"1 111-111-111 11"_qs, u"3 111-111-111 11"_qs}));
    EXPECT_TRUE(run.lines().contains(u"Пропущено записей, уже находящихся в выборке: 1"_qs));
    // The dump of an emptied selection must still create its file, or opening it in
    // selectedRecords fails the test.
    EXPECT_EQ(selectedRecords(cleared), QStringList());
    // The final empty string stands for the line break after the last message.
    EXPECT_EQ(run.lines().mid(run.lines().size() - 2),
              (QStringList{u"Выборка записей очищена"_qs, QString()}));
}

// Skipping the completion from the references used to write a package of no record and exit 0.
TEST(SelectionCli, AnExportOfRecordsNeverCompletedWritesNothingAndFails) {
    CliHome home;
    home.copySampleReferences();
    const QString input = home.write(u"egisso.csv"_qs, egissoFile);
    // The references are in place, so the missing enrich step is what leaves the records
    // incomplete.
    const CliResult run =
        home.run({u"import-egisso"_qs, input, u"select"_qs, u"export"_qs, u"--supplier"_qs, u"2900101"_qs});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.lines().contains(
        u"Обнаружены ошибки:  Записи не дополнены данными из справочников, выгружать нечего: сначала нажмите "
        u"«Добавить данные из справочников» (шаг enrich), затем снова добавьте записи в выборку"_qs))
        << run.output.toStdString();
    // The export folder itself must not appear, not even empty.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u"Выгрузки данных"_qs)));
}

} // namespace
