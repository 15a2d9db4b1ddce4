#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <utility>

namespace base {

// Passes pieces of work, one at a time, from one thread to another by swapping buffers: the
// giver gets back the buffer of a piece taken before, so that neither side copies nor allocates
// while the other works on its piece. The giver waits only while a piece is still waiting to be
// taken (or, taken in place, worked on), the taker only while none is.
template <typename Piece> class Handoff {
public:
    // Waits until the piece before has been taken and swaps `piece` in; `piece` then holds what
    // the taker gave back, to be emptied and filled again. False, with `piece` kept, once closed.
    bool give(Piece& piece) {
        QMutexLocker lock(&mutex_);
        while (waiting_ && !closed_)
            changed_.wait(&mutex_);
        if (closed_)
            return false;
        std::swap(piece, slot_);
        waiting_ = true;
        changed_.wakeAll();
        return true;
    }

    // Waits for a piece and swaps it into `piece`, whose old content goes back to the giver.
    // False once closed and no piece is waiting: a piece given before the close is still taken.
    bool take(Piece& piece) {
        QMutexLocker lock(&mutex_);
        while (!waiting_ && !closed_)
            changed_.wait(&mutex_);
        if (!waiting_)
            return false;
        std::swap(piece, slot_);
        waiting_ = false;
        changed_.wakeAll();
        return true;
    }

    // Waits for a piece and lets `work` have it where it lies, so that only two buffers exist:
    // the giver's next piece waits until `work` returns, and then gets this buffer back. False
    // once closed and no piece is waiting.
    template <typename Work> bool takeInPlace(Work&& work) {
        QMutexLocker lock(&mutex_);
        while (!waiting_ && !closed_)
            changed_.wait(&mutex_);
        if (!waiting_)
            return false;
        // While a piece waits, the giver leaves the slot alone.
        lock.unlock();
        work(slot_);
        lock.relock();
        waiting_ = false;
        changed_.wakeAll();
        return true;
    }

    // Either side says it is done: the giver after its last piece, the taker when it wants no
    // more. Every wait ends.
    void close() {
        const QMutexLocker lock(&mutex_);
        closed_ = true;
        changed_.wakeAll();
    }

private:
    QMutex mutex_;
    QWaitCondition changed_;
    Piece slot_; // the piece waiting to be taken, or the buffer the taker gave back
    bool waiting_ = false;
    bool closed_ = false;
};

} // namespace base
