#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class Session;

// What the command line gave one step: its file arguments and its options.
struct StepArguments {
    QStringList files;
    QHash<QString, QString> options;
};

// One step of the command line: its name, what it takes, and what it runs.
struct CliStep {
    using Runner = std::function<void(Session&, const StepArguments&)>;

    CliStep(QString stepName, int stepFileCount, QStringList stepOptions, QStringList stepRequiredOptions,
            QString stepUsage, Runner stepRun, QHash<QString, QStringList> stepOptionChoices = {},
            QStringList stepFlags = {})
        : name(std::move(stepName)), fileCount(stepFileCount), options(std::move(stepOptions)),
          requiredOptions(std::move(stepRequiredOptions)), usage(std::move(stepUsage)),
          run(std::move(stepRun)), optionChoices(std::move(stepOptionChoices)), flags(std::move(stepFlags)) {}

    QString name;
    int fileCount = 0;   // FILE arguments right after the name
    QStringList options; // options that take one value, e.g. "--supplier"
    QStringList requiredOptions;
    QString usage; // one line of the help text
    Runner run;
    QHash<QString, QStringList> optionChoices; // options that take one of a few values
    QStringList flags; // options that take no value, e.g. "--check"; given, they map to empty text
};

// Every step the command line knows, in the order of the help text.
const QList<CliStep>& cliSteps();

// Writes a record table as ';'-separated UTF-8 text, captions first ("-" is standard output).
class RecordTable;
void dumpRecordTable(const RecordTable& table, const QString& target);
