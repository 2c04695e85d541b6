#pragma once
// Invisible entities that level designers drive by name: a command group that
// passes every command on to a list of entities, a placed effect started when
// triggered, and an explosion that hurts the characters it can see.
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"

class info_commandgroup : public GameEntity {
public:
    info_commandgroup();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    // Every command goes to the named entities; 1 when any of them handled it.
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;

    NetVarString mTarget;

    static inline EntityClass<1> sClass{"info_commandgroup", 1019, "GameEntity"};

private:
    // Set while a command is being passed on, so that a group reached again passes nothing.
    bool passing_ = false;
};

inline constexpr uint8_t kInfoStartAtLevelStart = 1;
inline constexpr uint8_t kInfoFullDamage = 1;

class info_effect : public GameEntity {
public:
    info_effect();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    // The direction from the target; a nameless effect removes itself.
    void PostSpawn() override;
    void Triggered() override;

    NetVarVector mPos;
    NetVarVector mDir;
    NetVarString mEffect;
    NetVarString mTarget;
    NetVarU8 mFlags;

    static inline EntityClass<5> sClass{"info_effect", 1027, "GameEntity"};
};

class info_explosion : public GameEntity {
public:
    info_explosion();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Triggered() override;

    NetVarVector mPos;
    NetVarFloat mRadius;
    NetVarFloat mDamage;
    NetVarU8 mFlags;

    static inline EntityClass<4> sClass{"info_explosion", 1029, "GameEntity"};

private:
    void Hurt(GameEntity& character);
};
