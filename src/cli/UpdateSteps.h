#pragma once

#include "cli/CliSteps.h"

// check-update [--url URL]: asks the update endpoint (the built-in one, or URL) and waits for
// its answer. The lines are the window's; an offered version is never opened from here.
void runCheckUpdate(Session& session, const StepArguments& args);
