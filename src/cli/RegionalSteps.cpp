#include "cli/RegionalSteps.h"

#include "cli/CliSteps.h"
#include "session/Session.h"

void runExportRegional(Session& session, const StepArguments& args) {
    // The command line has checked that --sum is one of 1..4, the sum choices in their order.
    const int sum = args.options.value(QStringLiteral("--sum")).toInt();
    session.exportRegional({args.options.value(QStringLiteral("--region")), static_cast<RegionalSum>(sum)});
}
