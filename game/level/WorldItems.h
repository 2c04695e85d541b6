#pragma once
// Things lying in a room that a character can pick up or secure: evidence
// (any named item), a gun on the floor (placed by the level or dropped by a
// character) and the gun a character holds, made pickable as evidence while
// it follows that character. All fly as thrown objects; only the characters'
// use trace finds them.
#include <cstdint>

#include "game/entity/NetVarBBox.h"
#include "game/level/Throwable.h"

// The kind of trace the characters' item use runs.
inline constexpr uintptr_t kUseTraceKind = 2;
inline constexpr int32_t kEventSecuredEvidence = 16;

class Evidence : public throwable {
public:
    Evidence();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void PostSpawn() override;
    void Triggered() override { SetCharVisible(false); }
    void RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result,
                 uintptr_t kind) override;
    int SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t flags, uintptr_t kind, float& entry,
                               float& exit) override;

    NetVarString mItemName;

    // Its class record names the actor as its base, though it flies as a thrown object.
    static inline EntityClass<1> sClass{"Evidence", kEvidenceClassId, "actor"};

protected:
    // A hit on the box nearer than the result's replaces the result.
    void TakeBoxHit(const GBounds& box, const GVector& start, const GVector& end, TraceResult& result);
};

class Gun : public Evidence, public WorldGunView {
public:
    Gun();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void ClientStart() override;
    void PlaceSkins() override;
    void Throw(const GVector& velocity, const EntityHandle& owner) override;
    void OnStopped() override;

    // WorldGunView.
    int32_t GetGunType() const override { return mGunType.value; }
    const char* GetItemName() const override { return mItemName.value.Text(); }
    uint8_t GetRounds1() const override { return mRounds1.value; }
    uint8_t GetRounds2() const override { return mRounds2.value; }
    void SetRounds(int32_t rounds1, int32_t rounds2) override;
    void PlaceFromSkin(NetVarSkin& skin, const GVector& fallback) override;

    // The model's placement for the angle, without its final move to the position.
    GTransform ModelPlacement(float angle) const;

    NetVarU8 mGunType;
    NetVarU8 mRounds1;
    NetVarU8 mRounds2;
    NetVarVector mOldPos;
    NetVarFloat mOldAngle;
    NetVarFloat mSavedBoundRadius;

    static inline EntityClass<6> sClass{"Gun", kWorldGunClassId, "Evidence"};
};

class LinkedGun : public Gun {
public:
    LinkedGun();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void PostSpawn() override;
    void Update(float dt) override;
    void ClientStart() override;
    void UpdateRenderObject(float dt) override;
    void RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result,
                 uintptr_t kind) override;
    void PlaceSkins() override {}
    void Throw(const GVector&, const EntityHandle&) override {}

    NetVarU8 mLinkType;
    NetVarU8 mLinkedSkinIndex;
    NetVarString mLinkedMaterial;
    EntityHandle mLinkedChar;
    EntityHandle mPlayer;
    NetVarBBox mBounds;
    NetVarFloat mLastUpdateTime;
    NetVarFloat mHalfSize;

    static inline EntityClass<8> sClass{"LinkedGun", kLinkedGunClassId, "Gun"};

private:
    // Client: the pickable box around the held gun.
    void ComputeBox();
    void HideHeldGun();
};
