// The command line's own forms: help and version, options written either way and in either
// place, and usage errors that say in one line what to do.

#include "cli/CliTestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

struct UsageCase {
    QStringList args; // after --home
    int exitCode;
    QString firstOutput; // the first line on standard output
    QString firstError;  // the first line on standard error
};

QString firstLine(const QString& text) {
    return text.section(u'\n', 0, 0);
}

TEST(CliUsage, EachFormExitsAsItShouldAndSaysSoFirst) {
    const QString usage = u"Использование: tarvolin-cli [--home ПАПКА] ШАГ [ШАГ ...]"_qs;
    const QString hint = u" Справка: tarvolin-cli --help"_qs;
    const QString logStart; // the log begins with the empty line of its first heading
    const UsageCase cases[] = {
        {{u"--help"_qs}, 0, usage, QString()},
        {{u"-h"_qs}, 0, usage, QString()},
        {{u"help"_qs}, 0, usage, QString()},
        {{u"select"_qs, u"--help"_qs}, 0, usage, QString()},
        {{u"--version"_qs}, 0, u"Тарволин 1.2"_qs, QString()},
        {{}, 2, QString(), u"Не указан ни один шаг."_qs + hint},
        {{u"exprot"_qs},
         2,
         QString(),
         u"Неизвестный шаг «exprot»; возможно, имелся в виду «export»."_qs + hint},
        {{u"convert"_qs, u"--suplier"_qs, u"1"_qs, u"f.csv"_qs},
         2,
         QString(),
         u"convert: неизвестный параметр --suplier; возможно, --supplier."_qs + hint},
        {{u"convert"_qs, u"--supplier"_qs, u"1"_qs}, 2, QString(), u"convert: не указан файл."_qs + hint},
        {{u"convert"_qs, u"f.csv"_qs}, 2, QString(), u"convert: не указан параметр --supplier."_qs + hint},
        {{u"export"_qs, u"--supplier"_qs},
         2,
         QString(),
         u"export: не указано значение --supplier."_qs + hint},
        {{u"enrich"_qs, u"--org"_qs, u"x"_qs},
         2,
         QString(),
         u"enrich: шаг не принимает параметров, а указан --org."_qs + hint},
        {{u"export-regional"_qs, u"--region=29"_qs, u"--sum=7"_qs},
         2,
         QString(),
         u"export-regional: --sum принимает 1|2|3|4, а не 7."_qs + hint},
        // Options either way, before or after the file.
        {{u"convert"_qs, u"--supplier"_qs, u"2900101"_qs, u"нет.csv"_qs},
         1,
         logStart,
         u"Файл нет.csvне найден, процедура импорта остановлена"_qs},
        {{u"convert"_qs, u"--supplier=2900101"_qs, u"нет.csv"_qs},
         1,
         logStart,
         u"Файл нет.csvне найден, процедура импорта остановлена"_qs},
        {{u"convert"_qs, u"нет.csv"_qs, u"--supplier=2900101"_qs},
         1,
         logStart,
         u"Файл нет.csvне найден, процедура импорта остановлена"_qs},
        {{u"clear"_qs}, 0, logStart, QString()},
        // A mistyped option of the whole run, before or after a step, is answered with the option.
        {{u"--hom"_qs, u"x"_qs, u"clear"_qs},
         2,
         QString(),
         u"Неизвестный параметр --hom; возможно, --home."_qs + hint},
        {{u"--versoin"_qs}, 2, QString(), u"Неизвестный параметр --versoin; возможно, --version."_qs + hint},
        {{u"--hepl"_qs}, 2, QString(), u"Неизвестный параметр --hepl; возможно, --help."_qs + hint},
        {{u"clear"_qs, u"--hom"_qs, u"x"_qs},
         2,
         QString(),
         u"clear: неизвестный параметр --hom; возможно, --home."_qs + hint},
        {{u"convert"_qs, u"f.csv"_qs, u"--supplier=1"_qs, u"--hom"_qs, u"x"_qs},
         2,
         QString(),
         u"convert: неизвестный параметр --hom; возможно, --home."_qs + hint},
        {{u"clear"_qs, u"--home"_qs}, 2, QString(), u"--home: не указана папка программы."_qs + hint},
        {{u"clear"_qs, u"--home"_qs, u"x"_qs},
         2,
         QString(),
         u"--home: папка программы указана дважды."_qs + hint},
    };
    CliHome home;
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult run = home.run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(firstLine(run.output), c.firstOutput);
        EXPECT_EQ(firstLine(run.errors), c.firstError);
        if (c.exitCode == 2) {
            EXPECT_EQ(run.errors.count(u'\n'), 1) << "a usage error is one line";
        }
    }
}

// The usage names every step, in Russian like the log.
TEST(CliUsage, TheUsageListsEveryStep) {
    const CliResult run = CliHome().run({u"--help"_qs});
    for (const char* step :
         {"import-egisso", "import-sfr", "enrich", "select", "clear", "export", "export-regional",
          "check-update", "dump-storage", "dump-selection", "convert"}) {
        EXPECT_TRUE(run.output.contains(u"\n  "_qs + QLatin1StringView(step) + u' ')) << step;
    }
    EXPECT_TRUE(run.output.contains(u"дополнить записи данными из справочников"_qs));
    EXPECT_EQ(run.errors, QString());

    // The steps that leave room for it have their description in one column.
    static const QRegularExpression stepLine(QStringLiteral("^  ([a-z][a-z-]*.*?\\S)( {2,})\\S"));
    std::map<qsizetype, QStringList> stepsByColumn;
    for (const QString& line : run.output.split(u'\n')) {
        const QRegularExpressionMatch match = stepLine.match(line);
        if (match.hasMatch() && match.capturedLength(1) < 29)
            stepsByColumn[match.capturedEnd(2)].append(match.captured(1));
    }
    EXPECT_EQ(stepsByColumn.size(), 1u)
        << QStringList(stepsByColumn.rbegin()->second).join(u", "_qs).toStdString();
}

// --home may stand anywhere on the line: before the steps, between them or after them.
TEST(CliUsage, TheProgramFolderMayBeNamedAnywhere) {
    CliHome home;
    const QString folderLine =
        u"Папка приложения: "_qs + QDir::toNativeSeparators(home.path()) + QDir::separator();
    const QStringList lines[] = {
        {u"clear"_qs, u"--home"_qs, home.path()},
        {u"clear"_qs, u"--home="_qs + home.path(), u"clear"_qs},
        {u"--home"_qs, home.path(), u"clear"_qs},
    };
    for (const QStringList& args : lines) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const CliResult run = CliHome::runCli(args);
        EXPECT_EQ(run.errors, QString());
        EXPECT_TRUE(run.lines().contains(folderLine)) << run.output.toStdString();
    }
}

} // namespace
