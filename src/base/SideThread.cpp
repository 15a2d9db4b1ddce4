#include "base/SideThread.h"

#include <QThread>

#include <utility>

namespace base {

namespace {

// Starts the thread; false when the system would not give one.
bool startedThread(QThread& thread) {
    thread.start();
    // A thread that could not be created is neither running nor finished.
    return thread.isRunning() || thread.isFinished();
}

} // namespace

SideThread::SideThread(std::function<void()> work, WithoutThread withoutThread) : work_(std::move(work)) {
    thread_.reset(QThread::create([this] { run(); }));
    runsBeside_ = startedThread(*thread_);
    if (!runsBeside_ && withoutThread == WithoutThread::RunHere)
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

} // namespace base
