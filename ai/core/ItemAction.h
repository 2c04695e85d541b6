#pragma once
// What an armed brain is doing with the item in its hands: the current action,
// what it acts on and its flags. Only its reset state is used so far.
#include <cstdint>

#include "game/entity/EntityHandle.h"
#include "game/entity/GridPoint.h"

class AICharacter;

class ItemAction {
public:
    void Reset() {
        action = 0;
        target = nullptr;
        targetPoint.Clear();
        targetHandle.Clear();
        flags = 0;
    }

    // 12: a fire burst.
    int32_t action = 0;
    AICharacter* target = nullptr;
    GridPoint targetPoint;
    EntityHandle targetHandle;
    uint32_t flags = 0;
};
