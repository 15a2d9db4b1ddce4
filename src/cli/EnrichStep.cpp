#include "cli/CliSteps.h"
#include "session/Session.h"

namespace cli {

// enrich: completes the records from the references, then empties the selection, as the
// window's "Добавить данные из справочников" button does.
CliStep enrichStep() {
    return {.name = QStringLiteral("enrich"),
            .usage =
                QStringLiteral("enrich                         дополнить записи данными из справочников"),
            .run = [](session::Session& session, const StepArguments&) { return session.enrich(); }};
}

} // namespace cli
