#include "base/TimeAndChance.h"

#include <QRandomGenerator>

TimeAndChance TimeAndChance::system() {
    TimeAndChance source;
    source.now = [] { return QDateTime::currentDateTime(); };
    source.createUuid = [] { return QUuid::createUuid(); };
    // Seeded from the system's entropy source, so every run draws differently.
    source.randomBelow = [](int bound) { return static_cast<int>(QRandomGenerator::global()->bounded(bound)); };
    return source;
}
