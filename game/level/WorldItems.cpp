// Evidence, guns on the floor and the guns characters hold as evidence.
#include "game/level/WorldItems.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "engine/math/GTransform.h"
#include "engine/math/Intersect.h"
#include "game/app/MissionQueries.h"
#include "game/characters/ActorMath.h"
#include "game/characters/EffectsView.h"
#include "game/data/GunDataTable.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityParams.h"
#include "game/entity/Trace.h"
#include "game/level/Cell.h"

namespace {

PluginRegistration<GameEntity, Evidence> gEvidencePlugin(kPluginEntity, "Evidence", kEvidenceClassId);
PluginRegistration<GameEntity, Gun> gGunPlugin(kPluginEntity, "Gun", kWorldGunClassId);
PluginRegistration<GameEntity, LinkedGun> gLinkedGunPlugin(kPluginEntity, "LinkedGun", kLinkedGunClassId);

// Tolerance for position and angle changes, and also for recognising the -1 mark in LinkedGun's
// update time.
constexpr float kNear = 0.001f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr int32_t kCharClassId = 5000;

float GameTime() {
    return TheEntityApp().GameTime();
}

// Keeps the low eight bits without clamping: 300 becomes 44 and -1 becomes 255.
uint8_t RoundsByte(int32_t rounds) {
    return static_cast<uint8_t>(static_cast<uint32_t>(rounds) & 0xFF);
}

} // namespace

// ---- evidence ----

Evidence::Evidence() {
    sClass.SetUp(*this,
                 [this](FieldFiller& f) { f.Add<&Evidence::mItemName>(*this, "mItemName", kModeServerToClient, 0); });
}

void Evidence::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    throwable::ParseSpawnKeys(solidHandle, sceneArgument, params);
    // These settings follow the base call so that they replace whatever the thrown object read
    // from the keys.
    mMass.value = 0.0f;
    mVisible.value = 1;
    mCollideActors.value = 0;
    mCollideWorld.value = 0;
    // The largest of the three extents is used for both heights and the box height, while the
    // radius keeps its own value. Radius 10 with heights 4 and 12 gives 12 for the heights.
    const float m = std::max({mBoundRadius.value, mBoundHeightA.value, mBoundHeightB.value});
    mBoundHeightA.value = m;
    mBoundHeightB.value = m;
    mBoundBoxHeight.value = m;
    mItemName.value.Assign(params.GetString("itemname"));
}

void Evidence::PostSpawn() {
    if (TheMissionQueries().IsDeathmatchGame()) SetCharVisible(false);
}

void Evidence::TakeBoxHit(const GBounds& box, const GVector& start, const GVector& end, TraceResult& result) {
    NetVarBBox test;
    test.value = box;
    SegmentHit hit;
    if (!test.RayTest(start, end, hit)) return;
    // Distances are compared squared, and result.distance holds a square too: a hit 5 units away
    // counts as 25 and replaces one stored as 36. An equal distance keeps the earlier hit.
    // Clearing first removes what the farther hit left in the other fields.
    const float d2 = DistanceSquared(hit.point, start);
    if (d2 >= result.distance) return;
    result.Clear();
    result.point = hit.point;
    result.distance = d2;
    result.hitEntity = this;
}

void Evidence::RayTest(const GVector& start, const GVector& end, uint32_t, TraceResult& result, uintptr_t kind) {
    if (!mVisible.value || kind != kUseTraceKind) return;
    TakeBoxHit(GetBounds(), start, end, result);
}

int Evidence::SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t, uintptr_t kind, float& entry,
                                     float& exit) {
    if (!mVisible.value || kind != kUseTraceKind) return 0;
    GBounds b = GBounds::Empty();
    mSkins[0].GetBounds(b);
    if (b.IsEmpty()) return 0;
    GVector centre;
    b.min.Add(b.max, centre);
    centre.Scale(0.5f, centre);
    // The sphere is centred in the skin's box and reaches its corners; the squared radius is
    // passed. A box from (0,0,0) to (2,4,4) has centre (1,2,2) and squared radius 9.
    return SegmentSphereIntersect(start, end, centre, DistanceSquared(centre, b.min), &entry, &exit);
}

// ---- gun ----

Gun::Gun() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&Gun::mGunType>(*this, "mGunType", kModeListed, 0);
        f.Add<&Gun::mRounds1>(*this, "mRounds1", kModeListed, 0);
        f.Add<&Gun::mRounds2>(*this, "mRounds2", kModeListed, 0);
        f.Add<&Gun::mOldPos>(*this, "mOldPos", kModeListed, 0);
        f.Add<&Gun::mOldAngle>(*this, "mOldAngle", kModeListed, 0);
        f.Add<&Gun::mSavedBoundRadius>(*this, "mSavedBoundRadius", kModeListed, 0);
    });
}

void Gun::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    // Both counts stay zero when the gun table has no entry for the weapon.
    mRounds1.value = 0;
    mRounds2.value = 0;
    Evidence::ParseSpawnKeys(solidHandle, sceneArgument, params);
    mAngle.value += kQuarterTurn;
    mMass.value = 0.0f;
    mVisible.value = 1;
    mCollideActors.value = 0;
    mCollideWorld.value = 0;
    mGunType.value = static_cast<uint8_t>(params.GetInt("weapon"));
    // Replaces the item name the base took from the keys. It has to be set before the gun data and
    // the skin are looked up, as both go by this name.
    mItemName.value.Assign(GetGunName(mGunType.value));
    mRender.value = kLookSkins;

    int found = 0;
    const int32_t percent = params.GetInt("AmmoPercent", &found);
    const int32_t p = found ? percent : 100;
    const GunData* gun = GetGunData(mItemName.value.Text());
    if (gun) {
        const int32_t m1 = std::max(gun->primary.countA, 1), m2 = std::max(gun->secondary.countA, 1);
        // Multiplying before dividing keeps the fraction until the end, where it is cut off:
        // countB 15, countA 0 raised to 1, and 50 percent give 750 / 100 = 7 rounds. The result is
        // then reduced to a byte.
        mRounds1.value = RoundsByte(gun->primary.countB * m1 * p / 100);
        mRounds2.value = RoundsByte(gun->secondary.countB * m2 * p / 100);
    }

    mHeightOffGround.value = 0.0f;
    SetSkin(0, mItemName.value.Text());
    // The radius must be final before the Throw below, which saves it and puts a small one in its
    // place for the flight.
    mBoundRadius.value = gun ? gun->value15 : 1.0f;
    mRenderOffset.value = gun ? GVector{gun->vector[0], gun->vector[1], gun->vector[2]} : GVector{0, 0, 0};
    mBoundBoxHeight.value = mBoundRadius.value;
    mBoundHeightB.value = mBoundRadius.value;
    mBoundHeightA.value = mBoundRadius.value;
    mSavedBoundRadius.value = mBoundRadius.value;

    if (params.GetInt("dropped") == 0) {
        // A gun the level places falls onto the floor below it.
        Throw({0, 1, 0}, EntityHandle());
    } else {
        // A dropped gun is not thrown from here; it only gets a random spin of up to one full turn
        // per unit of time, either way.
        mAngleVel.value = RandomFloat(-6.2831855f, 6.2831855f);
    }
}

void Gun::SetRounds(int32_t rounds1, int32_t rounds2) {
    mRounds1.value = RoundsByte(rounds1);
    mRounds2.value = RoundsByte(rounds2);
}

void Gun::ClientStart() {
    // Makes the stored position differ from the real one, so that the first PlaceSkins does not
    // return early.
    mOldPos.value = {kUnset, 0, 0};
    throwable::ClientStart();
    mSkins[0].SetPartFlag("muzzle", false);
    mSkins[0].SetPartFlag("flashlight", false);
}

// The steps apply in the order written. The render offset is taken off before the turn by the
// angle, so the gun turns about its offset point instead of its model origin. PlaceSkins and
// PlaceFromSkin share this, which lets the second work out a position that the first reproduces.
GTransform Gun::ModelPlacement(float angle) const {
    GTransform t = kIdentityTransform;
    t.RotateX(-kQuarterTurn);
    t.Translate(-mRenderOffset.value.x, -mRenderOffset.value.y, -mRenderOffset.value.z);
    t.RotateZ(kQuarterTurn);
    t.RotateY(angle);
    return t;
}

void Gun::PlaceSkins() {
    const GVector& p = mPos.value;
    const GVector& o = mOldPos.value;
    // Nothing is done unless a coordinate or the angle has changed by more than 0.001 since the
    // last placement.
    if (std::fabs(p.x - o.x) <= kNear && std::fabs(p.y - o.y) <= kNear && std::fabs(p.z - o.z) <= kNear &&
        std::fabs(mAngle.value - mOldAngle.value) <= kNear)
        return;
    // Stored before the skin is checked, so a missing skin is logged once for each move and not on
    // every call.
    mOldPos.value = p;
    mOldAngle.value = mAngle.value;
    if (!mSkins[0].SetSkinIndex(mSkinIndex[0].value, GetSerial())) {
        Log("skin %d not found", static_cast<int>(mSkinIndex[0].value));
        return;
    }
    GTransform t = ModelPlacement(mAngle.value);
    t.Translate(p.x, p.y, p.z);
    mSkins[0].SetTransform(t);
}

// The gun flies with a radius of 1, and OnStopped restores the saved one when it comes to rest.
void Gun::Throw(const GVector& velocity, const EntityHandle& owner) {
    mSavedBoundRadius.value = mBoundRadius.value;
    mBoundRadius.value = 1.0f;
    throwable::Throw(velocity, owner);
}

void Gun::OnStopped() {
    mBoundRadius.value = mSavedBoundRadius.value;
}

void Gun::PlaceFromSkin(NetVarSkin& skin, const GVector& fallback) {
    GVector a, b;
    skin.GetBonePosition(1, a);
    skin.GetBonePosition(2, b);
    // The direction from bone 1 to bone 2, flattened to the floor plane, gives the gun's heading.
    // The angle is set first because the placement below depends on it.
    GVector along{b.x - a.x, 0.0f, b.z - a.z};
    along.Normalize();
    SetAngle(along.YawAngle());
    GVector model;
    ModelPlacement(mAngle.value).TransformPoint(model, {0, 0, 0});
    GVector at;
    // Finds the position that puts the model's origin on bone 1 once PlaceSkins adds it. With the
    // bone at (10,5,3) and the turned origin at (1,0,2), the position is (9,5,1).
    a.Subtract(model, at);
    auto* room = dynamic_cast<cell*>(FindCellEntityAt(at));
    // A spot outside any cell, or in a cell whose mMultiLevels is 2, is given up for the caller's
    // fallback position.
    if (!room || room->mMultiLevels.value == 2) {
        Log("Gun position (%.2f,%.2f,%.2f) invalid. Setting to (%.2f,%.2f,%.2f)", at.x, at.y, at.z, fallback.x,
            fallback.y, fallback.z);
        at = fallback;
    }
    mPos.value = at;
    // The server position is written directly through its value, so the change is announced
    // separately, after the new value is in place.
    mServerPos.value = at;
    mServerPos.NoticeChange();
}

// ---- linked gun ----

LinkedGun::LinkedGun() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&LinkedGun::mLinkType>(*this, "mLinkType", kModeServerToClient, 0);
        f.Add<&LinkedGun::mLinkedSkinIndex>(*this, "mLinkedSkinIndex", kModeServerToClient, 0);
        f.Add<&LinkedGun::mLinkedMaterial>(*this, "mLinkedMaterial", kModeServerToClient, 0);
        f.Add<&LinkedGun::mLinkedChar>(*this, "mLinkedChar", kModeServerToClient, 0);
        f.Add<&LinkedGun::mPlayer>(*this, "mPlayer", kModeListed, 0);
        f.Add<&LinkedGun::mBounds>(*this, "mBounds", kModeListed, 0);
        f.Add<&LinkedGun::mLastUpdateTime>(*this, "mLastUpdateTime", kModeListed, 0);
        f.Add<&LinkedGun::mHalfSize>(*this, "mHalfSize", kModeServerToClient, 0);
    });
}

void LinkedGun::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    Gun::ParseSpawnKeys(solidHandle, sceneArgument, params);
    // Takes back the quarter turn that Gun added. The Throw that Gun makes for level-placed guns
    // does nothing here, since this class overrides it with an empty body.
    mAngle.value -= kQuarterTurn;
    mLastUpdateTime.value = GameTime();
    int found = 0;
    const int32_t type = params.GetInt("linktype", &found);
    mLinkType.value = static_cast<uint8_t>(found ? type : 1);
    // Type 0 means the held gun is a separate skin of the character, found by index. Type 1 means
    // it is a part of the main model, found by material name, with a box of fixed half size around
    // it. Type 1 is the default when the key is missing.
    if (mLinkType.value == 0) {
        const int32_t skin = params.GetInt("skinindex", &found);
        mLinkedSkinIndex.value = static_cast<uint8_t>(found ? skin : 3);
    } else if (mLinkType.value == 1) {
        const char* material = params.GetString("materialname", &found);
        mLinkedMaterial.value.Assign(found ? material : "handgun");
        const float half = params.GetFloat("halfsize", &found);
        mHalfSize.value = found ? half : 6.0f;
    }
    mLinkedChar.SetFromEntity(FindEntity(params.GetString("char"), "char"));
    // Gun has set its own values for these, so they are replaced after its parsing: actors collide
    // with this one, and its radius is 60 whatever the gun.
    mCollideWorld.value = 0;
    mCollideActors.value = 1;
    mMass.value = 0.0f;
    mBoundRadius.value = 60.0f;
}

void LinkedGun::PostSpawn() {
    Evidence::PostSpawn();
    EntityHandle cursor;
    // Remembers the first character with ID 0, who is later told that the evidence is secured.
    while (GameEntity* candidate = cursor.NextActorOfClassId(kCharClassId)) {
        if (candidate->GetCharID() == 0) {
            mPlayer.SetFromEntity(candidate);
            break;
        }
    }
    // Without a character the gun stays where it was made; its first check secures it.
    if (GameEntity* holder = mLinkedChar.GetServerEntity()) mPos.value = holder->GetPos();
}

void LinkedGun::Update(float dt) {
    if (!mVisible.value) return;
    throwable::Update(dt);
    const float now = GameTime();
    // The check runs at most once a second: after one at time 10, the next comes only once the
    // time is past 11.
    if (mLastUpdateTime.value + 1.0f >= now) return;
    mLastUpdateTime.value = now;
    GameEntity* holder = mLinkedChar.GetServerEntity();
    // While the holder is visible and the gun's last position lies in a cell, the gun follows the
    // holder. If the holder is gone or hidden, or that position is in no cell, the gun counts as
    // secured: the player gets the event and the gun is hidden.
    if (holder && holder->IsCharVisible() && FindCellEntityAt(mPos.value)) {
        mPos.value = holder->GetPos();
        return;
    }
    if (GameEntity* player = mPlayer.GetServerEntity())
        TheEffectsView().SendGameEvent(kEventSecuredEvidence, *player, nullptr);
    SetCharVisible(false);
}

// Every early return leaves mBounds as it was, so a holder or skin that is not available for a
// moment keeps the last box.
void LinkedGun::ComputeBox() {
    auto* holder = AsActor(mLinkedChar.GetClientEntity());
    if (!holder) return;
    if (mLinkType.value == 0) {
        // The index comes from a spawn key and has to be checked before it reaches the holder's
        // skin array.
        if (mLinkedSkinIndex.value >= kActorSkins) return;
        NetVarSkin& skin = holder->mSkins[mLinkedSkinIndex.value];
        if (!skin.Skin()) return;
        GBounds b = GBounds::Empty();
        mBounds.value = skin.GetBounds(b);
    } else if (mLinkType.value == 1) {
        GSkin* skin = holder->mSkins[0].Skin();
        if (!skin) return;
        // The held gun is a part of the character's own model: the box goes where that part is
        // drawn, in the hand or the holster, and on the holder only when the model has no such part.
        GVector c = holder->GetPos();
        // Faces are searched only in a loaded model; otherwise -1 leaves the centre on the
        // holder's position.
        const int32_t face =
            skin->data && skin->IsLoaded() ? skin->data->FindFaceByMaterial(mLinkedMaterial.value.Text()) : -1;
        if (face >= 0) {
            // Posed now: a model that was not drawn since it moved still has its old shape.
            holder->mSkins[0].Deform();
            skin->GetPolygonTransform(face, &c, nullptr);
        }
        const float h = mHalfSize.value;
        // With half size 6 and centre (10,20,30), the box runs from (4,14,24) to (16,26,36).
        mBounds.value = {{c.x - h, c.y - h, c.z - h}, {c.x + h, c.y + h, c.z + h}};
    }
}

void LinkedGun::ClientStart() {
    Gun::ClientStart();
    // The gun draws nothing of its own, as the holder's model already shows it. The box is
    // computed at once so that it need not wait for the first timed update.
    mRender.value = kLookNone;
    ComputeBox();
    mLastUpdateTime.value = GameTime();
}

// Switches off the holder's gun skin or model part, following the same link types as ComputeBox,
// so that a secured gun also disappears from the character.
void LinkedGun::HideHeldGun() {
    auto* holder = AsActor(mLinkedChar.GetClientEntity());
    if (!holder) return;
    if (mLinkType.value == 0) {
        if (mLinkedSkinIndex.value < kActorSkins) holder->mSkins[mLinkedSkinIndex.value].SetRenderFlag24(false);
    } else if (mLinkType.value == 1) {
        holder->mSkins[0].SetPartFlag(mLinkedMaterial.value.Text(), false);
    }
}

void LinkedGun::UpdateRenderObject(float dt) {
    throwable::UpdateRenderObject(dt);
    const float now = GameTime();
    // Once a second the box is moved along with the holder, or the gun is marked invisible when
    // the holder is missing or hidden. In that case the block below hides the held gun within the
    // same call.
    if (mVisible.value && mLastUpdateTime.value + 1.0f < now) {
        mLastUpdateTime.value = now;
        GameEntity* holder = mLinkedChar.GetClientEntity();
        if (holder && holder->IsCharVisible())
            ComputeBox();
        else
            mVisible.value = 0;
    }
    // The time -1 marks that the held gun has been hidden, so this runs once and not on every
    // frame. If the gun becomes visible again, -1 + 1 is already below any later time and the box
    // is refreshed without waiting.
    if (!mVisible.value && std::fabs(mLastUpdateTime.value + 1.0f) > kNear) {
        mLastUpdateTime.value = -1.0f;
        HideHeldGun();
    }
}

void LinkedGun::RayTest(const GVector& start, const GVector& end, uint32_t, TraceResult& result, uintptr_t kind) {
    if (!mVisible.value || kind != kUseTraceKind) return;
    // A holder known through either handle is enough. The test then uses the box around the held
    // gun, not the bounds of this entity's own skin.
    if (!mLinkedChar.GetServerEntity() && !mLinkedChar.GetClientEntity()) return;
    TakeBoxHit(mBounds.value, start, end, result);
}
