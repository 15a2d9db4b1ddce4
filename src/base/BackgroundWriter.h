#pragma once

#include "base/Handoff.h"
#include "base/SideThread.h"

#include <QByteArray>

class QFileDevice;

namespace base {

class Sha256;

// Writes the pieces of a large file on a thread of its own while the caller makes the next
// piece: the system's copying of a piece into the file takes about as long as making it, so
// on two cores the file is written in about half the time. The caller waits only when it is
// the faster of the two. When the system gives no thread, every piece is written at once. Each
// piece written is sent on to the disk at once, not left to the system's later flush.
class BackgroundWriter {
public:
    // The device is written only by this writer's thread until finish() returns. Every byte
    // written also goes into `digest`, when there is one, on the same thread: read it after finish().
    explicit BackgroundWriter(QFileDevice& file, Sha256* digest = nullptr);
    // Waits for the pieces handed over to be written; a piece the caller still holds never is.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Hands `piece` over to be written and gives `piece` back as an empty buffer that keeps
    // the room of an earlier piece. False when a write has failed: the device's errorString
    // says why, and nothing more is written.
    bool write(QByteArray& piece);
    // Waits until every piece handed over is written; false when one of them failed. Nothing
    // is written after it.
    bool finish();

private:
    void writeHandedPieces();

    // Writes one piece and empties it; false when the write failed.
    bool writeNow(QByteArray& piece);

    QFileDevice& file_;
    Sha256* digest_;
    Handoff<QByteArray> pieces_;
    qint64 writtenBytes_ = 0; // on the writer's thread
    bool failed_ = false;     // read by the caller once the thread has ended
    SideThread thread_;       // last: it starts at once and works with the members above
};

} // namespace base
