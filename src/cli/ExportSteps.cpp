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

// Each part runs only when the one before reported no error. After Ctrl+C nothing more runs:
// the conversion ends as cancelled, whatever part it was in.
void runConvert(Session& session, const StepArguments& args) {
    const auto goesOn = [&session](bool noError) {
        session.progress().throwIfCancelled();
        return noError;
    };
    if (goesOn(importNamedFile(session, args.files[0], &Session::importEgisso)) && goesOn(session.enrich()) &&
        goesOn(session.select({})) &&
        (!args.options.contains(QStringLiteral("--check")) || goesOn(session.checkRecords())))
        session.exportPackage(args.options.value(supplierOption));
}
