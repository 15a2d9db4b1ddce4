#pragma once

#include "base/Outcome.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace session {
class Session;
} // namespace session

namespace cli {

// What the command line gave one step: its file arguments and its options.
struct StepArguments {
    QStringList files;
    QHash<QString, QString> options;
};

// One step of the command line: its name, what it takes, and what it runs. The outcome of the
// run decides the exit status.
struct CliStep {
    using Runner = std::function<base::Outcome(session::Session&, const StepArguments&)>;

    QString name{};
    int fileCount = 0;     // FILE arguments right after the name
    QStringList options{}; // options that take one value, e.g. "--supplier"
    QStringList requiredOptions{};
    QString usage{}; // one line of the help text
    Runner run{};
    QHash<QString, QStringList> optionChoices{}; // options that take one of a few values
    QStringList flags{}; // options that take no value, e.g. "--check"; given, they map to empty text
    // Whether the step, given these arguments, writes its data (a table, a list) to standard
    // output; the log of such a run goes to standard error, so that the data stand alone. None:
    // it never does.
    std::function<bool(const StepArguments&)> writesToStandardOutput{};
};

// "-" names standard output where a step takes a file to write.
inline const QString standardOutputName = QStringLiteral("-");

// Every step the command line knows, in the order of the help text.
const QList<CliStep>& cliSteps();

// The steps, each made in the unit of its subject.
CliStep importEgissoStep();
CliStep importSfrStep();
CliStep enrichStep();
CliStep selectStep();
CliStep clearStep();
CliStep exportStep();
CliStep exportRegionalStep();
CliStep checkUpdateStep();
CliStep dumpStorageStep();
CliStep dumpSelectionStep();
CliStep convertStep();
CliStep checkStep();
CliStep journalStep();
CliStep summaryStep();

} // namespace cli
