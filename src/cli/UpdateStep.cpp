#include "cli/CliSteps.h"
#include "session/Session.h"
#include "update/UpdateChecker.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace cli {

namespace {
// Ctrl+C only raises a flag (a signal handler may do no more); this is how soon the check sees it.
constexpr int cancelPollMs = 50;

// Asks the update endpoint (the built-in one, or --url) and waits for its answer. The lines are
// the window's; an offered version is never opened from here.
update::UpdateResult checkUpdate(session::Session& session, const StepArguments& args) {
    update::UpdateChecker checker(session.log());
    checker.setEndpoint(args.options.value(QStringLiteral("--url"), checker.endpoint()));
    std::optional<update::UpdateResult> result;
    QEventLoop loop;
    QObject::connect(&checker, &update::UpdateChecker::finished, &loop,
                     [&](const update::UpdateResult& answer) {
                         result = answer;
                         loop.quit();
                     });
    QTimer cancelWatch;
    QObject::connect(&cancelWatch, &QTimer::timeout, &checker, [&] {
        if (session.progress().cancelRequested())
            checker.cancel();
    });
    cancelWatch.start(cancelPollMs);
    checker.check();
    if (!result)
        loop.exec();
    return *result;
}

} // namespace

CliStep checkUpdateStep() {
    return {.name = QStringLiteral("check-update"),
            .options = {QStringLiteral("--url")},
            .usage = QStringLiteral("check-update [--url АДРЕС]     запросить сведения об обновлении (по "
                                    "встроенному адресу или по АДРЕСУ)"),
            // A check stopped by Ctrl+C says so in its block and ends the run as interrupted.
            .run = [](session::Session& session, const StepArguments& args) {
                const update::UpdateResult result = checkUpdate(session, args);
                return base::Outcome{.cancelled = result.cancelled, .errors = result.errors};
            }};
}

} // namespace cli
