/*
 * Swings a hinged door between shut and open, with a lock, paired leaves, sounds and lists of
 * targets to trigger. ParseSpawnKeys works out the geometry from the hinge and two further points.
 * Commands and triggers then arrive at Open and Close, which check the present state and start a
 * swing through StartSwing. Update watches the angle and ends the swing at its limit. State
 * changes go through SetState, which brings portals, mass and angle along, and ChainCommand
 * repeats a command on the paired doors.
 */
#include "game/level/Door.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/DebugPrint.h"
#include "engine/EngineUtils.h"
#include "game/app/GameServices.h"
#include "game/data/ConfigLookup.h"
#include "game/data/PluginRegistry.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityParams.h"

namespace {

PluginRegistration<GameEntity, door> gDoorPlugin(kPluginEntity, "door", 1001);

constexpr float kMaxSwing = 3.1415927f;
constexpr float kDegToRad = 0.017453292f;

// Ties a sound field to its own spawn key and to the suffix used when the name is built from
// "SoundType".
struct SoundKey {
    NetVarString door::*field;
    const char* key;
    const char* suffix;
};

// Needs exactly kDoorSoundCount full rows: a row left out would be zero-filled, and ParseSpawnKeys
// would go through a null member pointer.
constexpr SoundKey kSoundKeys[kDoorSoundCount] = {
    {&door::mStartOpeningSound, "StartOpeningSound", "_StartOpening"},
    {&door::mOpeningSound, "OpeningSound", "_Opening"},
    {&door::mStopOpeningSound, "StopOpeningSound", "_StopOpening"},
    {&door::mSlamOpenSound, "SlamOpenSound", "_SlamOpen"},
    {&door::mStartClosingSound, "StartClosingSound", "_StartClosing"},
    {&door::mClosingSound, "ClosingSound", "_Closing"},
    {&door::mStopClosingSound, "StopClosingSound", "_StopClosing"},
    {&door::mSlamClosedSound, "SlamClosedSound", "_SlamClosed"},
    {&door::mCantOpenSound, "CantOpenSound", "_CantOpen"},
};

// Turns a null text into "", so callers can test the first character without a null check.
const char* TextOf(const NetVarString& s) {
    return s.value.Text() ? s.value.Text() : "";
}

// A null or empty name gives 0, which ParseSpawnKeys treats as no sound.
int32_t SoundIndex(const char* name) {
    int32_t index = 0;
    if (name && name[0]) GetSoundData(name, &index);
    return index;
}

} // namespace

// Gives null for a null entity and for one that is not a door, so callers must check.
door* AsDoor(GameEntity* entity) {
    return dynamic_cast<door*>(entity);
}

door::door() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&door::mFlags>(*this, "mFlags", kModeServerToClient, 1);
        f.Add<&door::mMaxAngle>(*this, "mMaxAngle", kModeServerToClient, 1);
        f.Add<&door::mCloseSpeed>(*this, "mCloseSpeed", kModeServerToClient, 1);
        f.Add<&door::mThickness>(*this, "mThickness", kModeListed, 0);
        f.Add<&door::mDir>(*this, "mDir", kModeServerToClient, 1);
        f.Add<&door::mState>(*this, "mState", kModeServerToClient, 1);
        f.Add<&door::mPivotOffset>(*this, "mPivotOffset", kModeListed, 0);
        f.Add<&door::mSemtexPlaced>(*this, "mSemtexPlaced", kModeServerToClient, 1);
        f.Add<&door::mSemtexPos>(*this, "mSemtexPos", kModeServerToClient, 1);
        f.Add<&door::mLatchPos>(*this, "mLatchPos", kModeListed, 0);
        f.Add<&door::mLocked>(*this, "mLocked", kModeServerToClient, 1);
        f.Add<&door::mKnownLocked>(*this, "mKnownLocked", kModeServerToClient, 1);
        f.Add<&door::mSemtexDecal>(*this, "mSemtexDecal", kModeListed, 0);
        f.Add<&door::mShowSemtex>(*this, "mShowSemtex", kModeServerToClient, 1);
        f.Add<&door::mSound>(*this, "mSound", kModeServerToClient, 0);
        f.Add<&door::mStartOpeningSound>(*this, "mStartOpeningSound", kModeListed, 0);
        f.Add<&door::mOpeningSound>(*this, "mOpeningSound", kModeListed, 0);
        f.Add<&door::mStopOpeningSound>(*this, "mStopOpeningSound", kModeListed, 0);
        f.Add<&door::mSlamOpenSound>(*this, "mSlamOpenSound", kModeListed, 0);
        f.Add<&door::mStartClosingSound>(*this, "mStartClosingSound", kModeListed, 0);
        f.Add<&door::mClosingSound>(*this, "mClosingSound", kModeListed, 0);
        f.Add<&door::mStopClosingSound>(*this, "mStopClosingSound", kModeListed, 0);
        f.Add<&door::mSlamClosedSound>(*this, "mSlamClosedSound", kModeListed, 0);
        f.Add<&door::mCantOpenSound>(*this, "mCantOpenSound", kModeListed, 0);
        f.Add<&door::mSemtexEffect>(*this, "mSemtexEffect", kModeListed, 0);
        f.Add<&door::mPortalActive>(*this, "mPortalActive", kModeListed, 0);
        f.Add<&door::mPortalHandleA>(*this, "mPortalHandleA", kModeListed, 0);
        f.Add<&door::mPortalHandleB>(*this, "mPortalHandleB", kModeListed, 0);
        f.Add<&door::mLength>(*this, "mLength", kModeListed, 0);
        f.Add<&door::mPairedDoor>(*this, "mPairedDoor", kModeListed, 0);
        f.Add<&door::mChaining>(*this, "mChaining", kModeListed, 0);
        f.Add<&door::mOpenTarget>(*this, "mOpenTarget", kModeListed, 0);
        f.Add<&door::mCloseTarget>(*this, "mCloseTarget", kModeListed, 0);
        f.Add<&door::mTryTarget>(*this, "mTryTarget", kModeListed, 0);
        f.Add<&door::mBreachTarget>(*this, "mBreachTarget", kModeListed, 0);
        // The angle is never sent: a client turns its copy from the state.
        f.Add<&door::mAngle>(*this, "mAngle", kModeListed, 0);
        f.Add<&door::mLastState>(*this, "mLastState", kModeListed, 0);
    });
}

// The geometry steps build on each other: direction and length, hinge axis, half thickness,
// levelling, the flip for doors that swing back, then pivot and latch. Moving one step changes the
// input of those after it.
void door::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    // Shared by all doors; 0 means it has not been read yet, so the config lookup is normally done
    // once.
    if (sBreachDistance == 0.0f) sBreachDistance = GetConfigFloat("MaxDoorBreachDist", 120.0f);

    mMoveAxes.value = {0, 0, 0};
    mCollideWorld.value = 0;
    mCollideActors.value = 1;
    mHeightOffGround.value = 0;
    mFalling.value = 0;
    mBoundRadius.value = mBoundHeightA.value = mBoundHeightB.value = mBoundBoxHeight.value = 0;

    mFlags.value = params.GetInt("spawnflags");
    mMaxAngle.value = params.GetAngle("MaxAngle");
    int found = 0;
    const float speed = params.GetFloat("CloseSpeed", &found);
    // The key is in degrees and the field in radians, so 90 becomes about 1.57. The default of 1.0
    // is already in radians, about 57 degrees.
    mCloseSpeed.value = found ? speed * kDegToRad : 1.0f;
    if (mMaxAngle.value < 0.0f) mMaxAngle.value = 0.0f;
    if (mMaxAngle.value > kMaxSwing) mMaxAngle.value = kMaxSwing;

    // Comes before the target lists are read further down, so this first state cannot fire the
    // door's new CloseTarget. It also has to follow mMaxAngle, which SetAngle clamps against.
    SetState(kDoorShut);
    mKnownLocked.value = 0;

    const GVector hinge = mOrigin.value;
    GVector origin2{0, 0, 0};
    params.GetVector(origin2, "Origin2", &found);
    if (!found) {
        Log("Origin2 not found -- door will not work properly");
        origin2 = {0, 0, 0};
        mDir.value = {1, 0, 0};
    } else {
        origin2.Subtract(hinge, mDir.value);
    }
    // The length has to be taken before the direction is normalised, or it would come out as 1.
    mLength.value = mDir.value.Length();
    mDir.value.Normalize();

    GVector origin3 = hinge;
    float height = 0.0f;
    params.GetVector(origin3, "Origin3", &found);
    if (!found) {
        origin3 = hinge;
        mRotationAxis.value = {0, 1, 0};
        GVector lo, hi;
        mSolid.GetBounds(lo, hi);
        // Without Origin3 the height comes from the solid's bounds, and bounds with low above high
        // count as no height.
        height = lo.y <= hi.y ? hi.y - lo.y : 0.0f;
    } else {
        GVector axis;
        origin3.Subtract(hinge, axis);
        // Read before the axis is normalised; afterwards y could be no more than 1.
        height = axis.y;
        axis.Normalize();
        mRotationAxis.value = axis;
    }

    // The field holds half the thickness: a key of 4 is stored as 2. A missing key, or a full
    // thickness under 1, ends up as a half thickness of 0.5.
    mThickness.value = params.GetFloat("Thickness", &found) * 0.5f;
    if (!found || mThickness.value < 0.5f) {
        Log("Thickness not found -- door will not work properly");
        mThickness.value = 0.5f;
    }

    // Takes out of mDir whatever part runs along the hinge axis. With axis (0, 1, 0), a direction
    // of (0.8, 0.6, 0) becomes (0.8, 0, 0); one already square to the axis is unchanged. The
    // result is not normalised again.
    GVector across, flat;
    GVector::Cross(across, mRotationAxis.value, mDir.value);
    GVector::Cross(flat, across, mRotationAxis.value);
    mDir.value = flat;

    // Turning the axis round lets the angle run from 0 up to mMaxAngle for both kinds of door. The
    // height changes sign with it, so that axis times height, used for the latch below, still
    // points the same way.
    if (mFlags.value & kDoorSwingsBack) {
        mRotationAxis.value.Scale(-1.0f, mRotationAxis.value);
        height = -height;
    }

    mPivotOffset.value = hinge.Distance(origin3) - mThickness.value;

    // The latch point lies a quarter of the way back from Origin2 to the hinge and half the height
    // up. For a hinge at x = 0, Origin2 at x = 40 and a height of 80, that is x = 30, raised by
    // 40.
    GVector toHinge, latch;
    hinge.Subtract(origin2, toHinge);
    toHinge.Scale(0.25f, toHinge);
    origin2.Add(toHinge, latch);
    GVector up;
    mRotationAxis.value.Scale(height * 0.5f, up);
    latch.AddInPlace(up);
    mLatchPos.value = latch;

    // A sound's own key wins; otherwise the name is "SoundType" plus the suffix, so "Wood" gives
    // "Wood_SlamOpen". Names that SoundIndex does not place above 0 are stored as empty, so later
    // code need only test for empty text.
    const char* set = params.GetString("SoundType");
    for (const SoundKey& k : kSoundKeys) {
        NetVarString& field = this->*k.field;
        const char* name = params.GetString(k.key, &found);
        char built[96];
        if (!found && set[0]) {
            std::snprintf(built, sizeof built, "%s%s", set, k.suffix);
            name = built;
        }
        field.value.Assign(SoundIndex(found || set[0] ? name : "") > 0 ? name : "");
    }

    const char* effect = params.GetString("SemtexEffect", &found);
    mSemtexEffect.value.Assign(found ? effect : "Semtex_Generic");
    mPairedDoor.value.Assign(params.GetString("PairedDoor"));
    mChaining.value = 0;
    mOpenTarget.value.Assign(params.GetString("opentarget"));
    mCloseTarget.value.Assign(params.GetString("closetarget"));
    mTryTarget.value.Assign(params.GetString("trytarget"));
    mBreachTarget.value.Assign(params.GetString("breachtarget"));

    // Only a client's copy with a solid look searches for portals. The upper 16 bits of each
    // handle go to SetCells: 0x00050002 passes 5. With no portal on either side the cell mode is
    // set to 0 instead.
    if (!IsServerSide() && mRender.value == kLookSolid) {
        uint32_t a = 0, b = 0;
        FindPortalsAt(hinge, a, b);
        mPortalHandleA.value = static_cast<int32_t>(a);
        mPortalHandleB.value = static_cast<int32_t>(b);
        if (a == 0 && b == 0)
            mSolid.SetCellMode(0);
        else
            mSolid.SetCells(a >> 16, b >> 16);
    }

    // Has to follow the portal search, because it opens or closes the portals by the handles found
    // there.
    ApplyStartState();
    mLastState.value = mState.value;
}

void door::ApplyStartState() {
    const bool open = (mFlags.value & kDoorStartsOpen) != 0;
    const uint8_t state = open ? kDoorOpen : kDoorShut;
    // SetState returns at once when the state is already right and would leave the portals as they
    // were, so that case sets them directly.
    if (mState.value != state)
        SetState(state);
    else
        SetPortals(open ? 1 : 0);
    mLocked.value = (mFlags.value & kDoorStartsLocked) ? 1 : 0;
    mLocked.NoticeChange();
}

void door::SetPortals(int open) {
    if (IsServerSide() || (mFlags.value & kDoorLeavesPortals)) return;
    // Both handles must be there; with only one found, neither portal is switched.
    if (!mPortalHandleA.value || !mPortalHandleB.value) return;
    SetPortalOpen(static_cast<uint32_t>(mPortalHandleA.value), open);
    SetPortalOpen(static_cast<uint32_t>(mPortalHandleB.value), open);
}

void door::FireTargets(const NetVarString& list, const char* what) {
    // The server's copy fires its lists; a client's copy spawned or changed in the
    // same process would reach the server's entities a second time.
    if (!IsServerSide()) return;
    const char* text = TextOf(list);
    if (!text[0]) return;
    const int found = SendTriggerToTargets(text);
    Log("%s %s fired (%d found)", what, text, found);
}

void door::Update(float dt) {
    actor::Update(dt);
    // The angle is tested after the base update. At the limit the door is pinned exactly there and
    // its speed cleared before SetState makes it rest as open or shut.
    switch (mState.value) {
    case kDoorOpening:
    case kDoorOpeningFast:
        if (mAngle.value >= mMaxAngle.value) {
            SetAngle(mMaxAngle.value);
            mAngleVel.value = 0;
            SetState(kDoorOpen);
        }
        break;
    case kDoorClosing:
    case kDoorClosingFast:
        if (mAngle.value <= 0.0f) {
            SetAngle(0.0f);
            mAngleVel.value = 0;
            SetState(kDoorShut);
        }
        break;
    default:
        break;
    }
}

// Keeps the angle between 0 and mMaxAngle. With a limit of 1.5, 1.7 becomes 1.5 and -0.1 becomes
// 0. An infinite or NaN angle gives NaN from fmod and is then set to 0, as NaN would pass both
// comparisons.
void door::SetAngle(float angle) {
    float a = std::fmod(angle, 6.2831855f);
    if (!std::isfinite(a)) a = 0.0f;
    if (a > mMaxAngle.value) a = mMaxAngle.value;
    if (a < 0.0f) a = 0.0f;
    actor::SetAngle(a);
}

void door::SetState(uint8_t state) {
    // Setting the same state again does nothing, so the effects below, such as firing CloseTarget,
    // happen once per change.
    if (mState.value == state) return;
    mState.value = state;
    mState.NoticeChange();
    // The server's door states go to the debug notes: a recorded run shows how its doors moved.
    if (IsServerSide()) DebugPrint("Door '%.63s' state %d", GetName(), state);
    if (state == kDoorShut) {
        SetPortals(0);
        SetMass(100.0f);
        Log("Closed");
        SetAngle(0.0f);
        FireTargets(mCloseTarget, "CloseTarget");
    } else if (state >= kDoorOpen && state <= kDoorClosingFast) {
        SetPortals(1);
        SetMass(99.0f);
        if (state == kDoorOpen) {
            Log("Open");
            SetAngle(mMaxAngle.value);
            if (IsServerSide()) NotifyAIDoorClosedAt(mPos.value);
        }
    }
}

// Sends the command to every door named in mPairedDoor. mChaining marks a door that is busy
// passing one on: A sends "open" to B, B would send it back, finds A marked and skips it. A door
// that shares the paired name also skips itself this way.
void door::ChainCommand(const char* command) {
    mChaining.value = 1;
    const char* paired = TextOf(mPairedDoor);
    if (paired[0]) {
        EntityHandle cursor;
        while (GameEntity* other = cursor.NextActorNamed(paired)) {
            if (!other->IsKindOf("Door")) continue;
            door* leaf = AsDoor(other);
            if (leaf && leaf->mChaining.value) continue;
            const char* words[1] = {command};
            other->HandleCommand(words, 1, nullptr);
        }
    }
    mChaining.value = 0;
}

// Has no state test of its own, so for two doors that name each other the mChaining mark is what
// stops "unlock" going back and forth without end.
void door::Unlock() {
    mLocked.value = 0;
    mLocked.NoticeChange();
    ChainCommand("unlock");
}

// Writes the paired doors' fields directly instead of chaining a command, so nothing comes back to
// this door.
void door::MarkKnownLocked() {
    mKnownLocked.value = 1;
    mKnownLocked.NoticeChange();
    const char* paired = TextOf(mPairedDoor);
    if (!paired[0]) return;
    EntityHandle cursor;
    while (GameEntity* other = cursor.NextActorNamed(paired))
        if (door* leaf = AsDoor(other)) {
            leaf->mKnownLocked.value = 1;
            leaf->mKnownLocked.NoticeChange();
        }
}

void door::Try() {
    SignalTry();
    MarkKnownLocked();
}

// Gives the trigger and the sound of a locked door without marking the door as known to be locked;
// Try does both.
void door::SignalTry() {
    FireTargets(mTryTarget, "TryTarget");
    const char* sound = TextOf(mCantOpenSound);
    if (sound[0]) PlayServerSound(SoundIndex(sound), &mPos.value);
}

// The sign of the speed sets the direction: positive towards mMaxAngle, negative towards 0. This
// door's speed and state are in place before its pair is told.
void door::StartSwing(float speed, uint8_t state, const char* chained) {
    mAngleVel.value = speed;
    SetState(state);
    ChainCommand(chained);
}

void door::Open(int dynamic) {
    const uint8_t s = mState.value;
    // The lock counts only while the door is shut; one caught closing can be opened again even if
    // locked.
    if (s == kDoorShut && mLocked.value) {
        Try();
        return;
    }
    // A normal open takes a door that is shut or closing normally. A dynamic one runs at twice the
    // speed and can also take over a normal opening or a fast closing.
    const bool normal = !dynamic && (s == kDoorShut || s == kDoorClosing);
    const bool fast = dynamic && (s == kDoorShut || s == kDoorOpening || s == kDoorClosing || s == kDoorClosingFast);
    if (normal)
        StartSwing(mCloseSpeed.value, kDoorOpening, "open");
    else if (fast)
        StartSwing(2.0f * mCloseSpeed.value, kDoorOpeningFast, "open_dynamic");
    else
        return;
    // Reached only when a swing was started; a locked door or a state that does not fit has
    // returned above.
    FireTargets(mOpenTarget, "OpenTarget");
}

// Does not look at the lock. No target fires here, because CloseTarget waits until SetState
// reaches kDoorShut. A door in kDoorOpeningFast fits neither case and keeps opening.
void door::Close(int dynamic) {
    const uint8_t s = mState.value;
    if (!dynamic && (s == kDoorOpen || s == kDoorOpening))
        StartSwing(-mCloseSpeed.value, kDoorClosing, "close");
    else if (dynamic && (s == kDoorOpen || s == kDoorOpening || s == kDoorClosing))
        StartSwing(-2.0f * mCloseSpeed.value, kDoorClosingFast, "close_dynamic");
}

// Reverses a resting door or a normal swing. A fast swing runs to its end, as Close(0) ignores
// kDoorOpeningFast and Open(0) ignores kDoorClosingFast.
void door::Triggered() {
    const uint8_t s = mState.value;
    if (s == kDoorOpen || s == kDoorOpening || s == kDoorOpeningFast)
        Close(0);
    else if (s == kDoorShut || s == kDoorClosing || s == kDoorClosingFast)
        Open(0);
}

// Unlike Triggered, this can turn a fast closing round, since Open(1) accepts kDoorClosingFast; a
// fast opening still runs on.
void door::ToggleDynamic() {
    const uint8_t s = mState.value;
    if (s == kDoorOpen || s == kDoorOpening || s == kDoorOpeningFast)
        Close(1);
    else if (s == kDoorShut || s == kDoorClosing || s == kDoorClosingFast)
        Open(1);
}

void door::UseToolkit() {
    PlayServerSound(SoundIndex("PickLockDone"), nullptr);
    // Must come before Open, which would only run Try on a shut, locked door. It also unlocks the
    // pair, so the "open" passed on to it is not refused.
    Unlock();
    Open(0);
}

// Names match in any case, so the lower-case words from ChainCommand fit too. Returns 1 for a
// command known here, even if the door's state made it do nothing; other words go to actor.
int door::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count < 1 || !words[0]) return actor::HandleCommand(words, count, reply);
    const char* w = words[0];
    if (StrEqualNoCase(w, "Unlock")) {
        Unlock();
    } else if (StrEqualNoCase(w, "UseToolkit")) {
        UseToolkit();
    } else if (StrEqualNoCase(w, "open")) {
        Open(0);
    } else if (StrEqualNoCase(w, "open_dynamic")) {
        Open(1);
    } else if (StrEqualNoCase(w, "close")) {
        Close(0);
    } else if (StrEqualNoCase(w, "close_dynamic")) {
        Close(1);
    } else if (StrEqualNoCase(w, "PlaceSemtex")) {
        // The command word and three coordinates make four. atof reads text that is not a number
        // as 0.
        if (count != 4) {
            Log("PlaceSemtex: position not specified");
        } else {
            const GVector at{static_cast<float>(std::atof(words[1])), static_cast<float>(std::atof(words[2])),
                             static_cast<float>(std::atof(words[3]))};
            PlaceSemtex(at);
        }
    } else if (StrEqualNoCase(w, "BlowSemtex")) {
        BlowSemtex();
    } else if (StrEqualNoCase(w, "BlowSemtex2")) {
        Breach();
    } else {
        return actor::HandleCommand(words, count, reply);
    }
    return 1;
}

// Returns 1 for a point on the side the door swings towards and 0 for the other side or exactly in
// line with the door. If outPoint is given, it gets a spot on side 1, about 0.87 door lengths out
// from mPos; null skips that.
int door::GetSwingSide(const GVector& point, GVector* outPoint) const {
    if (outPoint) {
        GVector side;
        GVector::Cross(side, mRotationAxis.value, mDir.value);
        side.Scale(mLength.value * 0.866025f, side);
        mPos.value.Add(side, *outPoint);
    }
    GVector d, c;
    point.Subtract(mOrigin.value, d);
    GVector::Cross(c, mDir.value, d);
    return c.Dot(mRotationAxis.value) > 0.0f ? 1 : 0;
}

// Undoes the axis flip of doors that swing back, so the number stays with the same side in the
// world. A point that gives 1 with the axis up has swing side 0 once the axis is flipped, and that
// again gives 1. A nearly level axis gives 0.
int door::GetSideOf(const GVector& point) const {
    const int side = GetSwingSide(point, nullptr);
    if (mRotationAxis.value.y > 0.1f) return side ? 1 : 2;
    if (mRotationAxis.value.y < -0.1f) return side ? 2 : 1;
    return 0;
}
