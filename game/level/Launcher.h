#pragma once
// A level device with a launch tube: a trigger, a script or a command fires
// the visual effect "missile" from the tube's mouth along the tube, on every
// client. It only decides where the missile starts, where it points and
// whether it is to reach its target; the flight is the effect's.
#include "game/characters/Actor.h"
#include "game/entity/EntityClass.h"
#include "game/entity/NetVarInts.h"

class Launcher : public actor {
public:
    Launcher();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    // "Launch" [hit_target]; other words go to the common commands.
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void Triggered() override;
    // The tube's marker part is never drawn.
    void ClientStart() override;

    // Starts one missile from the grip "TUBE_START" of skin 0.
    void Fire();

    NetVarU8 mHitTarget;

    static inline EntityClass<1> sClass{"Launcher", 3025, "actor"};
};
