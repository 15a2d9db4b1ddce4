// tarvolin-cli summary on the sample: the rows alone on standard output (the log on standard
// error), the same rows in a CSV file, and the records of an earlier package named as sent before.

#include "cli/CliTestSupport.h"

#include <QFile>

namespace {

const QString sample = QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv");
const QString captions =
    u"ОНМСЗ;Мера;Записей;Получателей (по СНИЛС);Сумма;Сумма эквивалента;Не войдут в пакет;Причина"_qs;

// The lines the step printed, its captions first.
QStringList summaryLines(const CliResult& cli) {
    const QStringList lines = cli.lines();
    EXPECT_EQ(lines.first(), captions) << cli.output.toStdString();
    return lines;
}

TEST(SummaryCli, PrintsTheRowsAndSavesTheSameAsCsv) {
    CliHome home;
    home.copySampleReferences();
    const CliResult cli = home.run({u"import-egisso"_qs, sample, u"enrich"_qs, u"select"_qs, u"summary"_qs,
                                    u"summary"_qs, u"--to"_qs, home.filePath(u"Сверка.csv"_qs)});
    ASSERT_EQ(cli.exitCode, 0) << cli.output.toStdString() << cli.errors.toStdString();
    // 16 rows of 4 organisations (one not in the reference) by 4 measures, the totals, the end of
    // the output.
    const QStringList lines = summaryLines(cli);
    ASSERT_EQ(lines.size(), 19) << cli.output.toStdString();
    EXPECT_EQ(lines[1], u"ГБУ АО «Архангельский КЦСО»;ЕДВ ветеранам труда;3;2;3703,50;3703,50;0;"_qs);
    EXPECT_EQ(lines[13], u"код ОНМСЗ 9999;ЕДВ ветеранам труда;1;1;1234,50;1234,50;1;не найдены в "
                         "справочниках организация или мера: 1"_qs);
    EXPECT_EQ(lines[17],
              u"Итого;;30;22;71055,00;71055,00;4;не найдены в справочниках организация или мера: 4"_qs);
    EXPECT_TRUE(cli.errors.contains(
        u"\nСводка по записям выборки: записей 30, строк сводки 16, не войдут в пакет 4\n"_qs))
        << cli.errors.toStdString();

    QFile saved(home.filePath(u"Сверка.csv"_qs));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "\xEF\xBB\xBF" + lines.mid(0, 18).join(u"\r\n"_qs).toUtf8() + "\r\n");

    // A file that cannot be written fails the step, and says where and why.
    const CliResult blocked = home.run({u"summary"_qs, u"--to"_qs, home.filePath(u"нет/Сверка.csv"_qs)});
    EXPECT_EQ(blocked.exitCode, 3);
    EXPECT_TRUE(blocked.errors.contains(u"Не удалось записать файл "_qs)) << blocked.errors.toStdString();
}

// Without a selection every record is summed up, as the check does; the journal of an earlier run
// names the records that went out in its package.
TEST(SummaryCli, NamesTheRecordsSentBefore) {
    CliHome home;
    home.copySampleReferences();
    const CliResult exported = home.run({u"convert"_qs, sample, u"--supplier"_qs, u"2900101"_qs});
    ASSERT_EQ(exported.exitCode, 0) << exported.output.toStdString();

    const CliResult cli = home.run({u"import-egisso"_qs, sample, u"enrich"_qs, u"summary"_qs});
    ASSERT_EQ(cli.exitCode, 0) << cli.output.toStdString() << cli.errors.toStdString();
    const QStringList lines = summaryLines(cli);
    ASSERT_EQ(lines.size(), 19) << cli.output.toStdString();
    EXPECT_EQ(lines[1], u"ГБУ АО «Архангельский КЦСО»;ЕДВ ветеранам труда;3;2;3703,50;3703,50;3;уже "
                        "выгружались ранее: 3"_qs);
    EXPECT_EQ(lines[17], u"Итого;;30;22;71055,00;71055,00;30;не найдены в справочниках организация или "
                         "мера: 4, уже выгружались ранее: 26"_qs);
    EXPECT_TRUE(cli.errors.contains(
        u"Сводка по всем записям (выборка пуста): записей 30, строк сводки 16, не войдут в пакет 30"_qs));
}

} // namespace
