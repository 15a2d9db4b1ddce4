#include "cli/ImportSteps.h"

#include "cli/CliSteps.h"
#include "cli/CommandLine.h"
#include "session/Session.h"

#include <QFileInfo>

Outcome onNamedFile(const QString& path, const std::function<Outcome()>& useCase) {
    const bool fileThere = QFileInfo(path).isFile();
    const Outcome outcome = useCase();
    if (!fileThere) {
        std::fflush(stdout);
        for (const QString& error : outcome.errors)
            printLine(stderr, error);
    }
    return outcome;
}

// import-egisso FILE and import-sfr FILE: the two CSV imports on the file given, as the
// window runs them on the file named in its edit field.
CliStep importEgissoStep() {
    return {.name = QStringLiteral("import-egisso"),
            .fileCount = 1,
            .usage = QStringLiteral(
                "import-egisso ФАЙЛ             импортировать CSV-файл, подготовленный для ЕГИССО"),
            .run = [](Session& session, const StepArguments& args) {
                return onNamedFile(args.files[0], [&] { return session.importEgisso(args.files[0]); });
            }};
}

CliStep importSfrStep() {
    return {.name = QStringLiteral("import-sfr"),
            .fileCount = 1,
            .usage = QStringLiteral("import-sfr ФАЙЛ                импортировать CSV-выгрузку из СФР"),
            .run = [](Session& session, const StepArguments& args) {
                return onNamedFile(args.files[0], [&] { return session.importSfr(args.files[0]); });
            }};
}
