#include "cli/ExportSteps.h"

#include "cli/CliSteps.h"
#include "cli/ImportSteps.h"
#include "session/Session.h"

namespace {
const QString supplierOption = QStringLiteral("--supplier");
}

void runExport(Session& session, const StepArguments& args) {
    session.exportPackage(args.options.value(supplierOption));
}

// Each part runs only when the one before reported no error and was not interrupted: after
// Ctrl+C nothing more runs. With --check, a record with a problem stops the conversion before
// the package is written.
void runConvert(Session& session, const StepArguments& args) {
    const auto goesOn = [&session](bool noError) { return noError && !session.progress().cancelRequested(); };
    if (goesOn(importNamedFile(session, args.files[0], &Session::importEgisso)) && goesOn(session.enrich()) &&
        goesOn(session.select({})) &&
        (!args.options.contains(QStringLiteral("--check")) || goesOn(session.checkRecords())))
        session.exportPackage(args.options.value(supplierOption));
}
