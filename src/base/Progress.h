#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <stdexcept>

namespace base {

// Thrown where a long operation sees that it was asked to stop. The operation leaves what it
// changed as it was before; the session logs that it was cancelled.
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("operation cancelled") {}
};

// How far a long operation is: started with the number of steps, moved on with the current
// step and what it is, finished. The window shows it in its progress panel; the operation may
// run on a worker thread, so the signals reach the window queued. Steps are passed on at most
// every 50 ms: a caller may report often without flooding the window.
//
// The cancel request is the one part another thread writes: the window or a Ctrl+C handler
// asks, the operation looks at its checkpoints.
class Progress : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Steps closer together than this are not passed on; tests that count steps set 0.
    void setStepInterval(qint64 milliseconds) { stepInterval_ = milliseconds; }

    void start(int steps);
    void step(int position, const QString& label);
    // Like step(), but builds the label only when the step is passed on.
    template <typename MakeLabel> void stepWith(int position, MakeLabel&& makeLabel) {
        if (stepDue())
            step(position, makeLabel());
    }
    void finish();

    // Safe from any thread and from a signal handler.
    void requestCancel() { cancelRequested_.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const { return cancelRequested_.load(std::memory_order_relaxed); }
    void clearCancelRequest() { cancelRequested_.store(false, std::memory_order_relaxed); }
    // A checkpoint of a cancellable operation.
    void throwIfCancelled() const {
        if (cancelRequested())
            throw OperationCancelled();
    }

signals:
    void started(int steps);
    void stepped(int position, const QString& label);
    void finished();

private:
    bool stepDue() const { return !sinceStep_.isValid() || sinceStep_.elapsed() >= stepInterval_; }

    qint64 stepInterval_ = 50;
    QElapsedTimer sinceStep_;
    std::atomic<bool> cancelRequested_{false};
};

// Finishes the progress on every way out of a scope, an exception included.
class ProgressScope {
public:
    explicit ProgressScope(Progress& progress) : progress_(progress) {}
    ~ProgressScope() { progress_.finish(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Progress& progress_;
};

} // namespace base
