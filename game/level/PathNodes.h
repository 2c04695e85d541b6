#pragma once
// What moves characters about a level: a path node, the named point a
// scripted character walks to with the node's way of walking, and a mover, a
// conveyor that carries every actor touching it along a fixed velocity.
#include "game/characters/Actor.h"
#include "game/entity/EntityClass.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"

class pathnode : public GameEntity {
public:
    pathnode();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    // Finds the aim point named by "aimtarget".
    void PostSpawn() override;
    GVector GetPos() const override { return mPos.value; }

    NetVarVector mPos;
    NetVarString mNextNode;
    NetVarU8 mSpeed;
    NetVarU8 mStance;
    NetVarString mAimTargetName;
    NetVarVector mAimTarget;
    NetVarU8 mAimType;
    NetVarU8 mUseAimTarget;
    NetVarU8 mLeaning;

    static inline EntityClass<9> sClass{"pathnode", 3020, "GameEntity"};
};

inline constexpr uint8_t kMoverStopped = 0;
inline constexpr uint8_t kMoverForward = 1;
inline constexpr uint8_t kMoverReverse = 2;
inline constexpr uint16_t kMoverHorizontalSpeed = 1;
inline constexpr uint16_t kMoverTriggerReverses = 2;
inline constexpr int32_t kMaxMoverRiders = 20;

class Mover : public actor {
public:
    Mover();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void Triggered() override;
    // Carries the local player on a client without waiting for the server.
    void UpdateRenderObject(float dt) override;
    void Touched(GameEntity& other) override;

    NetVarVector mMoveDir;
    NetVarU8 mState;
    NetVarU16 mNumActors;
    NetVarU16 mFlags;
    EntityHandle mRiders[kMaxMoverRiders];

    static inline EntityClass<4> sClass{"Mover", 1002, "actor"};

private:
    // Moves the riders held by dt along the velocity, by the side's own step.
    void CarryRiders(float dt, bool serverSide);
};
