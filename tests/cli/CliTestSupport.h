#pragma once
// A program folder for end-to-end runs of tarvolin-cli: a temporary folder the test fills with
// the sample files it needs, and runs of the command line in it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

struct CliResult {
    int exitCode = -1;
    QString output; // the log
    QString errors;
    QStringList lines() const { return output.split(u'\n'); }
};

class CliHome {
public:
    CliHome() = default;
    // A program folder whose name begins with `namePrefix`, as an operator names one.
    explicit CliHome(const QString& namePrefix)
        : dir_(QDir::tempPath() + u'/' + namePrefix + QStringLiteral("-XXXXXX")) {}

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Copies a file of examples/ (a sample workbook, the template) into the program folder.
    void copyExample(const QString& name) const {
        EXPECT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/") + name, filePath(name)))
            << name.toStdString();
    }
    void copySampleReferences() const {
        copyExample(QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП.xlsx"));
        copyExample(QStringLiteral("Спр_МерыЕгиссоЕЦП.xlsx"));
    }
    // Writes a file into the program folder and gives its path.
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile file(filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            << name.toStdString();
        return file.fileName();
    }

    // tarvolin-cli --home <this folder> steps...
    CliResult run(const QStringList& steps,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const {
        return runCli(QStringList{QStringLiteral("--home"), path()} + steps, environment);
    }

    // tarvolin-cli with exactly these arguments.
    static CliResult
    runCli(const QStringList& args,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        QProcess cli;
        cli.setProcessEnvironment(environment);
        cli.start(QStringLiteral(TARVOLIN_CLI), args);
        EXPECT_TRUE(cli.waitForFinished(30000));
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
                QString::fromUtf8(cli.readAllStandardError())};
    }

private:
    QTemporaryDir dir_;
};

#ifdef Q_OS_UNIX
// Starts tarvolin-cli with `args`, watches it until `due` holds, sends it `signal` (SIGINT as
// Ctrl+C sends it, SIGKILL as a crash ends a run) and waits until it has ended. It waits for the
// moment however long the run takes to get there, so a slow machine does not signal it early; a
// run that ends first fails the test, naming the `moment` it never reached.
inline void interruptCli(QProcess& cli, const QStringList& args, const std::function<bool()>& due,
                         const char* moment, int signal) {
    cli.start(QStringLiteral(TARVOLIN_CLI), args);
    ASSERT_TRUE(cli.waitForStarted());
    while (!due())
        ASSERT_FALSE(cli.waitForFinished(1)) << "ended before " << moment;
    const auto pid = static_cast<pid_t>(cli.processId());
    ASSERT_GT(pid, 0) << "ended before " << moment; // kill(0) would signal the test itself
    ::kill(pid, signal);
    ASSERT_TRUE(cli.waitForFinished(30000));
}
#endif
