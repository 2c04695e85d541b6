#include "online/core/TimerThread.h"

#include <mutex>

#include "platform/clock.h"

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

namespace {

std::vector<uint32_t> TicksOf(const TimerMap& map) {
    std::vector<uint32_t> ticks;
    for (const auto& entry : map)
        ticks.push_back(entry.first);
    return ticks;
}

} // namespace

TimerThread::~TimerThread() {
    ClearAll();
}

void TimerThread::AddTimer(SmartPtr<AsyncOp> op, uint32_t ms) {
    if (!op) return;
    Lock lock(lock_);
    const uint32_t now = plat::GetTickCount();
    TimerMap* map = &due_;
    uint32_t dueTick = now + ms;
    if (ms > 0xFFFFFFFFu - now) {
        map = &afterWrap_;
        dueTick = ms - (0xFFFFFFFFu - now);
    }
    op->ClearTimer(true); // op still holds a reference here
    AsyncOp* raw = op.get();
    const auto entry = map->emplace(dueTick, std::move(op));
    raw->SetTimer(map, entry);
    // The loop only has to recompute its wait when this timer is now the first to fall due and
    // earlier than the one the loop already waits for, or when one is overdue (a clock set forward).
    // A timer cancelled meanwhile leaves the loop to wake for nothing once and wait again.
    if (due_.empty()) return;
    const bool covered = waitsForDue_ && map == &due_ && dueTick >= waitTarget_;
    if ((due_.begin() == entry && !covered) || due_.begin()->first <= now) WakeHook();
}

void TimerThread::CancelTimer(SmartPtr<AsyncOp> op) {
    if (!op) return;
    Lock lock(lock_);
    op->ClearTimer(true);
}

void TimerThread::RunDueTimers() {
    // Entries leave the maps under the lock; their references are dropped
    // after it.
    std::vector<SmartPtr<AsyncOp>> expired;
    Lock lock(lock_);
    const uint32_t now = plat::GetTickCount();
    if (now < lastTick_) {
        for (auto& entry : due_) {
            entry.second->ClearTimer(false);
            entry.second->Finish(WS_TimedOut);
            expired.push_back(std::move(entry.second));
        }
        due_.clear();
        while (!afterWrap_.empty()) {
            auto node = afterWrap_.extract(afterWrap_.begin());
            AsyncOp* op = node.mapped().get();
            op->SetTimer(&due_, due_.insert(std::move(node)));
        }
    }
    lastTick_ = now;
    while (!due_.empty() && due_.begin()->first <= lastTick_) {
        auto first = due_.begin();
        first->second->ClearTimer(false);
        first->second->Finish(WS_TimedOut);
        expired.push_back(std::move(first->second));
        due_.erase(first);
    }
}

uint32_t TimerThread::GetWaitTime() {
    Lock lock(lock_);
    return WaitTimeLocked();
}

uint32_t TimerThread::WaitTimeLocked() const {
    if (due_.empty()) return 9u - lastTick_; // until the counter wraps, and a little
    const uint32_t first = due_.begin()->first;
    return first > lastTick_ ? first - lastTick_ : 0;
}

void TimerThread::ClearAll() {
    TimerMap due, afterWrap;
    Lock lock(lock_);
    due.swap(due_);
    afterWrap.swap(afterWrap_);
    lastTick_ = 0;
    waitsForDue_ = false;
    for (TimerMap* map : {&due, &afterWrap}) {
        for (auto& entry : *map) {
            entry.second->ClearTimer(false);
            entry.second->Kill(true);
        }
    }
}

std::vector<uint32_t> TimerThread::DueTicks() {
    Lock lock(lock_);
    return TicksOf(due_);
}

std::vector<uint32_t> TimerThread::AfterWrapTicks() {
    Lock lock(lock_);
    return TicksOf(afterWrap_);
}

void TimerThread::ThreadProc() {
    {
        Lock lock(lock_);
        lastTick_ = plat::GetTickCount();
    }
    for (;;) {
        uint32_t wait;
        {
            Lock lock(lock_);
            wait = WaitTimeLocked();
            waitsForDue_ = !due_.empty();
            waitTarget_ = waitsForDue_ ? due_.begin()->first : 0;
        }
        stopEvent_.Wait(wait);
        if (stop_) return;
        RunDueTimers();
    }
}

} // namespace QenAPI
