#pragma once
// The level's switchable and animated lights: `light` drives one light of the
// scene (switched by triggers and commands, flickering, aimed at a target,
// with an optional corona), and `LitActor` is an actor carrying a light of
// its own. The server holds the switch; clients do the lighting.
#include "game/characters/Actor.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarLight.h"
#include "game/entity/NetVarSprite.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"

class light : public GameEntity {
public:
    light();
    ENTITY_CLASS_OPERATIONS(sClass)

    // The scene light's number (from 1) comes as the second argument.
    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    // Aims a spot light at its target, on the server.
    void PostSpawn() override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void Triggered() override;
    void ClientStart() override;
    void UpdateRenderObject(float dt) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;

    NetVarFloat mValue1, mValue2, mValue3, mValue4;
    NetVarLight mLight;
    NetVarInt mHandle;
    NetVarU8 mEnabled;
    NetVarU8 mStyle;
    NetVarString mSpotTarget;
    NetVarVector mSpotDir;
    NetVarSprite mSprite;
    NetVarU16 mSpriteIndex;
    NetVarFloat mSpriteFalloff;
    NetVarFloat mSpriteBank;

    static inline EntityClass<14> sClass{"light", 1003, "GameEntity"};

private:
    // The corona sprite at the light, when the index is in the table.
    void PlaceCorona();
    // Points the client's spot along the server's direction once one has arrived.
    void AimClientSpot();
    bool clientAimed_ = false;
};

class LitActor : public actor {
public:
    LitActor();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void UpdateRenderObject(float dt) override;

    NetVarLight mLight;
    NetVarU8 mLightEnabled;
    NetVarVector mLightColor;
    NetVarFloat mLightRange;

    static inline EntityClass<4> sClass{"LitActor", 1004, "actor"};
};
