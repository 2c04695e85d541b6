#pragma once
// A free-swinging hinged leaf that nobody opens by command: characters push it
// open by walking into it, it swings back toward shut by itself, overshoots,
// and settles. The server swings it; clients show the solid at the sent angle.
#include "game/characters/Actor.h"
#include "game/entity/NetVarString.h"

inline constexpr int32_t kSwingDoorClassId = 1017;

class swingdoor : public actor {
public:
    swingdoor();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void ClientStart() override;
    // Held within the limits; a passage of the shut position swings through or settles.
    void SetAngle(float angle) override;
    void SeparateFrom(GameEntity& other, float distanceSquared, const GVector& contact) override;
    void PushAwayFrom(GameEntity& other) override;
    void Touched(GameEntity& other) override;

    // The acceleration that takes the leaf from rest at its farther limit to the top speed at shut.
    void RecalcAccel();
    // The angle that clears a circle of the radius about the point, or the current one.
    float PushAngle(const GVector& point, float radius) const;

    NetVarFloat mMaxAngle;
    NetVarFloat mMinAngle;
    NetVarFloat mSpeed;
    NetVarFloat mAccel;
    NetVarFloat mDampening;
    NetVarFloat mLastTouched;
    NetVarFloat mLength;
    NetVarFloat mThickness;
    NetVarFloat mPivotOffset;
    NetVarVector mDir;
    NetVarString mMidSound;

    static inline EntityClass<11> sClass{"swingdoor", kSwingDoorClassId, "actor"};

private:
    void GiveWay(GameEntity& other);
};
