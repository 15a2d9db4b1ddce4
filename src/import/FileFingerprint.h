#pragma once

#include <QtGlobal>

#include <cstddef>

namespace imports {

// What tells two files' contents apart within one run: the size and a hash of every line.
// Two files of equal fingerprints are taken to hold the same text, whatever their names.
struct FileFingerprint {
    qint64 size = 0;
    size_t hash = 0;

    bool operator==(const FileFingerprint&) const = default;
};

} // namespace imports
