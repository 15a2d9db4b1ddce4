#include "cli/ImportSteps.h"

#include "cli/CliSteps.h"
#include "cli/CommandLine.h"
#include "session/Session.h"

#include <QFileInfo>

bool importNamedFile(Session& session, const QString& path, bool (Session::*import)(const QString&)) {
    if (QFileInfo(path).isFile())
        return (session.*import)(path);
    const QMetaObject::Connection echo =
        QObject::connect(&session.log(), &Log::errorAdded, [](const QString& line) {
            std::fflush(stdout);
            printLine(stderr, line);
        });
    const bool imported = (session.*import)(path);
    QObject::disconnect(echo);
    return imported;
}

void runImportEgisso(Session& session, const StepArguments& args) {
    importNamedFile(session, args.files[0], &Session::importEgisso);
}

void runImportSfr(Session& session, const StepArguments& args) {
    importNamedFile(session, args.files[0], &Session::importSfr);
}
