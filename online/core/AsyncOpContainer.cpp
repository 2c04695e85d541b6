#include "online/core/AsyncOpContainer.h"

#include <mutex>

#include "platform/clock.h"

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

AsyncOpContainer::~AsyncOpContainer() {
    KillAll();
    current_ = nullptr;
}

void AsyncOpContainer::Add(SmartPtr<AsyncOp> op) {
    if (!op) return;
    bool wake;
    {
        Lock lock(lock_);
        // The step now running this operation delivers its completion itself.
        if (op == current_ && (op->GetStatus() != WS_Pending || killing_)) return;
        list_.push_back(std::move(op));
        wake = list_.size() == 1;
    }
    // Signalled once the lock is free: the woken pump takes it straight away
    // instead of waking only to wait for it.
    if (wake) event_.Set();
}

void AsyncOpContainer::Pump(uint32_t waitMs, int maxCount) {
    // Operations let go of by a step are released outside the lock, where
    // their destructors may run.
    SmartPtr<AsyncOp> done;
    lock_.Enter();
    const uint32_t start = plat::GetTickCount();
    const bool limited = maxCount != 0;
    size_t left = maxCount < 0 ? list_.size() : static_cast<size_t>(maxCount);
    if (list_.empty() && waitMs != 0) {
        lock_.Leave();
        event_.Wait(waitMs);
        lock_.Enter();
    }
    while (!list_.empty() && !(limited && left == 0)) {
        current_ = std::move(list_.front());
        list_.pop_front();
        SmartPtr<AsyncOp> op = current_;
        lock_.Leave();
        done = nullptr;
        if (op->GetStatus() == WS_Pending) op->RunQueued();
        // Stop being current before looking for a due completion: a finish
        // from another thread either came before (and is seen here) or comes
        // after (and is queued again), never lost in between.
        lock_.Enter();
        done = std::move(current_);
        lock_.Leave();
        if (op->IsCompletionDue()) op->RunCompletion();
        lock_.Enter();
        if (limited) --left;
        if (waitMs != 0 && plat::GetTickCount() - start >= waitMs) break;
    }
    lock_.Leave();
}

void AsyncOpContainer::KillAll() {
    SmartPtr<AsyncOp> done;
    lock_.Enter();
    killing_ = true;
    while (!list_.empty()) {
        current_ = std::move(list_.front());
        list_.pop_front();
        SmartPtr<AsyncOp> op = current_;
        lock_.Leave();
        done = nullptr;
        if (op->GetStatus() == WS_Pending) op->Kill(true);
        op->RunCompletion();
        lock_.Enter();
        done = std::move(current_);
    }
    killing_ = false;
    lock_.Leave();
}

size_t AsyncOpContainer::Count() {
    Lock lock(lock_);
    return list_.size();
}

} // namespace QenAPI
