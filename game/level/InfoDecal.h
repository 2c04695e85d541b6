#pragma once
// A sprite laid on the world as a decal at a fixed point: posters, signs,
// stains, animated screens. Shown, hidden, animated, stepped cel by cel and
// given another sprite by commands and triggers; each client places its own
// scene decal. One with no name and no animation becomes a one-shot decal on
// each client, which then drops its copy.
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarDecal.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarVectors.h"

class InfoDecal : public GameEntity {
public:
    InfoDecal();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void ClientStart() override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void Triggered() override;
    void UpdateRenderObject(float dt) override;

    void SetTexture(const char* const* words, int count);
    void SetCel(const char* const* words, int count);
    void Start();
    void Stop();
    void Show();
    void Hide();

    // The sprite's cels; 0 without a sprite.
    int32_t CelCount() const;

    NetVarVector mPos;
    NetVarU16 mSpriteIndex;
    NetVarU16 mLastIndex;
    NetVarU16 mTexIndex;
    NetVarU8 mAnimEnabled;
    NetVarU16 mDepth;
    NetVarU16 mBank;
    NetVarU8 mVisible;
    NetVarDecal mDecal;
    NetVarU8 mInitialized;

    static inline EntityClass<10> sClass{"InfoDecal", 1031, "GameEntity"};

private:
    // Set by the client's start: the one-shot decal goes out at the first frame, and the copy with it.
    bool oneShot_ = false;
    uint8_t lastVisible_ = 0;
};
