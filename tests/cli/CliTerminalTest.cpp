// What tarvolin-cli prints: text from the command line or a file never acts on the terminal,
// and a step that runs out of memory says so in Russian, in the log and on standard error.

#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

TEST(CliTerminal, ControlCharactersOfOptionsAreShownAsPlaceholders) {
    CliHome home;
    const QString hostile = QStringLiteral("\x1b[2J\x1b]0;title\x07\r\nКод");
    const QString shown = QStringLiteral("\uFFFD[2J\uFFFD]0;title\uFFFD\uFFFD\uFFFDКод");

    const CliResult exported = home.run({QStringLiteral("export"), QStringLiteral("--supplier"), hostile});
    EXPECT_TRUE(exported.output.contains(QStringLiteral("Код РУВ поставщика информации «") + shown + u'»'))
        << exported.output.toStdString();

    const CliResult refused = home.run({QStringLiteral("export-regional"), QStringLiteral("--region"),
                                        QStringLiteral("29"), QStringLiteral("--sum"), hostile});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral(", а не ") + shown)) << refused.errors.toStdString();

    for (const QString& printed : {exported.output, exported.errors, refused.output, refused.errors}) {
        EXPECT_FALSE(printed.contains(u'\x1b'));
        EXPECT_FALSE(printed.contains(u'\x07'));
        EXPECT_FALSE(printed.contains(u'\r'));
    }
}

// An import of a few hundred thousand records under an address-space limit the start fits in
// but the records do not: the import keeps nothing and says why in Russian. AddressSanitizer
// reserves terabytes of address space at its start and reports running out of memory itself,
// so the run is left to the builds without it.
TEST(CliTerminal, RunningOutOfMemoryIsReportedInRussian) {
#if defined(__SANITIZE_ADDRESS__) || !defined(Q_OS_UNIX)
    GTEST_SKIP() << "needs an address-space limit on the child, which AddressSanitizer cannot run under";
#else
    CliHome home;
    const QByteArray header =
        "RecType;LMSZID;categoryID;ONMSZCode;SNILS_recip;FamilyName_recip;Name_recip;Patronymic_recip;"
        "Gender_recip;BirthDate_recip;SNILS_reason;FamilyName_reason;Name_reason;Patronymic_reason;"
        "Gender_reason;BirthDate_reason;decision_date;dateStart;dateFinish;FormCode;amount;measuryCode;"
        "equivalentAmount\n";
    const QByteArray record =
        "Fact;1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;c;4523;111-111-111 11;Ivanova;Anna;;F;"
        "01.01.1960;;;;;;;10.01.2024;01.01.2024;31.12.2024;01;100;01;100\n";
    const QString input = home.write(QStringLiteral("big.csv"), header + record.repeated(400000));

    QProcess cli;
    cli.setChildProcessModifier([] {
        const rlimit limit{100 * 1024 * 1024, 100 * 1024 * 1024};
        setrlimit(RLIMIT_AS, &limit);
    });
    cli.start(QStringLiteral(TARVOLIN_CLI),
              {QStringLiteral("--home"), home.path(), QStringLiteral("import-egisso"), input});
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QString message = QStringLiteral("Обнаружены следующие ошибки:  Недостаточно памяти, чтобы "
                                           "импортировать файл %1; записи файла не добавлены;\n"
                                           "В таблице 0 записей\n")
                                .arg(input);
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(cli.readAllStandardError()), QString());
    EXPECT_TRUE(QString::fromUtf8(cli.readAllStandardOutput()).endsWith(message));
#endif
}

} // namespace
