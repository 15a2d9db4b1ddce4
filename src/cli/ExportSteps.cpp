#include "cli/ExportSteps.h"

#include "app/TF_function.h"
#include "cli/CliSteps.h"

#include <stdexcept>

namespace {

const QString supplierOption = QStringLiteral("--supplier");

void runStep(TF_function& f, const QString& name, const StepArguments& args) {
    for (const CliStep& step : cliSteps()) {
        if (step.name == name)
            return step.run(f, args);
    }
    throw std::logic_error("no such step");
}

} // namespace

void runExport(TF_function& f, const StepArguments& args) {
    f.controls.E_ExportKodPIRuv = args.options.value(supplierOption);
    f.exportSelectDataFromCSV1();
}

void runConvert(TF_function& f, const StepArguments& args) {
    const QList<std::pair<QString, StepArguments>> road = {
        {QStringLiteral("import-egisso"), {args.files, {}}},
        {QStringLiteral("enrich"), {}},
        {QStringLiteral("select"), {}},
        {QStringLiteral("export"), {{}, {{supplierOption, args.options.value(supplierOption)}}}},
    };
    for (const auto& [name, stepArgs] : road) {
        const int errorsBefore = f.reportedErrors;
        runStep(f, name, stepArgs);
        if (f.reportedErrors > errorsBefore)
            return;
    }
}
