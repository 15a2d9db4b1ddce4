#include "cli/ExportSteps.h"

#include "cli/CliSteps.h"
#include "session/Session.h"

namespace {
const QString supplierOption = QStringLiteral("--supplier");
}

void runExport(Session& session, const StepArguments& args) {
    session.exportPackage(args.options.value(supplierOption));
}

void runConvert(Session& session, const StepArguments& args) {
    if (session.importEgisso(args.files[0]) && session.enrich() && session.select({}))
        session.exportPackage(args.options.value(supplierOption));
}
