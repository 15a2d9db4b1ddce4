#include "session/OperationRunner.h"

#include "base/OperationError.h"
#include "session/Session.h"

#include <QThread>

#include <new>

namespace session {

OperationRunner::OperationRunner(Session& session, QObject* parent) : QObject(parent), session_(session) {}

OperationRunner::~OperationRunner() {
    if (!worker_)
        return;
    cancel();
    worker_->wait();
    delete worker_;
}

bool OperationRunner::start(const QString& what, bool cancellable, UseCase useCase) {
    if (worker_)
        return false;
    session_.progress().clearCancelRequest();
    worker_ = QThread::create([this, what, useCase = std::move(useCase)] { runOnWorker(what, useCase); });
    worker_->setObjectName(QStringLiteral("operation"));
    connect(worker_, &QThread::finished, this, &OperationRunner::workerEnded);
    emit started(what, cancellable);
    worker_->start();
    return true;
}

void OperationRunner::cancel() {
    if (worker_)
        session_.progress().requestCancel();
}

// Runs on the worker. Nothing may leave the thread as an exception: it would end the program.
void OperationRunner::runOnWorker(const QString& what, const UseCase& useCase) {
    outcome_ = base::Outcome();
    try {
        outcome_ = useCase();
    } catch (const std::bad_alloc&) {
        // Freeing what the use case held leaves room for the line and the message.
        const QString line = base::outOfMemoryText(what);
        session_.log().error(line);
        emit failed(line);
    } catch (const std::exception& failure) {
        emit failed(QString::fromUtf8(failure.what()));
    }
}

void OperationRunner::workerEnded() {
    worker_->deleteLater();
    worker_ = nullptr;
    emit finished(outcome_);
}

} // namespace session
