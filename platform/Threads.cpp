// Threads and events over the standard library.
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "platform/constants.h"
#include "platform/threads.h"
#include "platform/types.h"

namespace plat {

// Provides threads with a numeric id, and events that can be waited for singly or in groups. Set
// marks the event under its own mutex, then signals the event's condition variable for Wait and a
// process-wide one for WaitForMultipleEvents. A group wait holds the shared mutex while taking
// event mutexes, so Set must let go of the event's mutex before it takes the shared one.
uint32_t GetCurrentThreadId() {
    thread_local uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

Thread::~Thread() {
    Join();
}

bool Thread::Start(std::function<void()> body) {
    // A thread whose body has finished still counts as started until Join, so a new Start fails
    // before that.
    if (thread_.joinable() || !body) return false;
    // Shared, so that it outlives this call while the new thread is still inside set_value.
    auto started = std::make_shared<std::promise<uint32_t>>();
    std::future<uint32_t> id = started->get_future();
    thread_ = std::thread([body = std::move(body), started]() mutable {
        started->set_value(GetCurrentThreadId());
        body();
    });
    id_.store(id.get()); // Id() is valid when Start returns
    return true;
}

void Thread::Join() {
    // A thread cannot wait for itself, so a call from the body does nothing.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

namespace {
// Every Set also wakes the waiters on several events.
struct MultiWait {
    std::mutex mutex;
    std::condition_variable cv;
};
MultiWait& multi() {
    // Never deleted, so threads still setting events while the process exits find it intact.
    static MultiWait* m = new MultiWait;
    return *m;
}
} // namespace

void Event::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    // A manual event stays set and lets all waiters through; an automatic one admits a single
    // waiter.
    if (manual_)
        cv_.notify_all();
    else
        cv_.notify_one();
    // A group waiter holds this mutex from its check until it sleeps, so the signal cannot fall in
    // between and be missed.
    std::lock_guard<std::mutex> lock(multi().mutex);
    multi().cv.notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

uint32_t Event::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [&] { return set_; };
    if (timeoutMs == INFINITE)
        cv_.wait(lock, ready);
    else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return WAIT_TIMEOUT;
    // Cleared under the same lock that saw it set, so one Set releases no more than one waiter.
    if (!manual_) set_ = false;
    return WAIT_OBJECT_0;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
}

uint32_t WaitForMultipleEvents(Event* const* events, uint32_t count, bool waitAll, uint32_t timeoutMs) {
    if (!events || count == 0) return WAIT_FAILED;
    for (uint32_t i = 0; i < count; ++i)
        if (!events[i]) return WAIT_FAILED;
    // Distinct events in address order, so that locking them all cannot deadlock.
    std::vector<Event*> sorted(events, events + count);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    auto attempt = [&](uint32_t* result) {
        if (!waitAll) {
            // The lowest index that is set wins, and only that event is consumed.
            for (uint32_t i = 0; i < count; ++i) {
                Event* e = events[i];
                std::lock_guard<std::mutex> lock(e->mutex_);
                if (e->set_) {
                    if (!e->manual_) e->set_ = false;
                    *result = WAIT_OBJECT_0 + i;
                    return true;
                }
            }
            return false;
        }
        // All are held together so that the check and the clearing are one step; if one event is
        // missing, none is consumed.
        for (Event* e : sorted)
            e->mutex_.lock();
        bool all = std::all_of(sorted.begin(), sorted.end(), [](Event* e) { return e->set_; });
        if (all)
            for (Event* e : sorted)
                if (!e->manual_) e->set_ = false;
        for (Event* e : sorted)
            e->mutex_.unlock();
        *result = WAIT_OBJECT_0;
        return all;
    };

    MultiWait& m = multi();
    // Fixed once, so wake-ups for unrelated events do not lengthen the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m.mutex);
    for (;;) {
        uint32_t result;
        if (attempt(&result)) return result;
        if (timeoutMs == INFINITE)
            m.cv.wait(lock);
        else if (m.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look, as an event may have been set just as time ran out.
            return attempt(&result) ? result : WAIT_TIMEOUT;
        }
    }
}

} // namespace plat
