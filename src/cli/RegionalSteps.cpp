#include "cli/RegionalSteps.h"

#include "app/TF_function.h"
#include "cli/CliSteps.h"

void runExportRegional(TF_function& f, const StepArguments& args) {
    // The command line has checked that --sum is one of 1..4.
    const QString sum = args.options.value(QStringLiteral("--sum"));
    f.controls.E_ExportKodRegiona = args.options.value(QStringLiteral("--region"));
    f.controls.RB_export_summ1 = sum == u"1";
    f.controls.RB_export_summ2 = sum == u"2";
    f.controls.RB_export_summ3 = sum == u"3";
    f.controls.RB_export_summ4 = sum == u"4";
    f.exportSelectDateFormXLSX5();
}
