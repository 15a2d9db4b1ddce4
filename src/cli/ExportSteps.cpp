#include "cli/CliSteps.h"
#include "cli/ImportSteps.h"
#include "session/Session.h"

namespace {
const QString supplierOption = QStringLiteral("--supplier");
}

// export --supplier CODE: the package export of the selection, the code taken as typed.
CliStep exportStep() {
    return {.name = QStringLiteral("export"),
            .options = {supplierOption},
            .requiredOptions = {supplierOption},
            .usage = QStringLiteral(
                "export --supplier КОД          выгрузить выборку в пакет в папку ПАПКА/Выгрузки данных/"),
            .run = [](Session& session, const StepArguments& args) -> Outcome {
                return session.exportPackage(args.options.value(supplierOption));
            }};
}

// convert FILE --supplier CODE [--check]: the session's conversion of a file prepared for
// ЕГИССО to a package, the file named as for import-egisso.
CliStep convertStep() {
    return {.name = QStringLiteral("convert"),
            .fileCount = 1,
            .options = {supplierOption},
            .requiredOptions = {supplierOption},
            .usage = QStringLiteral("convert ФАЙЛ --supplier КОД [--check]  import-egisso ФАЙЛ, enrich, "
                                    "select, (check,) export"),
            .run =
                [](Session& session, const StepArguments& args) {
                    return onNamedFile(args.files[0], [&] {
                        return session.convert(args.files[0], args.options.value(supplierOption),
                                               args.options.contains(QStringLiteral("--check")));
                    });
                },
            .flags = {QStringLiteral("--check")}};
}
