/*
 * Keeps delayed entity messages in reusable records and delivers those whose time has come. A
 * record is free when its due time is the free marker, and the highest pending slot bounds the
 * walk. Delivery goes by slot order, not by due time.
 */
#include "game/entity/DelayedMessageQueue.h"

#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"

DelayedMessageQueue::DelayedMessageQueue() {
    records_.SetOwnsElements(true);
    for (int32_t i = 0; i < kGrowStep; ++i)
        AddFreeRecord();
    highest_.value = -1;
}

void DelayedMessageQueue::AddFreeRecord() {
    EntityMessage* record = new EntityMessage;
    record->due = kFreeMessage;
    records_.Add(record);
}

void DelayedMessageQueue::Post(const EntityMessage& message, uint32_t code, float delay) {
    // A zero magic names no target, so nothing is queued.
    if (message.targetMagic == 0) return;
    int32_t slot = 0;
    while (slot < records_.Count() && records_.At(slot)->due != kFreeMessage)
        ++slot;
    if (slot == records_.Count()) AddFreeRecord();
    EntityMessage* record = records_.At(slot);
    record->Assign(&message);
    record->code = code;
    record->due = TheEntityApp().GameTime() + delay;
    if (slot > highest_.value) highest_.value = slot;
}

void DelayedMessageQueue::DeliverDue() {
    // Fixed before the walk, so a message that a handler posts beyond this slot waits for the next
    // call.
    const int32_t end = highest_.value;
    int32_t lastPending = -1;
    for (int32_t i = 0; i <= end && i < records_.Count(); ++i) {
        EntityMessage* record = records_.At(i);
        if (record->due == kFreeMessage) continue;
        if (record->due > TheEntityApp().GameTime()) {
            lastPending = i;
            continue;
        }
        EntityHandle target;
        target.Set(record->targetSlot, record->targetMagic);
        if (GameEntity* entity = target.GetServerEntity())
            entity->HandleMessage(kMsgEntityMessage, record, sizeof(EntityMessage));
        // Freed only after the handler returns, so a message posted from inside it cannot
        // overwrite the record it is reading.
        record->due = kFreeMessage;
        if (i == highest_.value) highest_.value = lastPending;
    }
    if (lastPending > highest_.value) highest_.value = lastPending;
    // A handler may have posted into a slot the walk had already passed; the
    // highest pending slot must still cover it, or that message would wait unseen.
    for (int32_t i = records_.Count() - 1; i > highest_.value; --i) {
        if (records_.At(i)->due != kFreeMessage) {
            highest_.value = i;
            break;
        }
    }
}
