#include "cli/RefsSteps.h"

#include "app/TF_function.h"

void runEnrich(TF_function& f, const StepArguments&) {
    f.addStorageDataFromSpr();
    // The selection may hold copies of records the enrichment has just changed.
    f.clearSelectData();
}
