/*
 * Forwards the enrich step to the session; its arguments go unused.
 */
#include "cli/RefsSteps.h"

#include "session/Session.h"

void runEnrich(Session& session, const StepArguments&) {
    session.enrich();
}
