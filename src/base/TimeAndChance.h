#pragma once

#include <QDateTime>
#include <QUuid>

#include <functional>

namespace base {

// The one source of "now", random digits and identifiers. Tests replace its functions to
// pin whole lines of output; the program uses the system clock and generators.
struct TimeAndChance {
    std::function<QDateTime()> now;
    std::function<QUuid()> createUuid;
    // A uniformly drawn integer from 0 to bound - 1.
    std::function<int(int bound)> randomBelow;

    static TimeAndChance system();
    QDate today() const { return now().date(); }
};

} // namespace base
