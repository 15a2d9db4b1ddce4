#include "cli/UpdateSteps.h"

#include "cli/CliSteps.h"
#include "session/Session.h"
#include "update/UpdateChecker.h"

#include <QEventLoop>

void runCheckUpdate(Session& session, const StepArguments& args) {
    UpdateChecker checker(session.log());
    checker.setEndpoint(args.options.value(QStringLiteral("--url"), checker.endpoint()));
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&checker, &UpdateChecker::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    checker.check();
    if (!finished)
        loop.exec();
}
