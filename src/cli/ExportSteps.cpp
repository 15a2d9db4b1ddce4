#include "cli/CliSteps.h"
#include "cli/ImportSteps.h"
#include "session/Session.h"

namespace cli {

namespace {
const QString supplierOption = QStringLiteral("--supplier");
// Records that went out before, and records that correct what went out, are left out of a
// package unless asked for.
const QString resendFlag = QStringLiteral("--resend");
const QString correctionsFlag = QStringLiteral("--corrections");

session::ResendChoice resendChoice(const StepArguments& args) {
    return {.sentBefore = args.options.contains(resendFlag),
            .corrections = args.options.contains(correctionsFlag)};
}
} // namespace

// export --supplier CODE: the package export of the selection, the code taken as typed.
CliStep exportStep() {
    return {.name = QStringLiteral("export"),
            .options = {supplierOption},
            .requiredOptions = {supplierOption},
            .usage = QStringLiteral(
                "export --supplier КОД [--resend] [--corrections]  выгрузить выборку в пакет в папку "
                "ПАПКА/Выгрузки данных/ (--resend: и записи, уже выгружавшиеся ранее; --corrections: и "
                "записи, исправляющие сумму или дату решения уже выгруженных)"),
            .run = [](session::Session& session, const StepArguments& args) -> base::Outcome {
                return session.exportPackage(args.options.value(supplierOption), resendChoice(args));
            },
            .flags = {resendFlag, correctionsFlag}};
}

// convert FILE --supplier CODE [--check]: the session's conversion of a file prepared for
// ЕГИССО to a package, the file named as for import-egisso.
CliStep convertStep() {
    return {.name = QStringLiteral("convert"),
            .fileCount = 1,
            .options = {supplierOption},
            .requiredOptions = {supplierOption},
            .usage = QStringLiteral("convert ФАЙЛ --supplier КОД [--check] [--resend] [--corrections]  "
                                    "import-egisso ФАЙЛ, enrich, select, (check,) export"),
            .run =
                [](session::Session& session, const StepArguments& args) {
                    return onNamedFile(session.log(), args.files[0], [&] {
                        return session.convert(args.files[0], args.options.value(supplierOption),
                                               args.options.contains(QStringLiteral("--check")),
                                               resendChoice(args));
                    });
                },
            .flags = {QStringLiteral("--check"), resendFlag, correctionsFlag}};
}

} // namespace cli
