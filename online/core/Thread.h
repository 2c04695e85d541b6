#pragma once
// The library's thread objects. A thread object is created stopped; Start runs
// it, Stop asks it to end and wakes it, Wait blocks until it has ended. The
// owner stops and waits before destroying it.
#include <atomic>
#include <cstdint>

#include "online/core/Event.h"
#include "platform/threads.h"

namespace QenAPI {

class ThreadBase {
public:
    ThreadBase() = default;
    virtual ~ThreadBase() = default;
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;

    void Start();
    // Acts once per start: a second Stop neither wakes nor waits.
    void Stop(bool wait);
    // Does nothing on the thread itself.
    void Wait();
    bool IsOwnThread();
    bool IsStarted() const { return started_.load(); }
    // The loop of ThreadProc ends when it finds this set.
    bool StopRequested() const { return stop_.load(); }

protected:
    virtual void StartHook() { started_ = false; } // the base runs no thread
    virtual void WaitForExitHook() {}
    virtual bool IsCurrentThread() { return false; }
    virtual void ThreadProc() = 0;
    virtual void WakeHook() { stopEvent_.Set(); }

    std::atomic<bool> stop_{true};
    std::atomic<bool> started_{false};
    Event stopEvent_;
};

class Thread : public ThreadBase {
public:
    ~Thread() override = default;

protected:
    void StartHook() override;
    void WaitForExitHook() override;
    bool IsCurrentThread() override;

private:
    void ThreadEntry();

    plat::Thread thread_;
    std::atomic<uint32_t> threadId_{0};
};

} // namespace QenAPI
