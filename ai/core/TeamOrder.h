#pragma once
// An order as the officers' AI receives it: what to do, about which entity and
// door, at which point. The command menu keeps one per line it offers, with
// whether the line can be given to what the player looks at and what kind of
// character it would be about.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/EntityHandle.h"

struct TeamOrder {
    // No command (1), no target, not available.
    TeamOrder();
    // The form the AI builds its own orders with; available is 1 when the point is valid.
    TeamOrder(int32_t command, const EntityHandle& target, const EntityHandle& door, const GVector& point,
              uint8_t available);
    TeamOrder(const TeamOrder& other);
    TeamOrder& operator=(const TeamOrder& other);
    ~TeamOrder();

    // Back to the default order: command kept, handles and results cleared.
    void ClearResults();

    int32_t command = 1;
    EntityHandle target;
    // 1 officer, 2 civilian, 3 suspect, 4 hostage; 0 none.
    int32_t targetKind = 0;
    // The target is of the kind the menu's "kid" lines ask for.
    uint8_t targetFlag = 0;
    EntityHandle door;
    GVector point{0, 0, 0};
    uint8_t available = 0;
};
