#pragma once
// Two small logic entities of a map. A timer fires its target list after a
// delay, once or again and again with a random extra delay; a Target is a
// named point that other entities aim at or walk towards.
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarTimer.h"
#include "game/entity/NetVarVectors.h"

class timer : public GameEntity {
public:
    timer();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void PostSpawn() override;
    // Code 0 is the delay running out.
    int32_t HandleMessage(uint32_t code, const void* data, uint32_t length) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    // Toggles mEnabled, starting or stopping the delay with it.
    void Triggered() override;

    NetVarTimer mTimer;
    NetVarU8 mEnabled;
    NetVarFloat mFrequency;
    NetVarFloat mRandomAddTime;
    NetVarString mTarget;

    static inline EntityClass<5> sClass{"timer", 1010, "GameEntity"};

private:
    // Starts the delay when there is a frequency and a target list.
    void StartDelay();
};

class Target : public GameEntity {
public:
    Target();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;

    NetVarVectorInt mPos;
    NetVarString mTarget;

    static inline EntityClass<2> sClass{"Target", 1005, "GameEntity"};
};

// The first Target of that name (without regard to case); null when none.
Target* FindTargetPoint(const char* name);
