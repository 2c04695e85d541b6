#pragma once
// The level-wide settings: the default music names the rooms fall back to,
// and the texture flow rate handed to the application at spawn.
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarString.h"

class worldspawn : public GameEntity {
public:
    worldspawn();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;

    NetVarString mMusic;
    NetVarString mDynamicMusic;
    NetVarFloat mTextureFlowRate;

    static inline EntityClass<3> sClass{"worldspawn", 1110, "GameEntity"};
};
