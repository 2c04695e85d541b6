#pragma once
// The server's queue of entity messages that come due at a game time. Records
// are reused: a delivered one is marked free and never given back to memory.
#include <cstdint>

#include "engine/PtrArray.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/NetVarInts.h"

class DelayedMessageQueue {
public:
    static constexpr int32_t kGrowStep = 10;

    DelayedMessageQueue();
    DelayedMessageQueue(const DelayedMessageQueue&) = delete;
    DelayedMessageQueue& operator=(const DelayedMessageQueue&) = delete;

    // A copy of the template with the code, due at the game time plus the delay;
    // nothing when the template has no target.
    void Post(const EntityMessage& message, uint32_t code, float delay);
    // Hands every message that is due to its target (65002), in slot order.
    void DeliverDue();

    int32_t HighestPending() const { return highest_.value; }
    int32_t RecordCount() const { return records_.Count(); }
    const EntityMessage* RecordAt(int32_t i) const { return records_.At(i); }

private:
    void AddFreeRecord();

    ObjectPtrArray<EntityMessage> records_{kGrowStep};
    NetVarInt highest_;
};
