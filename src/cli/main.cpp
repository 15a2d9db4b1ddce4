// tarvolin-cli: the program's operations without a window, run in the order given.

#include "base/OperationError.h"
#include "base/VisibleText.h"
#include "cli/CliSteps.h"
#include "cli/ConsoleText.h"
#include "session/Session.h"

#include <QCoreApplication>

#include <cstdio>
#include <new>
#include <optional>

namespace {

enum ExitStatus { Success = 0, ErrorsReported = 1, UsageError = 2, StepFailed = 3 };

struct PlannedStep {
    const CliStep* step;
    StepArguments arguments;
};

struct CommandLine {
    QString home;
    QList<PlannedStep> steps;
};

// Whatever is printed may hold text from the command line or a file: it is shown, never obeyed
// by the terminal.
void printLine(FILE* stream, const QString& line) {
    writeText(stream, visibleText(line).toUtf8() + '\n');
}

void printUsage() {
    printLine(stderr, QStringLiteral("Usage: tarvolin-cli [--home DIR] STEP [STEP ...]"));
    for (const CliStep& step : cliSteps())
        printLine(stderr, QStringLiteral("  ") + step.usage);
}

const CliStep* findStep(const QString& name) {
    for (const CliStep& step : cliSteps()) {
        if (step.name == name)
            return &step;
    }
    return nullptr;
}

// Reads one step and what it takes, starting at args[at]; moves `at` past it.
std::optional<PlannedStep> parseStep(const QStringList& args, qsizetype& at) {
    const CliStep* step = findStep(args[at]);
    if (!step) {
        printLine(stderr, QStringLiteral("Unknown step: ") + args[at]);
        return std::nullopt;
    }
    PlannedStep planned{step, {}};
    ++at;
    for (int i = 0; i < step->fileCount; ++i, ++at) {
        if (at >= args.size() || (args[at].startsWith(QStringLiteral("--")))) {
            printLine(stderr, step->name + QStringLiteral(": a file argument is missing"));
            return std::nullopt;
        }
        planned.arguments.files.append(args[at]);
    }
    while (at < args.size() && step->options.contains(args[at])) {
        if (at + 1 >= args.size()) {
            printLine(stderr,
                      step->name + QStringLiteral(": ") + args[at] + QStringLiteral(" needs a value"));
            return std::nullopt;
        }
        planned.arguments.options.insert(args[at], args[at + 1]);
        at += 2;
    }
    for (auto choice = step->optionChoices.cbegin(); choice != step->optionChoices.cend(); ++choice) {
        const QString value = planned.arguments.options.value(choice.key());
        if (planned.arguments.options.contains(choice.key()) && !choice.value().contains(value)) {
            printLine(stderr, step->name + QStringLiteral(": ") + choice.key() + QStringLiteral(" takes ") +
                                  choice.value().join(QStringLiteral("|")) + QStringLiteral(", not ") +
                                  value);
            return std::nullopt;
        }
    }
    for (const QString& required : step->requiredOptions) {
        if (!planned.arguments.options.contains(required)) {
            printLine(stderr, step->name + QStringLiteral(": ") + required + QStringLiteral(" is required"));
            return std::nullopt;
        }
    }
    return planned;
}

std::optional<CommandLine> parseCommandLine(const QStringList& args) {
    CommandLine line;
    qsizetype at = 1;
    if (at + 1 < args.size() && args[at] == QStringLiteral("--home")) {
        line.home = args[at + 1];
        at += 2;
    }
    while (at < args.size()) {
        std::optional<PlannedStep> step = parseStep(args, at);
        if (!step)
            return std::nullopt;
        line.steps.append(*step);
    }
    if (line.steps.isEmpty())
        return std::nullopt;
    return line;
}

// Freeing what the failed step held usually leaves room for the message; if even that fails,
// a fixed text still reaches standard error.
void reportOutOfMemory(Session& session, const QString& what) {
    std::fflush(stdout);
    try {
        const QString line = outOfMemoryText(what);
        session.log().error(line);
        std::fflush(stdout);
        printLine(stderr, line);
    } catch (const std::bad_alloc&) {
        std::fputs("Недостаточно памяти: работа прервана\n", stderr);
    }
}

// Runs the start and the steps; the first step that fails with an exception ends the run.
int runSteps(Session& session, const CommandLine& commandLine) {
    QString running = QStringLiteral("запуск программы");
    int startErrors = 0;
    try {
        // The window's start, without the update request.
        session.logStartParameters();
        session.loadReferences();
        // Problems of the start (a missing reference) are in the log; the status counts the steps.
        startErrors = session.log().errorCount();
        for (const PlannedStep& planned : commandLine.steps) {
            running = QStringLiteral("шаг «") + planned.step->name + QStringLiteral("»");
            planned.step->run(session, planned.arguments);
        }
    } catch (const std::bad_alloc&) {
        reportOutOfMemory(session, running);
        return StepFailed;
    } catch (const std::exception& failure) {
        std::fflush(stdout);
        printLine(stderr, QString::fromUtf8(failure.what()));
        return StepFailed;
    }
    std::fflush(stdout);
    return session.log().errorCount() > startErrors ? ErrorsReported : Success;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    useBinaryStandardStreams();
    const std::optional<CommandLine> commandLine = parseCommandLine(app.arguments());
    if (!commandLine) {
        printUsage();
        return UsageError;
    }

    Session session(commandLine->home.isEmpty() ? QCoreApplication::applicationDirPath() : commandLine->home);
    QObject::connect(&session.log(), &Log::lineAdded, [](const QString& line) { printLine(stdout, line); });

    return runSteps(session, *commandLine);
}
