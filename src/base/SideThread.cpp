#include "base/SideThread.h"

#include <QThread>

#include <utility>

SideThread::SideThread(std::function<void()> work) : work_(std::move(work)) {
    thread_.reset(QThread::create([this] { run(); }));
    if (!startedThread(*thread_))
        run();
}

SideThread::~SideThread() {
    thread_->wait();
}

void SideThread::join() {
    thread_->wait();
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

void SideThread::run() {
    try {
        work_();
    } catch (...) {
        failure_ = std::current_exception();
    }
}

bool startedThread(QThread& thread) {
    thread.start();
    // A thread that could not be created is neither running nor finished.
    return thread.isRunning() || thread.isFinished();
}
