#pragma once
// Auto-resetting event, created not signalled.
#include <cstdint>

#include "platform/threads.h"

namespace QenAPI {

class Event {
public:
    Event() = default;
    virtual ~Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set() { event_.Set(); }
    // True when signalled within the time (plat::INFINITE: no limit).
    bool Wait(uint32_t timeoutMs);
    plat::Event& Handle() { return event_; }

private:
    plat::Event event_{false, false};
};

} // namespace QenAPI
