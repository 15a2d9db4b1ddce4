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

void runConvert(Session& session, const StepArguments& args) {
    if (importNamedFile(session, args.files[0], &Session::importEgisso) && session.enrich() &&
        session.select({}))
        session.exportPackage(args.options.value(supplierOption));
}
