#pragma once

#include <QString>

#include <optional>

// What tells two files' contents apart within one run: the size and a hash of every byte.
// Two files of equal fingerprints are taken to hold the same text, whatever their names.
struct FileFingerprint {
    qint64 size = 0;
    size_t hash = 0;

    bool operator==(const FileFingerprint&) const = default;
};

// The fingerprint of a regular file, or none when it is no regular file or cannot be read
// (the import then says why).
std::optional<FileFingerprint> fingerprintFile(const QString& path);
