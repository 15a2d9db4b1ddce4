#pragma once

#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace base {

// Runs a piece of work on a thread of its own beside the caller's. The destructor waits for
// it, so that what the work refers to stays valid on every way out of the caller, an
// exception included; join() waits too and throws again what the work threw.
class SideThread {
public:
    // What becomes of the work when the system gives no thread.
    enum class WithoutThread {
        RunHere, // the work is done at once on the caller's thread
        Skip,    // the work is not done; the caller, seeing runsBeside() false, does it its own way
    };

    explicit SideThread(std::function<void()> work, WithoutThread withoutThread = WithoutThread::RunHere);
    ~SideThread();
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    void join();
    // Whether the work runs on a thread of its own.
    bool runsBeside() const { return runsBeside_; }

private:
    void run();

    std::function<void()> work_;
    std::exception_ptr failure_;
    std::unique_ptr<QThread> thread_;
    bool runsBeside_ = false;
};

} // namespace base
