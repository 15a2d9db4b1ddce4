#include "base/Progress.h"

void Progress::start(int steps) {
    emit started(steps);
}

void Progress::step(int position, const QString& label) {
    emit stepped(position, label);
}

void Progress::finish() {
    emit finished();
}
