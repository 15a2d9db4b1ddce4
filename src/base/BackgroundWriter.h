#pragma once

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>

#include <memory>

class QFileDevice;
class QThread;

namespace files {

// Writes the pieces of a large file on a thread of its own while the caller makes the next
// piece: the system's copying of a piece into the file takes about as long as making it, so
// on two cores the file is written in about half the time. One piece is written while the
// caller fills the other; the caller waits only when it is the faster of the two.
class BackgroundWriter {
public:
    // The device is written only by this writer's thread until finish() returns.
    explicit BackgroundWriter(QFileDevice& file);
    // Waits for the piece being written; a piece the caller still holds is never written.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Hands `piece` over to be written and gives `piece` back as an empty buffer that keeps
    // the room of an earlier piece. False when a write has failed: the device's errorString
    // says why, and nothing more is written.
    bool write(QByteArray& piece);
    // Waits until every piece handed over is written; false when one of them failed.
    bool finish();

private:
    void writeHandedPieces();

    QFileDevice& file_;
    QMutex mutex_;
    QWaitCondition changed_;
    QByteArray handed_; // the piece being written, or the empty buffer of the last one
    bool writing_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    bool writesItself_ = false; // the system gave no thread: every piece is written at once
    std::unique_ptr<QThread> thread_;
};

} // namespace files
