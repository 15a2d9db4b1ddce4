// tarvolin-cli: the program's operations without a window, run in the order given.

#include "base/OperationError.h"
#include "cli/CliSteps.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleText.h"
#include "config/ProgramConstants.h"
#include "session/Session.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <new>

namespace {

enum ExitStatus { Success = 0, ErrorsReported = 1, UsageError = 2, StepFailed = 3, Interrupted = 130 };

// The progress whose operation Ctrl+C stops. The handler only sets the cancel request; the
// operation stops at its next checkpoint and leaves storage and the export folder as they
// were. A second Ctrl+C ends the program at once.
base::Progress* interruptible = nullptr;

extern "C" void cancelOnInterrupt(int) {
    if (interruptible)
        interruptible->requestCancel();
    std::signal(SIGINT, SIG_DFL);
}

// Freeing what the failed step held usually leaves room for the message; if even that fails,
// a fixed text still reaches standard error.
void reportOutOfMemory(session::Session& session, const QString& what) {
    std::fflush(stdout);
    try {
        const QString line = base::outOfMemoryText(what);
        session.log().error(line);
        std::fflush(stdout);
        cli::printLine(stderr, line);
    } catch (const std::bad_alloc&) {
        std::fputs("Недостаточно памяти: работа прервана\n", stderr);
    }
}

// Runs the start and the steps; the first step that fails with an exception ends the run.
int runSteps(session::Session& session, const cli::CommandLine& commandLine) {
    QString running = QStringLiteral("запуск программы");
    bool stepReportedError = false;
    try {
        // The window's start, without the update request. Problems of the start (a missing
        // reference) are in the log; the status follows the steps.
        session.start();
        for (const cli::PlannedStep& planned : commandLine.steps) {
            running = QStringLiteral("шаг «") + planned.step->name + QStringLiteral("»");
            const base::Outcome outcome = planned.step->run(session, planned.arguments);
            stepReportedError = stepReportedError || outcome.reportedError();
            // Ctrl+C stops the step it finds running and every step after it. A last step that had
            // done its work before it saw the request (its package is in place) ends the run as done.
            const bool lastStep = &planned == &commandLine.steps.constLast();
            if (session.progress().cancelRequested() && (outcome.cancelled || !lastStep))
                throw base::OperationCancelled();
        }
    } catch (const base::OperationCancelled&) {
        std::fflush(stdout);
        return Interrupted;
    } catch (const std::bad_alloc&) {
        reportOutOfMemory(session, running);
        return StepFailed;
    } catch (const std::exception& failure) {
        std::fflush(stdout);
        cli::printLine(stderr, QString::fromUtf8(failure.what()));
        return StepFailed;
    }
    std::fflush(stdout);
    return stepReportedError ? ErrorsReported : Success;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    cli::useBinaryStandardStreams();
    const cli::CommandLine commandLine = cli::parseCommandLine(app.arguments());
    if (!commandLine.error.isEmpty()) {
        cli::printLine(stderr, commandLine.error);
        return UsageError;
    }
    if (commandLine.request == cli::CommandLine::Request::ShowUsage) {
        for (const QString& line : cli::usageLines())
            cli::printLine(stdout, line);
        return Success;
    }
    if (commandLine.request == cli::CommandLine::Request::ShowVersion) {
        cli::printLine(stdout, appName.toString() + u' ' + appVersion.toString());
        return Success;
    }

#ifdef SIGPIPE
    // A reader that went away (`| head`) makes a write fail, which a step reports as a failed
    // write, rather than ending the program unannounced.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    session::Session session(commandLine.home.isEmpty() ? QCoreApplication::applicationDirPath()
                                                        : commandLine.home);
    FILE* const logStream = commandLine.writesToStandardOutput() ? stderr : stdout;
    QObject::connect(&session.log(), &base::Log::lineAdded,
                     [logStream](const QString& line) { cli::printLine(logStream, line); });

    interruptible = &session.progress();
    std::signal(SIGINT, cancelOnInterrupt);
    return runSteps(session, commandLine);
}
