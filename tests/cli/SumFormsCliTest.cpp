// tarvolin-cli on one record for each way a sum is written: the package's payment line, the check
// and the summary read it alike, so a sum the check calls no number never goes out as a payment.

#include "cli/CliTestSupport.h"

#include <QDir>

namespace {

const QByteArray egissoHeader =
    "RecType;ID;LMSZID;categoryID;comment;ONMSZCode;SNILS_recip;FamilyName_recip;Name_recip;Patronymic_recip;"
    "Gender_recip;BirthDate_recip;SNILS_reason;FamilyName_reason;Name_reason;Patronymic_reason;Gender_reason;"
    "BirthDate_reason;decision_date;dateStart;dateFinish;FormCode;amount;measuryCode;equivalentAmount\r\n";

QByteArray recordWithSum(const QByteArray& sum) {
    return "Fact;f1;1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;c1;;4524;112-233-445 95;Петров;Пётр;Петрович;Male;"
           "01.02.1960;;;;;;;10.03.2024;01.03.2024;31.12.2024;01;" +
           sum + ";01;1000\r\n";
}

QStringList linesOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll()).split(u"\r\n"_qs);
}

// What each part made of the record's sum.
struct Reading {
    QString payment;       // field 29 of the payment line; "-" when there is none
    QString checkProblems; // what the check's report says of the sum, "; " between problems
    QString summarySum;    // the summary's «Сумма»
};

Reading readingOf(const CliHome& home, const CliResult& cli) {
    Reading reading{u"-"_qs, QString(), QString()};
    const QDir exportDir(home.filePath(u"Выгрузки данных"_qs));
    const QStringList packages = exportDir.entryList({u"*_resh-*.csv"_qs}, QDir::Files);
    EXPECT_EQ(packages.size(), 1) << cli.output.toStdString();
    if (packages.size() == 1) {
        // The header, the package line, the decision, its payment line if any, two fillers, the end.
        const QStringList lines = linesOf(exportDir.filePath(packages.first()));
        if (lines.size() == 7)
            reading.payment = lines[3].split(u',')[28];
    }
    QStringList problems;
    for (const QString& report : exportDir.entryList({u"Проверка_*.csv"_qs}, QDir::Files)) {
        for (const QString& line : linesOf(exportDir.filePath(report))) {
            const QStringList fields = line.split(u';');
            if (fields.size() == 8 && fields[4] == u"Мера_Сумма"_qs)
                problems.append(fields[7]);
        }
    }
    reading.checkProblems = problems.join(u"; "_qs);
    const QStringList summary = cli.lines();
    const qsizetype captions = summary.indexOf(u"ОНМСЗ;Мера;Записей;Получателей (по СНИЛС);Сумма;Сумма "
                                               u"эквивалента;Не войдут в пакет;Причина"_qs);
    EXPECT_GE(captions, 0) << cli.output.toStdString();
    if (captions >= 0)
        reading.summarySum = summary[captions + 1].split(u';')[4];
    return reading;
}

TEST(SumForms, ThePackageTheCheckAndTheSummaryReadASumAlike) {
    struct Case {
        QByteArray sum;
        Reading expected;
    };
    const QString notANumber = u"не число"_qs;
    const Case cases[] = {
        {"1000", {u"1000.00"_qs, QString(), u"1000,00"_qs}},
        {"1234,5", {u"1234.50"_qs, QString(), u"1234,50"_qs}},
        {"1234.5", {u"1234.50"_qs, QString(), u"1234,50"_qs}},
        {"1234,5678", {u"1234.57"_qs, u"больше двух знаков после запятой"_qs, u"1234,5678"_qs}},
        {"-12,34", {u"-12.34"_qs, u"отрицательное число"_qs, u"-12,34"_qs}},
        {" 12,5 ", {u"12.50"_qs, QString(), u"12,50"_qs}},
        {"1e3", {u"1000.00"_qs, u"число в экспоненциальной записи"_qs, u"1000,00"_qs}},
        // Beyond what a sum holds exactly: no number anywhere, and so no payment of 10^20.
        {"99999999999999999999", {u"-"_qs, notANumber, u"0,00"_qs}},
        {"1e30", {u"-"_qs, notANumber, u"0,00"_qs}},
        {"1 234,50", {u"-"_qs, notANumber, u"0,00"_qs}},
        {"", {u"-"_qs, u"не заполнено обязательное поле"_qs, u"0,00"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sum.toStdString());
        CliHome home;
        home.copySampleReferences();
        const QString input = home.write(u"egisso.csv"_qs, egissoHeader + recordWithSum(c.sum));
        const CliResult cli = home.run({u"import-egisso"_qs, input, u"enrich"_qs, u"select"_qs, u"check"_qs,
                                        u"summary"_qs, u"export"_qs, u"--supplier"_qs, u"2900101"_qs});
        const Reading reading = readingOf(home, cli);
        EXPECT_EQ(reading.payment, c.expected.payment);
        EXPECT_EQ(reading.checkProblems, c.expected.checkProblems);
        EXPECT_EQ(reading.summarySum, c.expected.summarySum);
        // A written sum without a payment line is named as no number, an empty one as missing.
        const QString named = c.sum.isEmpty()
                                  ? u"Не указана сумма, строки выплат не сформированы: 1"_qs
                                  : u"Сумма не является числом, строки выплат не сформированы: 1"_qs;
        // The summary's rows have standard output to themselves; the log is on standard error.
        EXPECT_EQ(cli.errors.contains(named), c.expected.payment == u"-"_qs) << cli.errors.toStdString();
    }
}

} // namespace
