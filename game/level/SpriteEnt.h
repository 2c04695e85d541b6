#pragma once
// A 3-D sprite placed in the level: oriented by a yaw or turned to face
// straight up or down, shown, hidden, toggled by triggers and given another
// sprite by command. Its state is replicated; the clients draw it.
#include "engine/math/GTransform.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarSprite.h"
#include "game/entity/NetVarVectors.h"

// Angles that mean a facing rather than a yaw.
inline constexpr float kSpriteFacesUp = -1.0f;
inline constexpr float kSpriteFacesDown = -2.0f;

class spriteent : public GameEntity {
public:
    spriteent();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void Triggered() override;
    void ClientStart() override { mLastIndex.value = 0; }
    void UpdateRenderObject(float dt) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;

    // The placement of an oriented sprite kind for the current angle and position.
    GTransform OrientedPlacement() const;

    NetVarVectorInt mPos;
    NetVarFloat16 mAngle;
    NetVarU8 mVisible;
    NetVarSprite mSprite;
    NetVarU16 mSpriteIndex;
    NetVarU16 mLastIndex;

    static inline EntityClass<6> sClass{"spriteent", 1018, "GameEntity"};

private:
    void SetSpriteByName(const char* name);
};
