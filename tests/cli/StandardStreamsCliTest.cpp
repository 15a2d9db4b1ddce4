// What tarvolin-cli writes where: a step's data alone on standard output with the log on standard
// error, a reader that goes away failing the step, and Ctrl+C ending the run with status 130
// whichever step it stops.

#include "cli/CliTestSupport.h"

#include <QFile>
#include <QTcpServer>

namespace {

const QString sample = QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv");
const QString recordCaptionsLine = u"НомерЗаписи;Получатель_СНИЛС;Получатель_Фамилия"_qs;

// Whatever a step writes as data stands alone on standard output; the log then goes to standard
// error. A run whose steps write no data keeps its log on standard output.
TEST(StandardStreams, DataStandAloneOnStandardOutput) {
    CliHome home;
    home.copySampleReferences();
    const struct {
        QStringList steps;
        QString firstLine;
        int lineCount; // the last line ends with a line break
    } cases[] = {
        {{u"dump-storage"_qs, u"-"_qs}, recordCaptionsLine, 31},
        {{u"select"_qs, u"dump-selection"_qs, u"-"_qs}, recordCaptionsLine, 31},
        {{u"enrich"_qs, u"summary"_qs}, u"ОНМСЗ;Мера;Записей"_qs, 18},
        {{u"enrich"_qs, u"summary"_qs, u"--to"_qs, u"-"_qs}, u"ОНМСЗ;Мера;Записей"_qs, 18},
        {{u"journal"_qs}, u"Дата;Файл;Папка"_qs, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps.join(u' ').toStdString());
        const CliResult cli = home.run(QStringList{u"import-egisso"_qs, sample} + c.steps);
        EXPECT_EQ(cli.exitCode, 0) << cli.errors.toStdString();
        EXPECT_TRUE(cli.output.startsWith(c.firstLine)) << cli.output.left(300).toStdString();
        EXPECT_EQ(cli.output.count(u'\n'), c.lineCount);
        EXPECT_TRUE(cli.errors.contains(u"Импорт данных из файла CSV"_qs))
            << cli.errors.left(300).toStdString();
    }
    const CliResult logOnly = home.run({u"import-egisso"_qs, sample});
    EXPECT_TRUE(logOnly.errors.isEmpty()) << logOnly.errors.toStdString();
    EXPECT_TRUE(logOnly.output.contains(u"Импорт данных из файла CSV"_qs));
}

#ifdef Q_OS_UNIX
// A dump to a reader that has gone away (`| head`) is a failed write, as on a full device: status 3
// with the reason, not an end by signal. The dump is larger than what the pipe holds.
TEST(StandardStreams, ADumpToAClosedPipeFailsTheStep) {
    CliHome home;
    QFile sampleFile(sample);
    ASSERT_TRUE(sampleFile.open(QIODevice::ReadOnly));
    const QByteArray text = sampleFile.readAll();
    const qsizetype recordsStart = text.indexOf('\n') + 1;
    const QString input = home.write(u"many.csv"_qs, text + text.mid(recordsStart).repeated(100));
    QProcess shell;
    shell.start(u"/bin/sh"_qs,
                {u"-c"_qs,
                 u"(\"$0\" --home \"$1\" import-egisso \"$2\" dump-storage - 2> \"$1/errors\"; "
                 "echo $? > \"$1/status\") | head -c 1 > /dev/null"_qs,
                 QStringLiteral(TARVOLIN_CLI), home.path(), input});
    ASSERT_TRUE(shell.waitForFinished(30000));
    QFile status(home.filePath(u"status"_qs));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_EQ(status.readAll().trimmed(), "3");
    QFile errors(home.filePath(u"errors"_qs));
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(errors.readAll())
                    .endsWith(u"\nНе удалось записать таблицу в стандартный вывод: Broken pipe\n"_qs));
}

// Ctrl+C while the update endpoint has not answered stops the check at once and ends the run as
// interrupted, like every other step.
TEST(StandardStreams, CtrlCDuringTheUpdateCheckEndsTheRunWith130) {
    QTcpServer silent; // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString url = u"http://127.0.0.1:%1/run.php"_qs.arg(silent.serverPort());
    CliHome home;
    QProcess cli;
    ASSERT_NO_FATAL_FAILURE(interruptCli(
        cli, {u"--home"_qs, home.path(), u"check-update"_qs, u"--url"_qs, url},
        [&silent] { return silent.hasPendingConnections() || silent.waitForNewConnection(1); },
        "the request reached the server", SIGINT));
    EXPECT_EQ(cli.exitCode(), 130) << cli.readAllStandardOutput().toStdString();
}
#endif

} // namespace
