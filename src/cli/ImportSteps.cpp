#include "cli/ImportSteps.h"

#include "cli/CliSteps.h"
#include "session/Session.h"

void runImportEgisso(Session& session, const StepArguments& args) {
    session.importEgisso(args.files[0]);
}

void runImportSfr(Session& session, const StepArguments& args) {
    session.importSfr(args.files[0]);
}
