#include "cli/UpdateSteps.h"

#include "cli/CliSteps.h"
#include "session/Session.h"
#include "update/UpdateChecker.h"

#include <QEventLoop>
#include <QTimer>

namespace {
// Ctrl+C only raises a flag (a signal handler may do no more); this is how soon the check sees it.
constexpr int cancelPollMs = 50;
} // namespace

void runCheckUpdate(Session& session, const StepArguments& args) {
    UpdateChecker checker(session.log());
    checker.setEndpoint(args.options.value(QStringLiteral("--url"), checker.endpoint()));
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&checker, &UpdateChecker::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer cancelWatch;
    QObject::connect(&cancelWatch, &QTimer::timeout, &checker, [&] {
        if (session.progress().cancelRequested())
            checker.cancel();
    });
    cancelWatch.start(cancelPollMs);
    checker.check();
    if (!finished)
        loop.exec();
}
