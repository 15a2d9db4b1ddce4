#include "base/SideThread.h"

#include <QThread>

#include <utility>

SideThread::SideThread(std::function<void()> work) {
    thread_.reset(QThread::create([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            failure_ = std::current_exception();
        }
    }));
    thread_->start();
}

SideThread::~SideThread() {
    thread_->wait();
}

void SideThread::join() {
    thread_->wait();
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}
