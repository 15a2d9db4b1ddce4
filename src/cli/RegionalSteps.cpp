#include "cli/RegionalSteps.h"

#include "app/TF_function.h"
#include "cli/CliSteps.h"

#include <stdexcept>

void runExportRegional(TF_function& f, const StepArguments& args) {
    const QString sum = args.options.value(QStringLiteral("--sum"));
    const QStringList choices{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4")};
    if (!choices.contains(sum))
        throw std::invalid_argument(
            QStringLiteral("export-regional: --sum takes 1, 2, 3 or 4, not «%1»").arg(sum).toStdString());
    f.controls.E_ExportKodRegiona = args.options.value(QStringLiteral("--region"));
    f.controls.RB_export_summ1 = sum == choices[0];
    f.controls.RB_export_summ2 = sum == choices[1];
    f.controls.RB_export_summ3 = sum == choices[2];
    f.controls.RB_export_summ4 = sum == choices[3];
    f.exportSelectDateFormXLSX5();
}
