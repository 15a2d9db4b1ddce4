#pragma once

#include "cli/CliSteps.h"

// enrich: completes the records from the references, then empties the selection, as the
// window's "Добавить данные из справочников" button does.
void runEnrich(Session& session, const StepArguments& args);
