#include "cli/UpdateSteps.h"

#include "app/TF_function.h"

#include <QEventLoop>

void runCheckUpdate(TF_function& f, const StepArguments& args) {
    f.updateEndpoint = args.options.value(QStringLiteral("--url"), f.updateEndpoint);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&f, &TF_function::appUpdateCheckFinished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    f.chechkAppUpdate();
    if (!finished)
        loop.exec();
}
