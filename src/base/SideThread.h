#pragma once

#include <exception>
#include <functional>
#include <memory>

class QThread;

// Runs a piece of work on a thread of its own beside the caller's. The destructor waits for
// it, so that what the work refers to stays valid on every way out of the caller, an
// exception included; join() waits too and throws again what the work threw.
class SideThread {
public:
    explicit SideThread(std::function<void()> work);
    ~SideThread();
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    void join();

private:
    std::exception_ptr failure_;
    std::unique_ptr<QThread> thread_;
};
