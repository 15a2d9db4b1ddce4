/*
 * Turns progress calls into signals, with one timer thinning out the steps.
 */
#include "base/Progress.h"

namespace base {

void Progress::start(int steps) {
    // Without a valid timer the first step is due at once.
    sinceStep_.invalidate();
    emit started(steps);
}

void Progress::step(int position, const QString& label) {
    if (!stepDue())
        return;
    sinceStep_.start();
    emit stepped(position, label);
}

void Progress::finish() {
    emit finished();
}

} // namespace base
