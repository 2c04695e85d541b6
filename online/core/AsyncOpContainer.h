#pragma once
// The queue through which one pumping thread starts operations and delivers
// their completions, strictly first in, first out.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "online/core/AsyncOp.h"
#include "online/core/Event.h"
#include "online/core/SmartPtr.h"
#include "platform/threads.h"

namespace QenAPI {

class AsyncOpContainer {
public:
    AsyncOpContainer() = default;
    virtual ~AsyncOpContainer();
    AsyncOpContainer(const AsyncOpContainer&) = delete;
    AsyncOpContainer& operator=(const AsyncOpContainer&) = delete;

    void Add(SmartPtr<AsyncOp> op);
    // Waits up to waitMs for work when empty, then runs queue entries: at most
    // maxCount, or as many as were queued on entry when maxCount is negative,
    // or all (0); stops once waitMs have passed when waitMs is not 0.
    void Pump(uint32_t waitMs, int maxCount);
    // Kills what is queued and runs the completions on the calling thread.
    // Only while nobody pumps.
    void KillAll();

    size_t Count();

private:
    plat::CriticalSection lock_;
    Event event_;
    std::deque<SmartPtr<AsyncOp>> list_;
    SmartPtr<AsyncOp> current_;
    bool killing_ = false;
};

} // namespace QenAPI
