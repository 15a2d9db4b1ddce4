#include "cli/CliSteps.h"
#include "session/Session.h"

namespace cli {

// check: the record check of the selection, or of every record when the selection is empty.
CliStep checkStep() {
    return {.name = QStringLiteral("check"),
            .usage = QStringLiteral("check                          проверить выборку (или все записи) перед "
                                    "выгрузкой; отчёт - в папку ПАПКА/Выгрузки данных/"),
            .run = [](session::Session& session, const StepArguments&) { return session.checkRecords(); }};
}

} // namespace cli
