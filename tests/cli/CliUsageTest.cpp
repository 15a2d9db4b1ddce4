// The command line's own forms: help and version, options written either way and in either
// place, and usage errors that say in one line what to do.

#include "cli/CliTestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

struct UsageCase {
    QStringList args; // after --home
    int exitCode;
    QString firstOutput; // the first line on standard output
    QString firstError;  // the first line on standard error
};

// As long as one argument may be: Windows takes 32767 characters for the whole command line.
#ifdef Q_OS_WIN
constexpr qsizetype hugeCode = 30000;
#else
constexpr qsizetype hugeCode = 131000;
#endif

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
        // Bad values are refused before any step runs, whatever comes before them.
        {{u"export"_qs, u"--supplier"_qs, u"1"_qs, u"--supplier=2"_qs},
         2,
         QString(),
         u"export: параметр --supplier указан дважды."_qs + hint},
        {{u"clear"_qs, u"export-regional"_qs, u"--region"_qs, u"29"_qs, u"--sum"_qs, u"1"_qs, u"--region"_qs,
          u"30"_qs},
         2,
         QString(),
         u"export-regional: параметр --region указан дважды."_qs + hint},
        {{u"export-regional"_qs, u"--region"_qs, u"29"_qs, u"--sum"_qs, u"1"_qs, u"--sum"_qs, u"1"_qs},
         2,
         QString(),
         u"export-regional: параметр --sum указан дважды."_qs + hint},
        {{u"convert"_qs, u"f.csv"_qs, u"--check"_qs, u"--supplier=1"_qs, u"--check"_qs},
         2,
         QString(),
         u"convert: параметр --check указан дважды."_qs + hint},
        {{u"export"_qs, u"--supplier"_qs, QString(hugeCode, u'7')},
         2,
         QString(),
         u"export: код поставщика длиннее 20 знаков: указано "_qs + QString::number(hugeCode) + u'.' + hint},
        {{u"export"_qs, u"--supplier"_qs, QString(21, u'7')},
         2,
         QString(),
         u"export: код поставщика длиннее 20 знаков: указано 21."_qs + hint},
        {{u"export"_qs, u"--supplier"_qs, QString(20, u'7')},
         1,
         logStart,
         QString()}, // the selection is empty
        {{u"convert"_qs, u"f.csv"_qs, u"--supplier="_qs},
         2,
         QString(),
         u"convert: не указано значение --supplier."_qs + hint},
        {{u"export"_qs, u"--supplier"_qs, u"  "_qs},
         2,
         QString(),
         u"export: не указано значение --supplier."_qs + hint},
        {{u"export-regional"_qs, u"--region="_qs, u"--sum=1"_qs},
         2,
         QString(),
         u"export-regional: не указано значение --region."_qs + hint},
        {{u"check-update"_qs, u"--url="_qs},
         2,
         QString(),
         u"check-update: не указано значение --url."_qs + hint},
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

// The program folder must be a folder the system can reach; otherwise nothing runs. A path that
// is too long for the system is named as such, not as a missing folder or reference.
TEST(CliUsage, TheProgramFolderMustBeAFolderTheSystemReaches) {
    const QString hint = u" Справка: tarvolin-cli --help"_qs;
    CliHome home;
    const QString file = home.write(u"файл"_qs, "x");
    const QString missing = home.filePath(u"нет"_qs);
    const struct {
        QStringList args;
        QString error;
    } cases[] = {
        {{u"--home="_qs, u"clear"_qs}, u"--home: не указана папка программы."_qs + hint},
        {{u"--home"_qs, QString(), u"clear"_qs}, u"--home: не указана папка программы."_qs + hint},
        {{u"--home"_qs, file, u"clear"_qs}, u"--home: «"_qs + file + u"» - не папка."_qs + hint},
        {{u"clear"_qs, u"--home"_qs, missing},
         u"--home: папка программы «"_qs + missing + u"» не найдена."_qs + hint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult run = CliHome::runCli(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.output, QString());
        EXPECT_EQ(run.errors, c.error + u'\n');
    }
}

#ifdef Q_OS_UNIX
// A byte that is not UTF-8 would reach the package as a replacement character.
TEST(CliUsage, AnArgumentThatIsNotUtf8IsRefused) {
    CliHome home;
    QProcess shell;
    shell.start(u"sh"_qs, {u"-c"_qs, u"\"$0\" --home \"$1\" export --supplier \"$(printf '29\\377')\""_qs,
                           QStringLiteral(TARVOLIN_CLI), home.path()});
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.exitCode(), 2);
    EXPECT_EQ(shell.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(
        QString::fromUtf8(shell.readAllStandardError()),
        u"Аргумент 5 командной строки содержит байты не в кодировке UTF-8. Справка: tarvolin-cli --help\n"_qs);
}

// Makes folders below `top` until the path has exactly `length` bytes, and gives the path. They
// are made from inside, since the system refuses the whole path once it is too long.
QString nestFolders(const QString& top, qsizetype length) {
    const QString before = QDir::currentPath();
    EXPECT_TRUE(QDir().mkpath(top) && QDir::setCurrent(top));
    QString path = top;
    for (qsizetype left; (left = length - path.toUtf8().size() - 1) > 0;) {
        const std::string name(static_cast<size_t>(left > 250 ? 200 : left), 'a');
        std::filesystem::create_directory(name);
        std::filesystem::current_path(name);
        path += u'/' + QString::fromStdString(name);
    }
    QDir::setCurrent(before);
    return path;
}

TEST(CliUsage, APathTooLongForTheSystemIsNamedAsTheCause) {
    CliHome home;
    const QString hint = u" Справка: tarvolin-cli --help"_qs;
    // The folder itself is out of reach.
    const QString tooLong = nestFolders(home.filePath(u"далеко"_qs), 4200);
    const CliResult refused = CliHome::runCli({u"--home"_qs, tooLong, u"clear"_qs});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.output, QString());
    EXPECT_EQ(refused.errors,
              u"--home: папка программы недоступна: путь длиннее, чем допускает система: 4200 "
              "байт при пределе 4095."_qs +
                  hint + u'\n');

    // The folder is reached, but the reference in it is not, although it is there.
    const QString nearLimit = nestFolders(home.filePath(u"близко"_qs), 4060);
    const QString before = QDir::currentPath();
    QDir::setCurrent(nearLimit.first(nearLimit.lastIndexOf(u'/')));
    QFile workbook(QStringLiteral(TARVOLIN_EXAMPLES "/Спр_ОрганизацииЕгиссоЕЦП.xlsx"));
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    const QByteArray bytes = workbook.readAll();
    std::ofstream(QFile::encodeName(nearLimit.sliced(nearLimit.lastIndexOf(u'/') + 1) +
                                    u"/Спр_ОрганизацииЕгиссоЕЦП.xlsx"_qs)
                      .toStdString(),
                  std::ios::binary)
        .write(bytes.constData(), bytes.size());
    QDir::setCurrent(before);
    const CliResult run = CliHome::runCli({u"--home"_qs, nearLimit, u"clear"_qs});
    EXPECT_TRUE(run.lines().contains(u"Найдены ошибки: Справочник организаций недоступен: путь длиннее, чем "
                                     "допускает система: 4113 байт при пределе 4095, загрузка данных из "
                                     "справочника отменена"_qs))
        << run.output.toStdString();
    // The system's own tool removes what the program's library cannot reach.
    for (const char* top : {"далеко", "близко"})
        QProcess::execute(u"rm"_qs, {u"-rf"_qs, home.filePath(QString::fromUtf8(top))});
}
#endif

} // namespace
