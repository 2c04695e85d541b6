#pragma once
// Threads, recursive locks and events. Waits use real time, not the game clock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

uint32_t GetCurrentThreadId();

class Thread {
public:
    Thread() = default;
    ~Thread(); // joins a thread still running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool Start(std::function<void()> body);
    void Join();
    bool IsRunning() const { return thread_.joinable(); }
    uint32_t Id() const { return id_.load(); }

private:
    std::thread thread_;
    std::atomic<uint32_t> id_{0};
};

// Recursive, like a Win32 critical section.
class CriticalSection {
public:
    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void Leave() { mutex_.unlock(); }
    // For std::lock_guard and friends.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex mutex_;
};

class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false)
        : manual_(manualReset), set_(initiallySet) {}
    void Set();
    void Reset();
    // WAIT_OBJECT_0 when set (an auto-reset event is then cleared), WAIT_TIMEOUT otherwise.
    uint32_t Wait(uint32_t timeoutMs);
    bool IsSet() const;

private:
    friend uint32_t WaitForMultipleEvents(Event* const* events, uint32_t count, bool waitAll, uint32_t timeoutMs);
    bool manual_;
    bool set_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
};

// WAIT_OBJECT_0 + index of the first set event (waitAll false) or WAIT_OBJECT_0
// when all are set; WAIT_TIMEOUT; WAIT_FAILED for count 0.
uint32_t WaitForMultipleEvents(Event* const* events, uint32_t count, bool waitAll, uint32_t timeoutMs);

} // namespace plat
