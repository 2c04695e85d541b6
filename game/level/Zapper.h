#pragma once
// An electric hazard of the training mission: an emitter watches a cone, and
// when the player's character stays inside it with a clear line for a moment
// it discharges, flashing to the player and (one time in two) taking health,
// never below 15. Easier difficulties zap weaker and slower. Outside the
// tutorial with its zappers on, a zapper removes itself after spawning.
#include "game/characters/Actor.h"
#include "game/entity/EntityClass.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarSolid.h"
#include "game/entity/NetVarVectors.h"

// mState of the zapper.
inline constexpr uint8_t kZapperDead = 0;
inline constexpr uint8_t kZapperOff = 1;
inline constexpr uint8_t kZapperWatching = 2;
inline constexpr uint8_t kZapperCharging = 3;
inline constexpr uint8_t kZapperRecovering = 4;

class Zapper : public actor {
public:
    Zapper();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    // Gone outside the tutorial; else finds the player's character.
    void PostSpawn() override;
    void Update(float dt) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    // Off becomes watching; anything else, dead included, becomes off.
    void Triggered() override;

    bool CanSeePlayer();
    void Zap();

    NetVarU8 mState;
    NetVarFloat mFov;
    NetVarFloat mFireDelay;
    NetVarFloat mResetDelay;
    NetVarFloat mLastTime;
    NetVarInt mHealthLoss;
    EntityHandle mPlayer;
    // The emitter: the zapper's own field, found by name before the actor's of that name.
    NetVarVector mPos;
    NetVarVector mDir;
    // Declared beside the actor's fields of those names; never used.
    NetVarSolid mSolid;
    NetVarInt mSolidHandle;

    static inline EntityClass<11> sClass{"Zapper", 3050, "actor"};

private:
    void SetState(uint8_t state);
};
