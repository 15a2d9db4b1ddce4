#include "import/FileFingerprint.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <vector>

namespace {
// One seed for the whole run: the fingerprints are only ever compared within it.
constexpr size_t fingerprintSeed = 0x7a72766c;
constexpr qint64 chunkSize = 1 << 20;
} // namespace

std::optional<FileFingerprint> fingerprintFile(const QString& path) {
    // A device or a pipe would be read without end.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::vector<char> chunk(chunkSize);
    FileFingerprint fingerprint{0, fingerprintSeed};
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunkSize);
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            return fingerprint;
        fingerprint.size += read;
        fingerprint.hash = qHashBits(chunk.data(), static_cast<size_t>(read), fingerprint.hash);
    }
}
