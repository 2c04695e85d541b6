// The actor's variables, its registration and its spawn keys.
#include "game/characters/Actor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "game/characters/ActorMath.h"
#include "game/data/ConsoleVariables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityParams.h"
#include "game/entity/Trace.h"

namespace {

// Constructing this global registers the class before the program's own code asks for it. The name
// and id are also those of sClass, and AsActor asks for the id 1000, so the places have to change
// together.
PluginRegistration<GameEntity, actor> gActorPlugin(kPluginEntity, "actor", 1000);

// Absent, or exactly 1: on; any other value: off.
uint8_t SwitchKey(const EntityParams& params, const char* key) {
    // GetInt reports through this flag whether the key was there, which tells an absent key from
    // one set to 0. So no key gives 1, "1" gives 1, and 0 or 2 gives 0.
    int found = 0;
    const int32_t value = params.GetInt(key, &found);
    return !found || value == 1 ? 1 : 0;
}

} // namespace

// Registration order gives the variables their indices: the three arrays, then the fields in the
// order they are added. Moving a line here renumbers the variables after it, while moving a
// declaration in the header does not.
actor::actor() {
    // The arrays come before the field table, so they take the first indices.
    mSkins.Register(kModeListed, 0);
    mSkinIndex.Register(kModeServerToClient, 1);
    mSkinLinks.Register(kModeServerToClient, 1);
    // The table is shared by the class, while the filler gets this object to bind its fields. The
    // 36 fields added match the 36 in the type of sClass, so the two are kept in step.
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&actor::mPos>(*this, "mPos", kModeServerToClient, 0);
        f.Add<&actor::mLastPos>(*this, "mLastPos", kModeListed, 0);
        f.Add<&actor::mPosVel>(*this, "mPosVel", kModeListed, 0);
        f.Add<&actor::mPosAccel>(*this, "mPosAccel", kModeListed, 0);
        f.Add<&actor::mPosTargetVel>(*this, "mPosTargetVel", kModeListed, 0);
        f.Add<&actor::mRotationAxis>(*this, "mRotationAxis", kModeServerToClient, 1);
        f.Add<&actor::mAngle>(*this, "mAngle", kModeServerToClient, 0);
        f.Add<&actor::mLastAngle>(*this, "mLastAngle", kModeListed, 0);
        f.Add<&actor::mAngleVel>(*this, "mAngleVel", kModeListed, 0);
        f.Add<&actor::mAngleAccel>(*this, "mAngleAccel", kModeListed, 0);
        f.Add<&actor::mAngleTargetVel>(*this, "mAngleTargetVel", kModeListed, 0);
        f.Add<&actor::mMass>(*this, "mMass", kModeServerToClient, 1);
        f.Add<&actor::mBoundHeightA>(*this, "mBoundHeightA", kModeServerToClient, 1);
        f.Add<&actor::mBoundHeightB>(*this, "mBoundHeightB", kModeServerToClient, 1);
        f.Add<&actor::mBoundBoxHeight>(*this, "mBoundBoxHeight", kModeServerToClient, 1);
        f.Add<&actor::mBoundRadius>(*this, "mBoundRadius", kModeServerToClient, 1);
        f.Add<&actor::mCollideWorld>(*this, "mCollideWorld", kModeServerToClient, 1);
        f.Add<&actor::mCollideActors>(*this, "mCollideActors", kModeServerToClient, 1);
        f.Add<&actor::mHeightOffGround>(*this, "mHeightOffGround", kModeServerToClient, 1);
        f.Add<&actor::mMoveAxes>(*this, "mMoveAxes", kModeServerToClient, 1);
        f.Add<&actor::mFalling>(*this, "mFalling", kModeListed, 0);
        f.Add<&actor::mVisible>(*this, "mVisible", kModeServerToClient, 1);
        f.Add<&actor::mSolid>(*this, "mSolid", kModeListed, 0);
        f.Add<&actor::mSolidHandle>(*this, "mSolidHandle", kModeServerToClient, 1);
        f.Add<&actor::mSprite>(*this, "mSprite", kModeListed, 0);
        f.Add<&actor::mSpriteIndex>(*this, "mSpriteIndex", kModeServerToClient, 1);
        f.Add<&actor::mRender>(*this, "mRender", kModeServerToClient, 1);
        f.Add<&actor::mExpires>(*this, "mExpires", kModeListed, 0);
        f.Add<&actor::mRenderOffset>(*this, "mRenderOffset", kModeServerToClient, 1);
        f.Add<&actor::mOrigin>(*this, "mOrigin", kModeServerToClient, 1);
        f.Add<&actor::mBoundCircle1>(*this, "mBoundCircle1", kModeListed, 0);
        f.Add<&actor::mBoundCircle2>(*this, "mBoundCircle2", kModeListed, 0);
        f.Add<&actor::mBoundBoxLines>(*this, "mBoundBoxLines", kModeListed, 0);
        f.Add<&actor::mShowBounds>(*this, "mShowBounds", kModeServerToClient, 1);
        f.Add<&actor::mGravMult>(*this, "mGravMult", kModeListed, 0);
        f.Add<&actor::mFricMult>(*this, "mFricMult", kModeListed, 0);
    });
    // An empty slot holds 0xFFFF, not 0, so 0 remains usable as a skin index.
    for (int32_t i = 0; i < kActorSkins; ++i)
        mSkinIndex[i].value = kNoSkin;
    mRotationAxis.value = {0, 1, 0};
    mMoveAxes.value = {1, 1, 1};
    mMass.value = 1.0f;
    mVisible.value = 1;
    mGravMult.value = 1.0f;
    mFricMult.value = 1.0f;
    mBoundCircle1.SetColor(kBoundsColour);
    mBoundCircle2.SetColor(kBoundsColour);
    mBoundBoxLines.SetColor(kBoundsColour);
}

// Each of the four slots is released, whether or not a skin was ever set in it.
actor::~actor() {
    for (int32_t i = 0; i < kActorSkins; ++i)
        mSkins[i].ReleaseResources();
}

actor* AsActor(GameEntity* entity) {
    if (!entity) return nullptr;
    // The sweeps ask this for every pair of actors each tick: a plain actor
    // needs neither the class walk nor the cast's search, and the answer for
    // any other class is the same for all its entities, so a few are kept.
    if (IsPlainActor(*entity)) return static_cast<actor*>(entity);
    struct Known {
        const std::type_info* type = nullptr;
        bool isActor = false;
    };
    // A small table of answers by class, one per thread so that no lock is needed. Two classes
    // that fall on the same slot just replace each other, which costs a repeated search but not a
    // wrong answer.
    thread_local Known known[8];
    const std::type_info* type = &typeid(*entity);
    // The shift drops the low address bits, which hardly differ between aligned records. A record
    // at 0x1048 gives 521, and 521 % 8 is slot 1; one at 0x1088 gives 529 and shares that slot.
    Known& k = known[(reinterpret_cast<uintptr_t>(type) >> 3) % 8];
    // The id test comes first and spares other classes the costly cast, but the cast decides. That
    // is what makes the plain static_cast on the next line valid for later entities of the same
    // class.
    if (k.type != type) k = {type, entity->IsKindOfId(1000) && dynamic_cast<actor*>(entity)};
    return k.isActor ? static_cast<actor*>(entity) : nullptr;
}

void actor::SetPos(const GVector& p) {
    SetPosValue(p);
}

// Unlike SetPosValue this gives no change notice; mLastPos is registered as listed, not as sent
// from server to client.
void actor::SetLastPos(const GVector& p) {
    mLastPos.value = p;
}

void actor::SetPosValue(const GVector& p) {
    mPos.value = p;
    mPos.NoticeChange();
}

// Only the vertical speed is replaced; x and z keep what they had.
void actor::SetVelY(float y) {
    mPosVel.value.y = y;
}

// The order of the steps matters: the solid gives a first position, the look decides what "Origin"
// means, and the ground trace needs the final x and z. Moving a block up makes it read values that
// are not set yet.
void actor::ParseSpawnKeys(int32_t solidHandle, int32_t, const EntityParams& params) {
    for (int32_t i = 0; i < kActorSkins; ++i) {
        mSkinIndex[i].value = kNoSkin;
        mSkinIndex[i].NoticeChange();
    }
    mMass.value = 1.0f;
    mRender.value = kLookNone;
    mGravMult.value = 1.0f;
    mFricMult.value = 1.0f;
    mMoveAxes.value = {1, 1, 1};
    mRotationAxis.value = {0, 1, 0};

    // The solid's own origin serves as position and pivot until a key below replaces them.
    if (solidHandle) {
        mSolid.SetHandle(static_cast<uint32_t>(solidHandle));
        GVector origin;
        mSolid.GetOrigin(origin);
        mPos.value = origin;
        mOrigin.value = origin;
    }

    const char* skin = params.GetString("Skin");
    const char* sprite = params.GetString("Sprite");
    // One look is chosen: a skin wins over a sprite, and either wins over the solid. With a skin
    // or sprite, mSolidHandle is not written even if a handle was passed.
    if (skin[0]) {
        mRender.value = kLookSkins;
        SetSkin(0, skin);
    } else if (sprite[0]) {
        mRender.value = kLookSprite;
        int32_t index = 0;
        GetSpriteData(sprite, &index);
        // Stored one higher than the table index, so row 0 becomes 1 and 0 stays free for no
        // sprite.
        mSpriteIndex.value = static_cast<uint16_t>(index + 1);
    } else if (solidHandle) {
        mRender.value = kLookSolid;
        mSolidHandle.value = solidHandle;
    }

    params.GetVector(mPosVel.value, "PosVel");
    mAngle.value = params.GetAngle("Angle");
    mAngleVel.value = params.GetAngle("AngleVel");
    mMass.value = params.GetFloat("Mass");

    int found = 0;
    // "BoundHeight" sets both extents at once, and the separate A and B keys are then not read at
    // all.
    const float both = params.GetFloat("BoundHeight", &found);
    if (found) {
        mBoundHeightA.value = mBoundHeightB.value = both;
    } else {
        mBoundHeightA.value = params.GetFloat("BoundHeightA");
        mBoundHeightB.value = params.GetFloat("BoundHeightB");
    }
    mBoundBoxHeight.value = params.GetFloat("BoundBoxHeight");
    mBoundRadius.value = params.GetFloat("BoundRadius");

    mCollideWorld.value = SwitchKey(params, "CollideWorld");
    mCollideActors.value = SwitchKey(params, "CollideActors");
    mVisible.value = SwitchKey(params, "Visible");

    mExpires.value = params.GetFloat("Expires");
    params.GetVector(mRenderOffset.value, "RenderOffset");

    // The same vector is reused for several keys, so it is copied only when the key was found;
    // otherwise a value left from an earlier key could be taken.
    GVector v;
    params.GetVector(v, "MoveAxes", &found);
    if (found) mMoveAxes.value = v;
    params.GetVector(v, "RotationAxis", &found);
    if (found) {
        mRotationAxis.value = v;
        // The key may give an axis of any length, so it is brought to unit length.
        mRotationAxis.value.Normalize();
    }

    params.GetVector(v, "Origin", &found);
    if (found) {
        // For a solid the key is its pivot and the position stays at the solid's origin. For other
        // looks it is the position itself, and the pivot goes back to zero.
        if (mRender.value == kLookSolid) {
            mOrigin.value = v;
        } else {
            mPos.value = v;
            mOrigin.value = {0, 0, 0};
        }
    } else if (mRender.value == kLookSkins) {
        mOrigin.value = {0, 0, 0};
    }

    if (mRender.value == kLookSkins) {
        GVector a, b;
        int foundA = 0, foundB = 0;
        params.GetVector(a, "Origin2", &foundA);
        params.GetVector(b, "Origin3", &foundB);
        // Two points give the facing, replacing the "Angle" key: the yaw of the line from the
        // first to the second, less a quarter turn. A line whose yaw is a half turn gives a
        // quarter turn. One point alone changes nothing.
        if (foundA && foundB) {
            GVector d;
            b.Subtract(a, d);
            mAngle.value = d.YawAngle() - kHalfTurn * 0.5f;
        }
    }

    // A solid without a radius takes half its height for the radius and all heights, replacing any
    // heights from the keys. Bounds from y 0 to 128 give 64; reversed bounds, with low above high,
    // give 0.
    if (solidHandle && std::fabs(mBoundRadius.value) <= 0.001f) {
        GVector lo, hi;
        mSolid.GetBounds(lo, hi);
        const float half = lo.y <= hi.y ? (hi.y - lo.y) * 0.5f : 0.0f;
        mBoundRadius.value = mBoundHeightA.value = mBoundHeightB.value = mBoundBoxHeight.value = half;
    }

    const float height = params.GetFloat("HeightOffGround", &found);
    // Despite the name this is the height of the floor, not a distance. With a floor at 100, a key
    // of 20 puts the actor at y 120; without the key, an actor at y 130 gets a height of 30. If no
    // floor is found the position stays.
    const float floor = GroundDistance(mPos.value, kGroundReach);
    if (found) {
        mHeightOffGround.value = height;
        if (floor != kTraceNoHit) mPos.value.y = floor + height;
    } else {
        mHeightOffGround.value = floor != kTraceNoHit ? mPos.value.y - floor : 0.0f;
    }

    // The solid is placed only now, once the position, angle and pivot have their final values.
    if (mRender.value == kLookSolid) PlaceSolid();
    // The last position starts one unit off on each axis, so (10, 0, 5) gives (11, 1, 6). The two
    // therefore differ until StoreLastPosition makes them equal.
    mPos.value.Add({1, 1, 1}, mLastPos.value);
}

// After this call, the difference between current and last values is the movement made since.
void actor::StoreLastPosition() {
    mLastPos.value = mPos.value;
    mLastAngle.value = mAngle.value;
}

void actor::LoadGravitySetting() {
    char text[32];
    // The present setting goes along as the default text with two decimals, 384 as "384.00", so a
    // default that comes back is rounded to hundredths. Text that is no number makes atof return
    // 0.
    std::snprintf(text, sizeof text, "%.2f", sGravity);
    sGravity = static_cast<float>(std::atof(GetConsoleVariable("Gravity", text)));
    std::snprintf(text, sizeof text, "%.2f", sFriction);
    sFriction = static_cast<float>(std::atof(GetConsoleVariable("Friction", text)));
}

// Changes the speed, not the position. With gravity 384, a dt of 0.05 and factor 1, the vertical
// speed drops by 19.2.
void actor::ApplyGravity(actor& a, float dt, float factor) {
    a.mPosVel.value.y -= sGravity * dt * factor;
}
