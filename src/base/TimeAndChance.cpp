#include "base/TimeAndChance.h"

#include <QRandomGenerator>

#include <array>
#include <cstring>

namespace base {

namespace {

// Each thread draws from a generator of its own, seeded from the system's entropy source the
// first time it draws. A package of a million decisions draws four million times: asking the
// system's source each time (as QUuid::createUuid does) costs microseconds a draw inside a
// virtual machine, and the shared global generator takes a lock for every draw, whose atomic
// operation stalls the reads the package writer asks for ahead.
QRandomGenerator& threadGenerator() {
    thread_local QRandomGenerator generator = QRandomGenerator::securelySeeded();
    return generator;
}

// A version 4 (random) identifier.
QUuid randomUuid() {
    std::array<quint32, 4> words;
    threadGenerator().fillRange(words.data(), words.size());
    std::array<char, 16> bytes;
    std::memcpy(bytes.data(), words.data(), bytes.size());
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80); // the variant of RFC 4122
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), bytes.size()));
}

} // namespace

TimeAndChance TimeAndChance::system() {
    TimeAndChance source;
    source.now = [] { return QDateTime::currentDateTime(); };
    source.createUuid = randomUuid;
    // Seeded from the system's entropy source, so every run draws differently.
    source.randomBelow = [](int bound) { return static_cast<int>(threadGenerator().bounded(bound)); };
    return source;
}

} // namespace base
