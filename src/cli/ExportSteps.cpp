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

// With --check, a record with a problem stops the conversion before the package is written.
void runConvert(Session& session, const StepArguments& args) {
    if (importNamedFile(session, args.files[0], &Session::importEgisso) && session.enrich() &&
        session.select({}) && (!args.options.contains(QStringLiteral("--check")) || session.checkRecords()))
        session.exportPackage(args.options.value(supplierOption));
}
