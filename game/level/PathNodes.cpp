/*
 * Builds path nodes and movers from level keys and runs the movers. A node is filled by its spawn
 * keys, and its aim name is turned into a position afterwards in PostSpawn. A mover's keys become
 * one velocity vector, which every later step scales by time and by the sign of its state. Touches
 * collect riders in a short list, and CarryRiders empties that list and shifts whoever was on it,
 * so a rider has to be touched again to be carried again. The server step and the client's drawing
 * step share this list and differ in how it is filled and how riders are moved.
 */
#include "game/level/PathNodes.h"

#include <cmath>

#include "engine/EngineUtils.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameError.h"
#include "game/level/Timer.h"

namespace {

PluginRegistration<GameEntity, pathnode> gPathNodePlugin(kPluginEntity, "pathnode", 3020);
PluginRegistration<GameEntity, Mover> gMoverPlugin(kPluginEntity, "Mover", 1002);

constexpr float kDefaultMoverSpeed = 64.0f;

// An integer key in 8 bits; an absent or empty key gives the default.
uint8_t ByteKey(const EntityParams& params, const char* key, uint8_t fallback) {
    // The text is checked as well as the found flag, so a key present with no text still gives the
    // fallback. The value is cut to its low 8 bits: 300 becomes 44.
    int found = 0;
    const int32_t value = params.GetInt(key, &found);
    return found && params.GetString(key)[0] ? static_cast<uint8_t>(value) : fallback;
}

} // namespace

// The nine fields added here match the 9 in the header's EntityClass<9>, so change the two
// together.
pathnode::pathnode() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&pathnode::mPos>(*this, "mPos", kModeListed, 0);
        f.Add<&pathnode::mNextNode>(*this, "mNextNode", kModeListed, 0);
        f.Add<&pathnode::mSpeed>(*this, "mSpeed", kModeListed, 0);
        f.Add<&pathnode::mStance>(*this, "mStance", kModeListed, 0);
        f.Add<&pathnode::mAimTargetName>(*this, "mAimTargetName", kModeListed, 0);
        f.Add<&pathnode::mAimTarget>(*this, "mAimTarget", kModeListed, 0);
        f.Add<&pathnode::mAimType>(*this, "mAimType", kModeListed, 0);
        f.Add<&pathnode::mUseAimTarget>(*this, "mUseAimTarget", kModeListed, 0);
        f.Add<&pathnode::mLeaning>(*this, "mLeaning", kModeListed, 0);
    });
    mAimType.value = 1;
}

void pathnode::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    params.GetVector(mPos.value, "Origin");
    mNextNode.value.Assign(params.GetString("target"));
    mSpeed.value = ByteKey(params, "speed", 0);
    mStance.value = ByteKey(params, "stance", 0);
    mAimTargetName.value.Assign(params.GetString("aimtarget"));
    mAimType.value = ByteKey(params, "aimtype", 1);
    mLeaning.value = ByteKey(params, "leaning", 0);
}

void pathnode::PostSpawn() {
    // mAimTarget holds a position only once mUseAimTarget is 1. A node with no aim name, or one
    // that matches no target, leaves both as they were.
    if (mAimTargetName.value.IsEmpty()) return;
    if (const Target* point = FindTargetPoint(mAimTargetName.value.Text())) {
        mAimTarget.value = point->mPos.value;
        mUseAimTarget.value = 1;
    }
}

Mover::Mover() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&Mover::mMoveDir>(*this, "mMoveDir", kModeListed, 0);
        f.Add<&Mover::mState>(*this, "mState", kModeListed, 0);
        f.Add<&Mover::mNumActors>(*this, "mNumActors", kModeListed, 0);
        f.Add<&Mover::mFlags>(*this, "mFlags", kModeListed, 0);
    });
}

void Mover::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    GVector end;
    int found = 0;
    params.GetVector(end, "Origin2", &found);
    if (found) {
        // The position is read once, here; nothing in this class follows the target if it moves
        // later.
        end.Subtract(mOrigin.value, mMoveDir.value);
    } else {
        Log("Origin2 not found -- mover will not work properly.");
        // A unit vector along x, so the normalizing below still has a length to work with.
        mMoveDir.value = {1, 0, 0};
    }
    mMoveDir.value.Normalize();
    float speed = params.GetString("Speed")[0] ? params.GetFloat("Speed") : kDefaultMoverSpeed;
    mFlags.value = static_cast<uint16_t>(params.GetInt("spawnflags"));
    // With this flag the speed is meant along the ground, so it is raised by the slope. For
    // direction (0.6, 0.8, 0) and speed 64 the horizontal part is 0.6, the speed becomes about
    // 106.7, and x still advances 64 a second.
    if (mFlags.value & kMoverHorizontalSpeed) {
        const GVector& d = mMoveDir.value;
        const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
        // Straight up or down has no horizontal part: the speed stays as given.
        if (horizontal > 1e-6f) speed /= horizontal;
    }
    // From here on mMoveDir is a velocity in units a second, no longer a unit direction.
    mMoveDir.value.Scale(speed, mMoveDir.value);
    mState.value = params.GetString("State")[0] ? static_cast<uint8_t>(params.GetInt("State")) : kMoverForward;
    mNumActors.value = 0;
    mCollideWorld.value = 0;
    mCollideActors.value = 1;
    mBoundRadius.value = 0.0f;
    mBoundHeightA.value = 0.0f;
    mBoundHeightB.value = 0.0f;
    mBoundBoxHeight.value = 0.0f;
    mMoveAxes.value = {0, 0, 0};
}

int Mover::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count < 1) return actor::HandleCommand(words, count, reply);
    const char* w = words[0];
    if (StrEqualNoCase(w, "Forward") || StrEqualNoCase(w, "Fwd") || StrEqualNoCase(w, "On"))
        mState.value = kMoverForward;
    else if (StrEqualNoCase(w, "Reverse") || StrEqualNoCase(w, "Rev"))
        mState.value = kMoverReverse;
    else if (StrEqualNoCase(w, "Stop") || StrEqualNoCase(w, "Off"))
        mState.value = kMoverStopped;
    else
        return actor::HandleCommand(words, count, reply);
    return 1;
}

void Mover::Triggered() {
    // With the flag, forward turns to reverse and anything else to forward, so a stopped mover
    // starts too. Without it, a running mover stops and a stopped one always restarts forward,
    // even if it was in reverse before.
    if (mFlags.value & kMoverTriggerReverses)
        mState.value = mState.value == kMoverForward ? kMoverReverse : kMoverForward;
    else
        mState.value = mState.value == kMoverStopped ? kMoverForward : kMoverStopped;
}

void Mover::Touched(GameEntity& other) {
    // A stopped mover collects nobody, and touches past the twentieth are dropped, which keeps the
    // index inside mRiders.
    if (mState.value == kMoverStopped || mNumActors.value >= kMaxMoverRiders) return;
    mRiders[mNumActors.value].SetFromEntity(&other);
    ++mNumActors.value;
}

void Mover::CarryRiders(float dt, bool serverSide) {
    const int32_t held = mNumActors.value;
    // Cleared before anyone is moved, so a touch reported during the moves would start the next
    // list at slot 0.
    mNumActors.value = 0;
    const float sign = mState.value == kMoverReverse ? -1.0f : 1.0f;
    GVector step;
    mMoveDir.value.Scale(sign * dt, step);
    for (int32_t i = 0; i < held; ++i) {
        GameEntity* rider = serverSide ? mRiders[i].GetServerEntity() : mRiders[i].GetClientEntity();
        if (!rider) continue;
        GVector to;
        // Both calls below receive the destination, not the step. At velocity (64, 0, 0), dt 0.05
        // and reverse, the step is -3.2 in x.
        rider->GetPos().Add(step, to);
        if (serverSide)
            rider->MoveBy(to);
        else
            rider->MoveTo(to);
    }
}

void Mover::Update(float dt) {
    actor::Update(dt);
    if (mState.value == kMoverStopped) {
        // Riders collected before the stop are forgotten, so they are not shifted when the mover
        // starts again.
        mNumActors.value = 0;
        return;
    }
    CarryRiders(dt, true);
}

void Mover::UpdateRenderObject(float dt) {
    actor::UpdateRenderObject(dt);
    if (mState.value == kMoverStopped) {
        mNumActors.value = 0;
        return;
    }
    // The client finds its own riders by testing each client actor against the mover, then hands
    // them to the same Touched the server side uses.
    EntityHandle cursor;
    while (GameEntity* other = cursor.NextClientActorAny()) {
        if (other == this) continue;
        float distance = 0.0f;
        GVector contact;
        if (other->TouchActor(*this, distance, contact)) Touched(*other);
    }
    if (mNumActors.value > 0) CarryRiders(dt, false);
}
