/*
 * Builds the step that has the session summarise its records and then sends the result to one of
 * two places. One predicate makes that choice both for the run itself and for
 * writesToStandardOutput.
 */
#include "base/OperationError.h"
#include "cli/CliSteps.h"
#include "cli/ConsoleText.h"
#include "session/Session.h"

namespace cli {

namespace {
const QString toOption = QStringLiteral("--to");

// True with no --to, since the default is then the standard output name, and true when that name
// is given; any other value is a file path.
bool summaryToStandardOutput(const StepArguments& args) {
    return args.options.value(toOption, standardOutputName) == standardOutputName;
}
} // namespace

// summary [--to FILE]: the selection (or every record) by organisation and measure, on standard
// output or into a CSV file for a spreadsheet.
CliStep summaryStep() {
    return {.name = QStringLiteral("summary"),
            .options = {toOption},
            .usage =
                QStringLiteral("summary [--to ФАЙЛ|-]          сводка выборки (при пустой выборке - всех "
                               "записей) по ОНМСЗ и мерам; с --to - в CSV-файл («-» - стандартный вывод)"),
            .run =
                [](session::Session& session, const StepArguments& args) {
                    session::SummaryOutcome outcome = session.summarise();
                    if (summaryToStandardOutput(args)) {
                        writeToStandardOutput(exports::summaryText(outcome.summary, "\n"));
                        // Narrows the result to base::Outcome: both returns of the lambda must
                        // have one type, as it is deduced from them.
                        return base::Outcome(outcome);
                    }
                    const QString path = args.options.value(toOption);
                    const QString error = exports::saveSummary(outcome.summary, path);
                    if (!error.isEmpty())
                        throw base::OperationError(
                            QStringLiteral("Не удалось записать файл %1: %2").arg(path, error));
                    // Set only after the save succeeded, so a failed write never lists the file as
                    // produced.
                    outcome.files = {path};
                    return base::Outcome(outcome);
                },
            .writesToStandardOutput = summaryToStandardOutput};
}

} // namespace cli
