#pragma once

// What tarvolin-cli was asked for: the steps to run in their order with what each takes, the
// usage, or the version; or the one line that says what is wrong with the command line.

#include "cli/CliSteps.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace cli {

struct PlannedStep {
    const CliStep* step;
    StepArguments arguments;
};

struct CommandLine {
    enum class Request { RunSteps, ShowUsage, ShowVersion };

    Request request = Request::RunSteps;
    QString home;
    QList<PlannedStep> steps;
    QString error; // a usage error, in one line, with what to do about it; empty when the line is right

    // Whether a step writes its data to standard output: the log then goes to standard error.
    bool writesToStandardOutput() const;
};

// Reads the arguments (the program's name first). Options take `--name value` or `--name=value`
// and may stand before or after a step's files.
CommandLine parseCommandLine(const QStringList& args);

// The usage text, line by line.
QStringList usageLines();

// Prints one line. Whatever is printed may hold text from the command line or a file: it is
// shown, never obeyed by the terminal.
void printLine(FILE* stream, const QString& line);

} // namespace cli
