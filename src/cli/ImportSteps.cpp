#include "cli/ImportSteps.h"

#include "app/TF_function.h"
#include "cli/CliSteps.h"

void runImportEgisso(TF_function& f, const StepArguments& args) {
    f.controls.E_ImportCsv1_openFile = args.files[0];
    f.importFromCSV1();
}

void runImportSfr(TF_function& f, const StepArguments& args) {
    f.controls.E_ImportCsv2_openFile = args.files[0];
    f.importFromCSV2();
}
