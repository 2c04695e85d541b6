#pragma once
// The physical base of every entity with a place, a body and a look:
// characters, doors, things lying about or thrown, devices. It carries the
// replicated physical state, the per-frame physics with gravity, friction
// and ground following, the contact and push-out rules the collision sweep
// calls, one of three looks (skinned meshes, a movable scene solid or a 3-D
// sprite) and the hook through which a bullet hitting it is handed on.
#include <cstdint>
#include <typeinfo>

#include "engine/math/GBounds.h"
#include "game/characters/NetVarArray.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarLines3D.h"
#include "game/entity/NetVarSkin.h"
#include "game/entity/NetVarSolid.h"
#include "game/entity/NetVarSprite.h"
#include "game/entity/NetVarVectors.h"

class ShotPath;

// Looks of mRender.
inline constexpr uint8_t kLookNone = 0;
inline constexpr uint8_t kLookSkins = 1;
inline constexpr uint8_t kLookSolid = 2;
inline constexpr uint8_t kLookSprite = 3;

inline constexpr int32_t kActorSkins = 4;
inline constexpr uint16_t kNoSkin = 0xFFFF;
inline constexpr uint32_t kBoundsColour = 0xFFFFFF00;
// Floors and ceilings are looked for this far at most.
inline constexpr float kGroundReach = 5000.0f;
// Trace flags the actor answers: skins, solids, and skins by their boxes.
inline constexpr uint32_t kTraceSkins = 0x100000;
inline constexpr uint32_t kTraceSolids = 0x200000;
inline constexpr uint32_t kTraceBoxes = 0x1000000;
// A floor of this surface flag is a step.
inline constexpr uint32_t kStepSurfaceFlag = 0x400;

class actor : public GameEntity {
public:
    actor();
    ~actor() override;
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    void StoreLastPosition() override;
    void Triggered() override {}
    // Once per client copy.
    void ClientStart() override;
    void UpdateRenderObject(float dt) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;

    // The body as the traces and the movement sweep see it.
    GVector GetPos() const override { return mPos.value; }
    void SetPos(const GVector& p) override;
    GVector GetLastPos() const override { return mLastPos.value; }
    void SetLastPos(const GVector& p) override;
    GVector GetAngle() const override { return {0, mAngle.value, 0}; }
    GVector GetLastAngle() const override { return {0, mLastAngle.value, 0}; }
    float GetMass() const override { return mMass.value; }
    using GameEntity::GetBoundRadius;
    float GetBoundRadius() const override { return mBoundRadius.value; }
    int32_t GetRenderMode() const override { return mRender.value; }
    bool CollidesWithWorld() const override { return mCollideWorld.value != 0; }
    bool CollidesWithActors() const override { return mCollideActors.value != 0; }
    float GetHeightOffGround() const override { return mHeightOffGround.value; }
    void SetMass(float mass) override {
        mMass.value = mass;
        mMass.NoticeChange();
    }
    bool IsCharVisible() const override { return mVisible.value != 0; }
    void SetCharVisible(bool visible) override {
        mVisible.value = visible ? 1 : 0;
        mVisible.NoticeChange();
    }

    // The argument is the new position, not a step; ground following runs after it.
    void MoveBy(const GVector& position) override;
    // Within -2 pi .. 2 pi.
    virtual void SetAngle(float angle);
    void SeparateFrom(GameEntity& other, float distanceSquared, const GVector& contact) override;
    void PushAwayFrom(GameEntity& other) override;
    void PushOut(float distanceSquared, const GVector& contact, const GVector& direction) override;
    int TouchCylinder(const GVector& point, float radius, float up, float down, float& distanceSquared,
                      GVector& contact) override;
    void GetPushOutPoint(GVector& out, const GVector& point, float radius, float distanceSquared,
                         const GVector& contact) override;
    void Touched(GameEntity&) override {}
    void TouchedWorld() override {}
    // The floor height under the point, or 1e8 (none within the depth, or the trace starts inside).
    float GroundDistance(const GVector& point, float depth) override;
    // The ceiling height above the point less 1, or 1e8.
    virtual float CeilingDistance(const GVector& point, float height);
    // A bullet reaching the actor.
    virtual void Shot(const TraceResult& hit, ShotPath& shot);
    // The radius this actor shows the other.
    virtual float GetBoundRadius(GameEntity& other);
    virtual GBounds GetBounds() const;
    virtual void PlaceSkins();
    virtual void PlaceSolid();
    // As MoveBy, with the client's ground test, the solid not re-placed.
    void MoveTo(const GVector& position) override;
    void PushAwayFromTo(GameEntity& other) override;
    void PushOutTo(float distanceSquared, const GVector& contact, const GVector& direction) override;
    virtual float GroundDistanceAt(const GVector& point, float depth);
    int TouchActor(GameEntity& other, float& distanceSquared, GVector& contact) override;
    int TestWorldCylinder(float& distanceSquared, GVector& contact) override;
    void RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result,
                 uintptr_t argument) override;
    int SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t flags, uintptr_t argument,
                               float& entry, float& exit) override;

    // Skin 0 to 3 by its name in the skin table; 4 or more is fatal.
    void SetSkin(int32_t skin, const char* name);
    // Non-zero hangs the skin on the grip "grip<n>" of skin 0; only for a skin that has an index.
    void LinkSkin(int32_t skin, uint16_t value);

    // The process-wide settings, from the console variables "Gravity" and "Friction".
    static void LoadGravitySetting();
    static void ApplyGravity(actor& a, float dt, float factor);
    // Inline: every actor's tick applies it.
    static void ApplyFriction(actor& a, float dt, float factor) {
        GVector& v = a.mPosVel.value;
        v.Scale(1.0f - sFriction * dt * factor, v);
    }
    static float Gravity() { return sGravity; }
    static float Friction() { return sFriction; }
    static void ResetGravitySetting() {
        sGravity = 384.0f;
        sFriction = 4.0f;
    }

    // The fields that every tick's physics and collision pass read come first,
    // side by side: a crowd's ticks then touch a few lines of each actor,
    // not most of it. Declaration order is only layout: the variables take
    // their indices from the registration in the constructor.
    NetVarVectorInt mPos;
    NetVarVectorInt mLastPos;
    NetVarVector16 mPosVel;
    NetVarVector16 mPosAccel;
    NetVarVector mMoveAxes;
    NetVarFloat mBoundRadius;
    NetVarFloat mBoundHeightA;
    NetVarFloat mBoundHeightB;
    NetVarFloat mMass;
    NetVarU8 mCollideWorld;
    NetVarU8 mCollideActors;
    NetVarU8 mRender;
    NetVarFloat mHeightOffGround;
    NetVarU8 mFalling;
    NetVarFloat mFricMult;
    NetVarFloat16 mAngle;
    NetVarFloat16 mLastAngle;
    NetVarFloat16 mAngleVel;
    NetVarFloat16 mAngleAccel;
    // Set by the ground tests: the floor found is a step.
    uint8_t standsOnStepSurface = 0;
    NetVarVector16 mPosTargetVel;
    NetVarFloat16 mAngleTargetVel;
    NetVarFloat mGravMult;

    NetVarArray<NetVarSkin, kActorSkins> mSkins;
    NetVarArray<NetVarU16, kActorSkins> mSkinIndex;
    NetVarArray<NetVarU16, kActorSkins> mSkinLinks;
    NetVarVector mRotationAxis;
    NetVarFloat mBoundBoxHeight;
    NetVarU8 mVisible;
    NetVarSolid mSolid;
    NetVarInt mSolidHandle;
    NetVarSprite mSprite;
    NetVarU16 mSpriteIndex;
    NetVarFloat mExpires;
    NetVarVector mRenderOffset;
    NetVarVector mOrigin;
    NetVarLines3D mBoundCircle1;
    NetVarLines3D mBoundCircle2;
    NetVarLines3D mBoundBoxLines;
    NetVarU8 mShowBounds;

    static inline EntityClass<36> sClass{"actor", 1000, "GameEntity"};

protected:
    // Writes that count as changes.
    void SetPosValue(const GVector& p);
    void SetVelY(float y);

private:
    void Place(const GVector& position, bool client);
    void FollowGround(bool client);
    float GroundTrace(const GVector& point, float depth, bool surface);
    // Two upright cylinders, both measured with this actor's heights.
    int TouchCylinders(const GVector& otherPos, float r1, float r2, float& distanceSquared, GVector& contact) const;
    // Reference points and overlap of a contact with the other actor (radii r1 mine, r2 the other's).
    void ContactFrame(GameEntity& other, float r1, float r2, float distanceSquared, const GVector& contact, GVector& p1,
                      GVector& p2, float& overlap) const;
    void PushAway(GameEntity& other, bool placed);
    void MoveAlong(const GVector& direction, float amount, bool placed);

    static inline float sGravity = 384.0f;
    static inline float sFriction = 4.0f;
};

// The actor of an entity; null for other entities.
actor* AsActor(GameEntity* entity);
// An actor of no derived class. By the address of the type's record: equal
// records compare their names, a string compare on every mismatch.
inline bool IsPlainActor(const GameEntity& entity) {
    return &typeid(entity) == &typeid(actor);
}
