/*
 * Takes an operation from pending to finished once per run and delivers its completion once for
 * that finish. A blocking Run calls the hook and the completion on the caller's thread. An
 * asynchronous one queues the operation: the pump calls RunQueued, and Finish queues it again so
 * that the pump can call RunCompletion. The state is shared between threads under lock_, which is
 * let go before hooks, queues, timers and completions are called.
 */
#include "online/core/AsyncOp.h"

#include <mutex>

#include "online/core/AsyncOpContainer.h"
#include "online/core/QenAPICore.h"
#include "platform/clock.h"

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

WSStatus AsyncOp::Run(uint32_t mode, uint32_t timeoutMs) {
    {
        Lock lock(lock_);
        if (status_ == WS_Pending) return WS_Pending;
        // Finished but not yet delivered: a restart now would overwrite the status before the
        // completion has seen it.
        if (completionDue_) return WS_AwaitingCompletion;
        status_ = WS_Pending;
        killed_ = false;
        // Recorded under the lock: another thread may finish the operation
        // as soon as it runs and reads the mode then.
        startTick_ = plat::GetTickCount();
        timeout_ = timeoutMs;
        mode_ = mode;
    }
    if (mode != ModeAsync) {
        RunHook();
        RunCompletion();
    } else {
        QueueForCompletion();
    }
    return GetStatus();
}

void AsyncOp::RunQueued() {
    RunHook();
    uint32_t timeout;
    {
        Lock lock(lock_);
        // The hook may have finished the operation itself, and then no timer is wanted.
        if (status_ != WS_Pending) return;
        timeout = timeout_;
    }
    if (timeout == 0)
        Finish(WS_TimedOut);
    else if (timeout != NoTimeout)
        QenAPICore::AddTimer(this, timeout);
}

void AsyncOp::Finish(WSStatus status) {
    bool async;
    {
        Lock lock(lock_);
        // The first finish wins; a later timeout or kill changes nothing.
        if (status_ != WS_Pending) return;
        status_ = status;
        completionDue_ = true;
        async = mode_ == ModeAsync;
    }
    if (async) QueueForCompletion();
}

void AsyncOp::ForceFinish(WSStatus status) {
    {
        Lock lock(lock_);
        if (status_ != WS_Pending) {
            if (completionDue_) return;
            // Made pending again only because Finish ignores an operation that is not.
            status_ = WS_Pending;
            killed_ = false;
        }
    }
    Finish(status);
}

void AsyncOp::Kill(bool finish) {
    {
        Lock lock(lock_);
        // Set even without finish, so a running hook can ask IsKilled and stop.
        killed_ = true;
    }
    if (finish) Finish(WS_Killed);
}

void AsyncOp::RunCompletion() {
    bool timer;
    {
        Lock lock(lock_);
        if (!completionDue_) return;
        // Cleared under the lock, so of two threads arriving here only one delivers.
        completionDue_ = false;
        timer = timerMap_ != nullptr;
    }
    if (timer) QenAPICore::CancelTimer(this);
    CleanupHook();
    SmartPtr<AsyncOpCompletion> completion = GetCompletion();
    if (completion) completion->Complete(this);
}

void AsyncOp::QueueForCompletion() {
    if (AsyncOpContainer* container = GetContainer())
        container->Add(this);
    else
        QenAPICore::QueueOp(this);
}

uint32_t AsyncOp::TimeLeft() {
    Lock lock(lock_);
    if (mode_ == ModeAsync) return 0;
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const uint32_t elapsed = plat::GetTickCount() - startTick_;
    return elapsed >= timeout_ ? 0 : timeout_ - elapsed;
}

void AsyncOp::SetMode(uint32_t mode) {
    Lock lock(lock_);
    if (status_ != WS_Pending) mode_ = mode;
}

void AsyncOp::SetTimeout(uint32_t timeoutMs) {
    Lock lock(lock_);
    if (status_ != WS_Pending) timeout_ = timeoutMs;
}

WSStatus AsyncOp::GetStatus() {
    Lock lock(lock_);
    return status_;
}

bool AsyncOp::IsKilled() {
    Lock lock(lock_);
    return killed_;
}

bool AsyncOp::IsCompletionDue() {
    Lock lock(lock_);
    return completionDue_;
}

uint32_t AsyncOp::GetMode() {
    Lock lock(lock_);
    return mode_;
}

uint32_t AsyncOp::GetTimeout() {
    Lock lock(lock_);
    return timeout_;
}

void AsyncOp::SetCompletion(SmartPtr<AsyncOpCompletion> completion) {
    Lock lock(lock_);
    completion_ = std::move(completion);
}

SmartPtr<AsyncOpCompletion> AsyncOp::GetCompletion() {
    Lock lock(lock_);
    return completion_;
}

void AsyncOp::SetContainer(AsyncOpContainer* container) {
    Lock lock(lock_);
    container_ = container;
}

AsyncOpContainer* AsyncOp::GetContainer() {
    Lock lock(lock_);
    return container_;
}

void AsyncOp::SetTimer(TimerMap* map, TimerMap::iterator entry) {
    Lock lock(lock_);
    timerMap_ = map;
    timerEntry_ = entry;
}

void AsyncOp::ClearTimer(bool erase) {
    TimerMap* map;
    TimerMap::iterator entry;
    {
        Lock lock(lock_);
        map = timerMap_;
        entry = timerEntry_;
        // Map and entry are copied out and forgotten first, since the erase may destroy this
        // operation and lock_ with it, and so must run with the lock released.
        timerMap_ = nullptr;
        timerEntry_ = {};
    }
    if (erase && map) map->erase(entry); // last use of this: the entry may hold the last reference
}

bool AsyncOp::HasTimer() {
    Lock lock(lock_);
    return timerMap_ != nullptr;
}

} // namespace QenAPI
