#pragma once

#include "base/Outcome.h"

#include <QObject>
#include <QString>

#include <functional>

class QThread;

namespace session {

class Session;

// Runs the session's use cases one at a time on a worker thread, so that the window goes on
// repainting while a long one runs. While one runs, no other starts: the window disables its
// controls, and a start asked for meanwhile is refused, never queued.
//
// The session is not touched by the window's thread until finished() arrives; the session's
// signals, its log lines and failed() reach the window queued, in the order they were sent,
// and all of them before finished().
class OperationRunner : public QObject {
    Q_OBJECT

public:
    explicit OperationRunner(Session& session, QObject* parent = nullptr);
    // Asks a running operation to stop and waits for it: the worker must not outlive the session.
    ~OperationRunner() override;

    using UseCase = std::function<base::Outcome()>;

    bool isRunning() const { return worker_ != nullptr; }
    // Starts `useCase` on a worker; false when an operation is running. `what` names it in a
    // failure message; `cancellable` says whether cancel() can stop it.
    bool start(const QString& what, bool cancellable, UseCase useCase);
    // Asks the running operation to stop at its next checkpoint.
    void cancel();

signals:
    void started(const QString& what, bool cancellable);
    // A failure the use case could not handle, as a message for the operator.
    void failed(const QString& message);
    // What the use case did; after a failure, an outcome that did nothing.
    void finished(const base::Outcome& outcome);

private:
    void runOnWorker(const QString& what, const UseCase& useCase);
    void workerEnded();

    Session& session_;
    QThread* worker_ = nullptr;
    base::Outcome outcome_; // written by the worker, read once it has ended
};

} // namespace session
