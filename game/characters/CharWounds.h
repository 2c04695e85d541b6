#pragma once
// A wounded character leaves a trail of blood drops on every client, from
// its replicated health and position alone: below 90 health, for 30 seconds
// after its last loss of health, more often the more wounded it is, until it
// has stood still for 30 seconds. The server has no wounds.
#include "game/characters/CharAnimMachine.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarVectors.h"

class CharWounds : public CharComponent {
public:
    using CharComponent::CharComponent;

    void ClientInit() override;
    void ClientUpdate(float dt) override;

    NetVarFloat mLastHitTime{kModeListed, 1};
    NetVarInt mLastHealth{kModeListed, 1};
    NetVarFloat mLastDropTime{kModeListed, 1};
    NetVarFloat lastMoveTime;
    NetVarVector lastPosition;
};
