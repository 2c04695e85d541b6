#pragma once
// A sound source placed in the level: a named point that plays, stops and
// queues sounds when triggered or sent text commands, and may start on its
// own at the first server update. Its channel replicates, so every client
// plays the same sounds at the source's position.
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarSound.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"

class soundent : public GameEntity {
public:
    soundent();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void Triggered() override;
    void ClientStart() override;
    void UpdateRenderObject(float dt) override;

    // 1 once told to play or queue, 0 once told to stop; it does not follow the sound.
    NetVarU8 mState;
    // Bit 0: start playing at the first server update.
    NetVarU8 mFlags;
    NetVarVectorInt mPos;
    NetVarVectorInt mLastPos;
    NetVarString mSoundName;
    NetVarSound mChannel;

    static inline EntityClass<6> sClass{"soundent", 1014, "GameEntity"};

private:
    uint16_t CurrentIndex() const;
    void SetName(const char* name);
};
