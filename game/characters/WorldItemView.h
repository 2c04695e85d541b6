#pragma once
// Things that fly after a throw or a drop, and guns and evidence lying in the
// world, as the characters reach them. The level's thrown-object and
// world-item entities implement these; characters never see those classes.
#include <cstdint>

#include "engine/math/GVector.h"

class EntityHandle;
class GameEntity;
class NetVarSkin;

// Class ids of the level's thrown objects and world items.
inline constexpr int32_t kThrowableClassId = 3000;
inline constexpr int32_t kEvidenceClassId = 1009;
inline constexpr int32_t kWorldGunClassId = 2100;
inline constexpr int32_t kLinkedGunClassId = 2101;

class ThrowableView {
public:
    virtual ~ThrowableView() = default;
    // Starts the flight with the velocity; the thrower (empty handle for none)
    // is never hit by it.
    virtual void Throw(const GVector& velocity, const EntityHandle& owner) = 0;
    // Still in flight.
    virtual bool IsFlying() const = 0;
};

class WorldGunView {
public:
    virtual ~WorldGunView() = default;
    // Gun table index.
    virtual int32_t GetGunType() const = 0;
    virtual const char* GetItemName() const = 0;
    // The two round totals; bytes, so a total above 255 is kept modulo 256.
    virtual uint8_t GetRounds1() const = 0;
    virtual uint8_t GetRounds2() const = 0;
    virtual void SetRounds(int32_t rounds1, int32_t rounds2) = 0;
    // Puts a gun a character drops at the weapon in its hand (the skin of
    // that weapon), or at the fallback when that place lies outside the rooms.
    virtual void PlaceFromSkin(NetVarSkin& skin, const GVector& fallback) = 0;
};

// Null for an entity that is not a thrown object.
ThrowableView* AsThrowableView(GameEntity* entity);
// Null for an entity that is not a world gun (placed, dropped or linked).
WorldGunView* AsWorldGunView(GameEntity* entity);
