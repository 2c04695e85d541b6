#pragma once
// Finishes operations whose timeout has passed, with WS_TimedOut. Ticks are the
// platform's 32-bit milliseconds; a timer that falls due after the counter
// wraps waits in a second map until the wrap.
#include <cstdint>
#include <vector>

#include "online/core/AsyncOp.h"
#include "online/core/SmartPtr.h"
#include "online/core/Thread.h"
#include "platform/threads.h"

namespace QenAPI {

class TimerThread : public Thread {
public:
    TimerThread() = default;
    // Kills every operation that still has a timer.
    ~TimerThread() override;

    void AddTimer(SmartPtr<AsyncOp> op, uint32_t ms);
    void CancelTimer(SmartPtr<AsyncOp> op);
    void RunDueTimers();
    uint32_t GetWaitTime();
    void ClearAll();

    // The due ticks of each map, in order.
    std::vector<uint32_t> DueTicks();
    std::vector<uint32_t> AfterWrapTicks();

protected:
    void ThreadProc() override;

private:
    uint32_t WaitTimeLocked() const;

    plat::CriticalSection lock_;
    TimerMap due_;
    TimerMap afterWrap_;
    uint32_t lastTick_ = 0;
    // Set by the loop before it waits: the due tick of the first timer it
    // waits for, when it waits for one.
    bool waitsForDue_ = false;
    uint32_t waitTarget_ = 0;
};

} // namespace QenAPI
