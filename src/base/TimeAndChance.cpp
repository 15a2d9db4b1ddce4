#include "base/TimeAndChance.h"

#include <QRandomGenerator>

#include <array>
#include <cstring>

namespace {

// A version 4 (random) identifier drawn from the generator seeded from the system's entropy.
// QUuid::createUuid asks the system's source for every identifier, which inside a virtual
// machine can cost microseconds each: a package of a million decisions draws a million.
QUuid randomUuid() {
    std::array<quint32, 4> words;
    QRandomGenerator::global()->fillRange(words.data(), words.size());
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
    source.randomBelow = [](int bound) {
        return static_cast<int>(QRandomGenerator::global()->bounded(bound));
    };
    return source;
}
