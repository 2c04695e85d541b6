#pragma once
// An operation that is started, finishes once with a status and then calls its
// completion: on the pump thread when run asynchronously, on the caller's
// thread when run blocking. Hold an operation in a SmartPtr before running it:
// its completion takes and drops a reference of its own.
#include <cstdint>
#include <map>

#include "online/core/Completion.h"
#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"
#include "online/core/WSStatus.h"
#include "platform/threads.h"

namespace QenAPI {

class AsyncOpContainer;

// Timers by due tick; an operation remembers its map and entry.
using TimerMap = std::multimap<uint32_t, SmartPtr<AsyncOp>>;

class AsyncOp : public RefCount {
public:
    enum Mode : uint32_t { ModeAsync = 1, ModeBlock = 2 };
    static constexpr uint32_t NoTimeout = 0xFFFFFFFFu;

    AsyncOp() = default;
    ~AsyncOp() override = default;

    WSStatus Run(uint32_t mode, uint32_t timeoutMs);
    WSStatus RunAsync(uint32_t timeoutMs) { return Run(ModeAsync, timeoutMs); }
    bool RunBlock(uint32_t timeoutMs) { return Run(ModeBlock, timeoutMs) == WS_Success; }

    void Finish(WSStatus status);
    // Finishes an operation that may never have been run.
    void ForceFinish(WSStatus status);
    void Kill(bool finish);

    // Both ignored while the operation runs.
    void SetMode(uint32_t mode);
    void SetTimeout(uint32_t timeoutMs);
    // 0 in asynchronous mode; otherwise what remains of the timeout.
    uint32_t TimeLeft();

    WSStatus GetStatus();
    bool IsKilled();
    bool IsCompletionDue();
    uint32_t GetMode();
    uint32_t GetTimeout();
    void SetCompletion(SmartPtr<AsyncOpCompletion> completion);
    SmartPtr<AsyncOpCompletion> GetCompletion();
    // Null: the library core's queue. Set before the operation is run.
    void SetContainer(AsyncOpContainer* container);
    AsyncOpContainer* GetContainer();

    // For the queue's pump (and blocking Run) only.
    void RunQueued();
    void RunCompletion();
    void QueueForCompletion();

    // For the timer thread only, under its lock.
    void SetTimer(TimerMap* map, TimerMap::iterator entry);
    // Forgets the timer; with erase also removes its entry, which may drop
    // the last reference to this operation.
    void ClearTimer(bool erase);
    bool HasTimer();

protected:
    virtual void RunHook() {}
    virtual void CleanupHook() {}

private:
    plat::CriticalSection lock_;
    SmartPtr<AsyncOpCompletion> completion_;
    AsyncOpContainer* container_ = nullptr;
    uint32_t startTick_ = 0;
    uint32_t timeout_ = NoTimeout;
    uint32_t mode_ = ModeAsync;
    WSStatus status_ = WS_None;
    bool completionDue_ = false;
    bool killed_ = false;
    TimerMap* timerMap_ = nullptr;
    TimerMap::iterator timerEntry_{};
};

} // namespace QenAPI
