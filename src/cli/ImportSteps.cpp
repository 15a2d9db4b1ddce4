/*
 * Builds the two CSV import steps and the wrapper that runs a use case on a named file. Each step
 * passes its session call as a callback to onNamedFile, which decides whether logged errors are
 * also echoed to standard error while the callback runs.
 */
#include "cli/ImportSteps.h"

#include "cli/CliSteps.h"
#include "cli/CommandLine.h"
#include "session/Session.h"

#include <QFileInfo>

namespace cli {

base::Outcome onNamedFile(base::Log& log, const QString& path,
                          const std::function<base::Outcome()>& useCase) {
    // A folder fails this test as well as a missing path. The use case still runs then, because
    // reporting the error is left to it.
    if (QFileInfo(path).isFile())
        return useCase();
    const QMetaObject::Connection echo =
        QObject::connect(&log, &base::Log::errorAdded, [](const QString& line) {
            // Log lines still buffered for standard output go out first, so the error cannot
            // overtake them.
            std::fflush(stdout);
            printLine(stderr, line);
        });
    const base::Outcome outcome = useCase();
    // Without this, errors logged by later steps of the same run would be echoed too.
    QObject::disconnect(echo);
    return outcome;
}

// import-egisso FILE and import-sfr FILE: the two CSV imports on the file given, as the
// window runs them on the file named in its edit field.
CliStep importEgissoStep() {
    return {.name = QStringLiteral("import-egisso"),
            .fileCount = 1,
            .usage = QStringLiteral(
                "import-egisso ФАЙЛ             импортировать CSV-файл, подготовленный для ЕГИССО"),
            .run = [](session::Session& session, const StepArguments& args) {
                return onNamedFile(session.log(), args.files[0],
                                   [&] { return session.importEgisso(args.files[0]); });
            }};
}

CliStep importSfrStep() {
    return {.name = QStringLiteral("import-sfr"),
            .fileCount = 1,
            .usage = QStringLiteral("import-sfr ФАЙЛ                импортировать CSV-выгрузку из СФР"),
            .run = [](session::Session& session, const StepArguments& args) {
                return onNamedFile(session.log(), args.files[0],
                                   [&] { return session.importSfr(args.files[0]); });
            }};
}

} // namespace cli
