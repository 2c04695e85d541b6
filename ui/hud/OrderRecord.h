#pragma once
// An order waiting in the order queue until the radio line the player speaks
// for it has ended.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/EntityHandle.h"

struct OrderRecord {
    OrderRecord(int32_t command, const EntityHandle& target, const EntityHandle& door, const GVector& point,
                uint8_t red, uint8_t blue, float dueTime);
    OrderRecord(const OrderRecord&) = delete;
    OrderRecord& operator=(const OrderRecord&) = delete;
    ~OrderRecord();

    int32_t command;
    EntityHandle target;
    EntityHandle door;
    GVector point;
    uint8_t red;
    uint8_t blue;
    // Game seconds; the order may leave once the game time reaches it.
    float dueTime;
};
