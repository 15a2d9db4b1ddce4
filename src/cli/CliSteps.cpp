/*
 * Builds the list of steps from their factory functions on the first call; later calls return a
 * reference to that same list.
 */
#include "cli/CliSteps.h"

namespace cli {

const QList<CliStep>& cliSteps() {
    static const QList<CliStep> steps = {
        importEgissoStep(), importSfrStep(),      enrichStep(),      selectStep(),      clearStep(),
        exportStep(),       exportRegionalStep(), checkUpdateStep(), dumpStorageStep(), dumpSelectionStep(),
        convertStep(),      checkStep(),          journalStep(),     summaryStep(),
    };
    return steps;
}

} // namespace cli
