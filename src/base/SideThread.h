#pragma once

#include <exception>
#include <functional>
#include <memory>

class QThread;

// Runs a piece of work on a thread of its own beside the caller's. The destructor waits for
// it, so that what the work refers to stays valid on every way out of the caller, an
// exception included; join() waits too and throws again what the work threw. When the system
// gives no thread, the work is done at once on the caller's thread.
class SideThread {
public:
    explicit SideThread(std::function<void()> work);
    ~SideThread();
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    void join();

private:
    void run();

    std::function<void()> work_;
    std::exception_ptr failure_;
    std::unique_ptr<QThread> thread_;
};

// Starts the thread; false when the system would not give one, and the caller then does the
// thread's work itself rather than wait for it.
bool startedThread(QThread& thread);
