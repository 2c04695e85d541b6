// Breaching a shut door: by a breaching round fired at it, or by a charge
// placed at its lock and set off. Both unlock it and throw it open; the charge
// also stuns the people around it and counts as an explosion for the AI.
#include <cmath>

#include "engine/math/GTransform.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"
#include "game/characters/EffectsView.h"
#include "game/characters/ShotPath.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/GameTables.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/Trace.h"
#include "game/level/Door.h"

namespace {

constexpr uint32_t kBreachMessage = 2;
constexpr float kChargeStandOff = 6.0f;
constexpr float kBlastRadius = 120.0f;
constexpr int kMaxStunned = 64;
constexpr float kStunLevel = 10.0f;

// p turned with the door: about the axis through the centre, as the solid is placed.
GVector TurnedAbout(const GVector& p, const GVector& centre, const GVector& axis, float angle) {
    GTransform t = kIdentityTransform;
    t.Translate(-centre.x, -centre.y, -centre.z);
    t.RotateAxis(axis, angle);
    t.Translate(centre.x, centre.y, centre.z);
    GVector out;
    return t.TransformPoint(out, p);
}

} // namespace

bool door::CanPlaceSemtex() const {
    return mState.value == kDoorShut && !(mFlags.value & kDoorNoCharge);
}

void door::Shot(const TraceResult& hit, ShotPath& shot) {
    actor::Shot(hit, shot);
    if (mState.value != kDoorShut) return;
    const AmmoDataTable* ammo = GetAmmoTable();
    const AmmoData* round = ammo ? ammo->GetEntry(static_cast<int32_t>(shot.ammoType)) : nullptr;
    if (!round || round->kindFlag2 == 0) return;
    Char* shooter = shot.shooter;
    // Officers no player controls breach from anywhere; anyone else, and a
    // round without a shooter, only from within the breach distance.
    const bool nearNeeded = !shooter || shooter->mIsClientControlled.value || shooter->mCharID.value >= 10;
    if (nearNeeded && !(shot.origin.Distance(mLatchPos.value) < BreachDistance())) return;
    Unlock();
    Open(0);
    FireTargets(mBreachTarget, "BreachTarget");
    NotifyAIDoorBreachedBy(*this, shooter);
}

void door::PlaceSemtex(const GVector& placer) {
    if (!CanPlaceSemtex()) {
        Log("Attempt to place semtex on non-semtexable door");
        return;
    }
    Log("Placed semtex");
    mSemtexPlaced.value = 1;
    mSemtexPlaced.NoticeChange();
    mShowSemtex.value = 1;
    // A second charge is shown too.
    mShowSemtex.ForceResend();
    mShowSemtex.NoticeChange();
    GVector n, toPlacer;
    GVector::Cross(n, mDir.value, mRotationAxis.value);
    placer.Subtract(mOrigin.value, toPlacer);
    if (n.Dot(toPlacer) > 0.0f) n.Scale(-1.0f, n);
    const float off = mThickness.value + kChargeStandOff;
    mSemtexPos.value = {mLatchPos.value.x - n.x * off, mLatchPos.value.y - n.y * off, mLatchPos.value.z - n.z * off};
    mSemtexPos.NoticeChange();
}

void door::BlowSemtex() {
    if (!mSemtexPlaced.value) {
        Log("Semtex not placed");
        return;
    }
    mSemtexPlaced.value = 0;
    mSemtexPlaced.NoticeChange();
    Log("Blowing semtex");
    // The charge went with the door if it swung.
    mSemtexPos.value = TurnedAbout(mSemtexPos.value, mOrigin.value, mRotationAxis.value, mAngle.value);
    mSemtexPos.NoticeChange();
    TheEffectsView().SpawnServerEffect(mSemtexEffect.value.Text(), &mSemtexPos.value, nullptr, nullptr);
    mShowSemtex.value = 2;
    mShowSemtex.NoticeChange();
    // The breach comes with the next delivery of due messages.
    EntityMessage message;
    EntityMessage::Create(message, this, nullptr);
    PostEntityMessage(message, kBreachMessage, 0.0f);
}

void door::OnEntityMessage(const EntityMessage& message) {
    if (message.code == kBreachMessage) Breach();
}

void door::Breach() {
    Unlock();
    mAngleVel.value = 4.0f * mCloseSpeed.value;
    SetState(kDoorOpeningFast);
    ChainCommand("open_dynamic");
    FireTargets(mBreachTarget, "BreachTarget");

    GameEntity* stunned[kMaxStunned];
    int32_t count = 0;
    const GVector at = mSemtexPos.value;
    ActorRadiusIterator around(at, kBlastRadius);
    while (count < kMaxStunned) {
        GameEntity* entity = around.Next();
        if (!entity) break;
        if (!entity->IsKindOfId(kCharClassId) || entity->IsKindOf("VSK")) continue;
        Char* c = AsChar(entity);
        if (!c) continue;
        c->mFlashbangLevel.value = kStunLevel;
        c->mFlashbangLevel.NoticeChange();
        stunned[count++] = c;
    }
    NotifyAIExplosion(stunned, count, at);
    NotifyAIDoorBreached(*this);
    DownCharactersInCell(at);
}
