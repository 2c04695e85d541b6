/*
 * Drives a fixed camera that sweeps between look points, follows characters it notices and
 * searches for a while after losing one. CheckView, run on a timer, makes the decisions and moves
 * mState between sweeping, tracking, lost and hunting, with mSeekTime as the deadline it compares
 * against. Between checks Update turns the view a little on each call. The two meet in
 * mWanderPoint, which NextLookPoint, tracking and Hunt set, ClampLookPoint pulls inside the sweep
 * and TurnToward steers to. The drawing methods place the corona, the head solid and the light
 * spot from the resulting mYaw and mPitch.
 */
#include "game/level/SecurityCam.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameError.h"
#include "game/entity/Trace.h"
#include "game/level/DeviceMath.h"
#include "game/level/Throwable.h"
#include "game/level/Timer.h"

namespace {

PluginRegistration<GameEntity, securitycam> gSecurityCamPlugin(kPluginEntity, "securitycam", 1022);

constexpr float kDefaultTurnRate = 45.0f; // radians a second: the number is taken as it stands
constexpr float kReachMargin = 0.5263f;   // about 30 degrees past the sweep
constexpr float kViewCosine = 0.86603f;   // within 30 degrees of the view
constexpr float kAimCosine = 0.99939f;    // within 2 degrees
constexpr float kCheckInterval = 0.5f;
constexpr float kTrackLook = 5.0f;
// Characters at or below this health are not followed further, nor picked up again by a lost or
// hunting camera.
constexpr int16_t kDownedHealth = 15;
constexpr uint32_t kViewTraceFlags = 0x10080;
constexpr uint32_t kVisibleFlags = 0x210080;
constexpr uint32_t kSpotTraceFlags = 0x1310094;
// Held in mHuntPauseTime while the camera is still on its way to a hunting point, so that arrival
// can be told from a pause under way.
constexpr float kNoPause = 1e8f;
const char* const kCoronas[3] = {"corona_small", "corona_med", "corona_large"};

float Now() {
    return TheEntityApp().GameTime();
}

// Pitch is applied before yaw. Code that turns the lamp offset has to keep this order, and undo it
// in reverse.
GVector Direction(float yaw, float pitch) {
    GVector d{0, 0, 1};
    RotateVectorX(d, pitch);
    RotateVectorY(d, yaw);
    return d;
}

// Heading and pitch of the direction from the eye to the point.
void AnglesTo(const GVector& from, const GVector& point, float& yaw, float& pitch) {
    GVector d;
    point.Subtract(from, d);
    d.Normalize();
    DirectionToAngles(d, yaw, pitch);
}

bool IsChar(const GameEntity* e) {
    return e && e->IsKindOf("char");
}

} // namespace

securitycam::securitycam() {
    // The spot's light takes the index between the actor's variables and the table's.
    mLight.Register(kModeListed, 0);
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&securitycam::mYaw>(*this, "mYaw", kModeServerToClient, 0);
        f.Add<&securitycam::mPitch>(*this, "mPitch", kModeServerToClient, 0);
        f.Add<&securitycam::mYawRange>(*this, "mYawRange", kModeListed, 0);
        f.Add<&securitycam::mPitchRange>(*this, "mPitchRange", kModeListed, 0);
        f.Add<&securitycam::mYawSpeed>(*this, "mYawSpeed", kModeListed, 0);
        f.Add<&securitycam::mPitchSpeed>(*this, "mPitchSpeed", kModeListed, 0);
        f.Add<&securitycam::mBaseYaw>(*this, "mBaseYaw", kModeServerToClient, 1);
        f.Add<&securitycam::mBasePitch>(*this, "mBasePitch", kModeServerToClient, 1);
        f.Add<&securitycam::mLightColor>(*this, "mLightColor", kModeServerToClient, 1);
        f.Add<&securitycam::mFlags>(*this, "mFlags", kModeServerToClient, 1);
        f.Add<&securitycam::mLightOffset>(*this, "mLightOffset", kModeServerToClient, 1);
        f.Add<&securitycam::mCorona>(*this, "mCorona", kModeListed, 0);
        f.Add<&securitycam::mCoronaIndex>(*this, "mCoronaIndex", kModeServerToClient, 1);
        f.Add<&securitycam::mTarget>(*this, "mTarget", kModeListed, 0);
        f.Add<&securitycam::mCurTarget>(*this, "mCurTarget", kModeListed, 0);
        f.Add<&securitycam::mTrackEnt>(*this, "mTrackEnt", kModeListed, 0);
        f.Add<&securitycam::mState>(*this, "mState", kModeServerToClient, 0);
        f.Add<&securitycam::mCheckTime>(*this, "mCheckTime", kModeListed, 0);
        f.Add<&securitycam::mSeekTime>(*this, "mSeekTime", kModeListed, 0);
        f.Add<&securitycam::mHuntPauseTime>(*this, "mHuntPauseTime", kModeListed, 0);
        f.Add<&securitycam::mWanderPoint>(*this, "mWanderPoint", kModeListed, 0);
        f.Add<&securitycam::mSound>(*this, "mSound", kModeServerToClient, 0);
        f.Add<&securitycam::mMoved>(*this, "mMoved", kModeListed, 0);
        f.Add<&securitycam::mScanTime>(*this, "mScanTime", kModeListed, 0);
        f.Add<&securitycam::mLightCone>(*this, "mLightCone", kModeServerToClient, 1);
    });
    mState.value = kCamSweeping;
    mLightColor.value = {1, 1, 1};
    mLightCone.value = 1.0f;
}

void securitycam::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    // Without a head solid the actor keeps no pivot: the camera looks from its place.
    if (mRender.value != kLookSolid) mOrigin.value = mPos.value;
    mYawRange.value = params.GetAngle("YawRange");
    mPitchRange.value = params.GetAngle("PitchRange");
    int found = 0;
    const float yawSpeed = params.GetAngle("YawSpeed", &found);
    mYawSpeed.value = found ? yawSpeed : kDefaultTurnRate;
    const float pitchSpeed = params.GetAngle("PitchSpeed", &found);
    mPitchSpeed.value = found ? pitchSpeed : kDefaultTurnRate;
    const float scan = params.GetFloat("ScanTime", &found);
    mScanTime.value = found ? scan : 10.0f;
    if (TheMissionQueries().IsMultiplayer()) {
        // A multiplayer camera dwells ten times longer: the default 10 becomes 100. A map value of
        // 0 would stay 0, so it is replaced by 10.
        mScanTime.value *= 10.0f;
        if (mScanTime.value == 0.0f) mScanTime.value = 10.0f;
    }
    GVector colour;
    params.GetVector(colour, "LightColor", &found);
    mLightColor.value = found ? colour : GVector{1, 1, 1};
    const float cone = params.GetFloat("LightCone", &found);
    mLightCone.value = found ? cone : 1.0f;
    mFlags.value = static_cast<uint16_t>(params.GetInt("spawnflags"));
    mTarget.value.Assign(params.GetString("target"));
    mCurTarget.value.Assign("");

    // The camera stays where the map put it: it has no move axes and no world collision, but
    // actors still collide with it.
    mCollideWorld.value = 0;
    mCollideActors.value = 1;
    mMoveAxes.value = {0, 0, 0};
    mBoundRadius.value = mBoundBoxHeight.value = mBoundHeightA.value = mBoundHeightB.value = 0.0f;
    mMass.value = 0.0f;

    const float now = Now();
    // The random start spreads the view checks of several cameras over different frames.
    mCheckTime.value = now + RandomFloat(0.0f, 0.5f);
    mSeekTime.value = mHuntPauseTime.value = mMoved.value = 0.0f;
    // The eye as look point means nowhere to turn yet. mSeekTime is 0, so the first sweeping check
    // that notices nobody picks a real point.
    mWanderPoint.value = mOrigin.value;
    mTrackEnt.Clear();
    mState.value = (mFlags.value & kCamStartsOff) ? kCamOff : kCamSweeping;

    // Origin2 is a point the camera faces at rest. The direction to it becomes the middle of the
    // sweep, and the view starts there.
    GVector aim, d;
    params.GetVector(aim, "Origin2", &found);
    if (found) {
        aim.Subtract(mOrigin.value, d);
    } else {
        EntityDebugPrint("Origin2 not found -- camera will not work properly");
        d = {1, 0, 0};
    }
    d.Normalize();
    float yaw = 0.0f, pitch = 0.0f;
    DirectionToAngles(d, yaw, pitch);
    // The rest heading is kept at half a turn or less: 270 degrees becomes -90.
    if (yaw > kHalfTurn) yaw -= kFullTurn;
    mBaseYaw.value = mYaw.value = yaw;
    mBasePitch.value = mPitch.value = pitch;

    GVector lamp;
    params.GetVector(lamp, "Origin3");
    // The lamp is stored relative to the eye and with the rest rotation taken out, yaw first and
    // then pitch. UpdateRenderObject adds the current pitch and yaw again, so at rest the lamp
    // lies exactly at Origin3.
    lamp.Subtract(mOrigin.value, lamp);
    RotateVectorY(lamp, -mBaseYaw.value);
    RotateVectorX(lamp, -mBasePitch.value);
    mLightOffset.value = lamp;

    mCoronaIndex.value = 0;
    const int32_t corona = params.GetInt("corona");
    int32_t index = -1;
    // The index is stored plus one so that 0 can mean no corona: sprite 0 is kept as 1. Users of
    // mCoronaIndex must subtract the one again.
    if (corona >= 1 && corona <= 3 && GetSpriteData(kCoronas[corona - 1], &index) && index >= 0)
        mCoronaIndex.value = static_cast<uint16_t>(index + 1);
}

void securitycam::SetState(uint8_t state) {
    if (mState.value == state) return;
    mState.value = state;
    mState.NoticeChange();
}

void securitycam::Update(float dt) {
    actor::Update(dt);
    const float now = Now();
    // Sight tests and state changes run only every half second; the turning below runs on each
    // call.
    if (mCheckTime.value < now) {
        mCheckTime.value = now + kCheckInterval;
        CheckView();
    }
    switch (mState.value) {
    case kCamTracking:
        if (GameEntity* k = TrackedChar()) {
            const actor* body = AsActor(k);
            const GVector at = k->GetPos();
            TurnToward(at, dt);
            // The look point is kept ahead of the character by its mPosVel. When sight is lost the
            // camera goes on turning to where the character was heading, and a hunt starts from
            // there.
            mWanderPoint.value = at;
            if (body) mWanderPoint.value.AddInPlace(body->mPosVel.value);
            ClampLookPoint(mWanderPoint.value);
        }
        break;
    case kCamLost:
        TurnToward(mWanderPoint.value, dt);
        break;
    case kCamHunting:
        Hunt(dt);
        break;
    case kCamSweeping:
        // Half the time step means half the turn rate, so a sweep looks calmer than tracking.
        TurnToward(mWanderPoint.value, dt * 0.5f);
        break;
    default:
        break;
    }
    if (mFlags.value & kCamSilent) return;
    // The servo sound lasts until half a second after the last real turn, which bridges short
    // stops. Play and Stop are issued only on a change, so the sound is not restarted on each
    // call.
    if (mMoved.value + 0.5f > now) {
        const uint16_t servo = NetVarSound::LookupIndex("SecCamServo");
        if (mSound.command != kSoundPlay || mSound.index != servo) mSound.Play(servo);
    } else if (mSound.command != kSoundStop) {
        mSound.Stop();
    }
}

int securitycam::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count >= 1) {
        const char* w = words[0];
        if (StrEqualNoCase(w, "On")) {
            // Only a camera that is off reacts, so On cannot revive a dead one or disturb one that
            // is tracking. The command still counts as handled.
            if (mState.value == kCamOff) SetState(kCamSweeping);
            return 1;
        }
        if (StrEqualNoCase(w, "Off")) {
            if (mState.value != kCamOff && mState.value != kCamDead) SetState(kCamOff);
            return 1;
        }
        if (StrEqualNoCase(w, "Die")) {
            // Die works from any state, and neither On, Off nor Triggered leads out of it.
            SetState(kCamDead);
            return 1;
        }
    }
    return GameEntity::HandleCommand(words, count, reply);
}

void securitycam::Triggered() {
    if (mState.value == kCamDead) return;
    SetState(mState.value == kCamOff ? kCamSweeping : kCamOff);
}

GameEntity* securitycam::TrackedChar() const {
    // The handle may outlive its entity, so callers must expect null here and look the character
    // up anew each time.
    GameEntity* e = mTrackEnt.GetServerEntity();
    return IsChar(e) ? e : nullptr;
}

int securitycam::TestPoint(const GVector& point, bool trace) {
    float yaw = 0.0f, pitch = 0.0f;
    AnglesTo(mOrigin.value, point, yaw, pitch);
    // The heading difference is wrapped so that directions on both sides of the half turn compare
    // as close.
    const float dy = WrapHalfTurn(yaw - mBaseYaw.value);
    const float dp = pitch - mBasePitch.value;
    // Points well outside the sweep give 0 without a trace. With a YawRange of 45 degrees, 0.7854
    // radians, the limit is 1.3117 radians, about 75 degrees from rest.
    if (std::fabs(dy) > mYawRange.value + kReachMargin || std::fabs(dp) > mPitchRange.value + kReachMargin) return 0;
    int bits = 0;
    if (trace) {
        TraceResult hit;
        Trace(hit, mOrigin.value, point, this, kViewTraceFlags, 0);
        // A blocked point gives a result other than 0, so callers that ask for the trace must test
        // kCamBlocked as well.
        if (hit.IsHit()) bits |= kCamBlocked;
    }
    GVector d;
    point.Subtract(mOrigin.value, d);
    d.Normalize();
    // The dot product of two unit vectors is the cosine of the angle between them, so a larger
    // value means closer to the middle of the view. A point on target is therefore in view too.
    const float c = Direction(mYaw.value, mPitch.value).Dot(d);
    if (c > kViewCosine) bits |= kCamInView;
    if (c > kAimCosine) bits |= kCamOnTarget;
    return bits;
}

GameEntity* securitycam::FirstNoticed(bool ableOnly, const GameEntity* nearerThan) {
    // Squared distances are compared on both sides, which saves the roots. The test is strict, so
    // the character given as nearerThan is never returned itself.
    const float limit = nearerThan ? DistanceSquared(nearerThan->GetPos(), mOrigin.value) : 0.0f;
    ActorVisibleIterator seen(mOrigin.value, this, kVisibleFlags);
    while (GameEntity* e = seen.Next()) {
        if (!IsChar(e)) continue;
        if (ableOnly && e->GetHealth() <= kDownedHealth) continue;
        if (nearerThan && DistanceSquared(e->GetPos(), mOrigin.value) >= limit) continue;
        // The iterator already deals with visibility, so no trace is asked for and any result but
        // 0 means the character lies within the view. The first match is returned, which need not
        // be the nearest.
        if (TestPoint(e->GetPos(), false) != 0) return e;
    }
    return nullptr;
}

void securitycam::StartTracking(GameEntity& character) {
    mTrackEnt.SetFromEntity(&character);
    SetState(kCamTracking);
    mSeekTime.value = Now() + kTrackLook;
}

void securitycam::DropTrack() {
    mTrackEnt.Clear();
    SetState(kCamSweeping);
    // A deadline of 0 makes the next sweeping check choose a new look point at once.
    mSeekTime.value = 0.0f;
}

void securitycam::CheckView() {
    const float now = Now();
    switch (mState.value) {
    case kCamSweeping:
        if (!(mFlags.value & kCamBlind)) {
            if (GameEntity* k = FirstNoticed(false)) {
                StartTracking(*k);
                return;
            }
        }
        // This applies only to scan times below 5, as NextLookPoint grants at least 5 for the
        // turn. With a scan time of 2, the first 3 seconds are travel time: once on target, the
        // rest is cut to a dwell of 1 to 2. Without this a quick scan would linger for the full 5.
        if (now + mScanTime.value < mSeekTime.value) {
            if (TestPoint(mWanderPoint.value, false) & kCamOnTarget)
                mSeekTime.value = now + RandomFloat(mScanTime.value * 0.5f, mScanTime.value);
            return;
        }
        if (mSeekTime.value < now) NextLookPoint();
        return;
    case kCamTracking: {
        GameEntity* k = TrackedChar();
        if (!k || k->GetHealth() <= kDownedHealth) {
            DropTrack();
            return;
        }
        const int r = TestPoint(k->GetPos(), true);
        // A result of 0 means out of reach or out of view, which loses the character just as an
        // obstacle does.
        if (r != 0 && !(r & kCamBlocked)) {
            // While its character stays in sight, the camera may switch to another one that is
            // nearer to it.
            if (GameEntity* nearer = FirstNoticed(false, k)) mTrackEnt.SetFromEntity(nearer);
            return;
        }
        SetState(kCamLost);
        mSeekTime.value = now + RandomFloat(2.5f, 5.0f);
        return;
    }
    case kCamLost: {
        // A character that can be seen again takes precedence over the deadlines, here and while
        // hunting.
        if (GameEntity* k = FirstNoticed(true)) {
            StartTracking(*k);
            return;
        }
        GameEntity* k = TrackedChar();
        if (!k) {
            DropTrack();
            return;
        }
        const int r = TestPoint(k->GetPos(), true);
        // The camera stays in this state only while time is left and the character is in view with
        // nothing between. In other cases the hunt begins at this check, even before the deadline.
        if (mSeekTime.value > now && r != 0 && !(r & kCamBlocked)) return;
        SetState(kCamHunting);
        mSeekTime.value = now + RandomFloat(10.0f, 20.0f);
        return;
    }
    case kCamHunting:
        if (GameEntity* k = FirstNoticed(true)) {
            StartTracking(*k);
            return;
        }
        // The hunt ends when its time is up or the character no longer exists, and sweeping
        // resumes.
        if (!TrackedChar() || mSeekTime.value < now) DropTrack();
        return;
    default:
        return;
    }
}

void securitycam::RevertToWander(const char* missing, bool primary) {
    EntityDebugPrint(primary ? "Couldn't find primary target %s." : "Couldn't find secondary target %s.", missing);
    EntityDebugPrint("Reverting to random wander.");
    // An empty target makes NextLookPoint use random directions from now on; the chain is not
    // tried again.
    mTarget.value.Assign("");
    mSeekTime.value = 0.0f;
}

void securitycam::NextLookPoint() {
    // At least 5 seconds are allowed so that the camera can reach a distant point before the next
    // is chosen.
    mSeekTime.value = Now() + std::max(mScanTime.value, 5.0f);
    const char* chain = mTarget.value.Text();
    if (!chain || !chain[0]) {
        float yaw = mBaseYaw.value, pitch = mBasePitch.value;
        if (!(mFlags.value & kCamFixedSweep)) {
            // The offset is a whole multiple of the range, from -1 to 1, so the camera looks to
            // the edges or the middle of its sweep and not between. With a base of 90 degrees and
            // a range of 40, -1 gives 50.
            pitch = WrapAngle(mBasePitch.value + static_cast<float>(RandomInt(-1, 1)) * mPitchRange.value);
            yaw = WrapAngle(mBaseYaw.value + static_cast<float>(RandomInt(-1, 1)) * mYawRange.value);
        }
        // Only the direction matters for turning; the point is put 10 units from the eye.
        Direction(yaw, pitch).Scale(10.0f, mWanderPoint.value);
        mWanderPoint.value.AddInPlace(mOrigin.value);
        ClampLookPoint(mWanderPoint.value);
        return;
    }
    const char* current = mCurTarget.value.Text();
    // Without a current target the chain begins at mTarget. Otherwise it moves to the target named
    // by the current one, and where that names none it starts over: a, b, c, then a again.
    bool primary = !current || !current[0];
    if (!primary) {
        const Target* here = FindTargetPoint(current);
        if (!here) {
            RevertToWander(current, false);
            return;
        }
        const char* next = here->mTarget.value.Text();
        primary = !next || !next[0];
        if (!primary) mCurTarget.value.Assign(next);
    }
    if (primary) mCurTarget.value.Assign(chain);
    const Target* look = FindTargetPoint(mCurTarget.value.Text());
    if (!look) {
        RevertToWander(mCurTarget.value.Text(), primary);
        return;
    }
    mWanderPoint.value = look->mPos.value;
    ClampLookPoint(mWanderPoint.value);
}

void securitycam::TurnToward(const GVector& point, float dt) {
    // The eye itself (the look point a camera starts with) gives no direction to turn to.
    if (DistanceSquared(point, mOrigin.value) == 0.0f) return;
    // Within 2 degrees of the point the camera holds still, which keeps it from making tiny
    // corrections and moving the servo sound's clock.
    if (TestPoint(point, false) & kCamOnTarget) return;
    float yaw = 0.0f, pitch = 0.0f;
    AnglesTo(mOrigin.value, point, yaw, pitch);
    // Wrapping picks the shorter way round.
    const float dy = WrapHalfTurn(yaw - mYaw.value);
    const float dp = pitch - mPitch.value;
    // Turns by at most speed times dt and lands exactly on the goal when that is enough. A
    // difference of 1.0 at speed 0.5 and dt 0.1 gives a step of 0.05; a difference of 0.03 is
    // taken whole.
    auto step = [dt](float diff, float speed) {
        if (speed * dt >= std::fabs(diff)) return diff;
        const float sign = diff < -0.001f ? -1.0f : diff > 0.001f ? 1.0f : 0.0f;
        return sign * speed * dt;
    };
    // Held within the sweep; a negative range from the map holds the rest direction.
    const float yawRange = std::max(mYawRange.value, 0.0f), pitchRange = std::max(mPitchRange.value, 0.0f);
    const float newYaw =
        std::clamp(mYaw.value + step(dy, mYawSpeed.value), mBaseYaw.value - yawRange, mBaseYaw.value + yawRange);
    const float newPitch = std::clamp(mPitch.value + step(dp, mPitchSpeed.value), mBasePitch.value - pitchRange,
                                      mBasePitch.value + pitchRange);
    // Only a visible change counts as movement. A camera held at the edge of its sweep does not
    // turn, so its servo falls silent.
    if (std::fabs(newYaw - mYaw.value) >= 0.001f || std::fabs(newPitch - mPitch.value) >= 0.001f) mMoved.value = Now();
    mYaw.value = WrapAngle(newYaw);
    mPitch.value = WrapAngle(newPitch);
    mYaw.NoticeChange();
    mPitch.NoticeChange();
}

void securitycam::ClampLookPoint(GVector& point) const {
    GVector d;
    point.Subtract(mOrigin.value, d);
    // The distance is kept, so a point pulled back into the sweep changes only its direction from
    // the eye.
    const float length = d.Normalize();
    float yaw = 0.0f, pitch = 0.0f;
    DirectionToAngles(d, yaw, pitch);
    float dy = WrapHalfTurn(yaw - mBaseYaw.value);
    float dp = pitch - mBasePitch.value;
    // Points inside the sweep are left exactly as they are, without rounding from the conversion
    // to angles and back.
    if (std::fabs(dy) <= mYawRange.value && std::fabs(dp) <= mPitchRange.value) return;
    const float yawRange = std::max(mYawRange.value, 0.0f), pitchRange = std::max(mPitchRange.value, 0.0f);
    // An offset of 1.2 radians with a range of 0.8 becomes 0.8, the edge of the sweep on the same
    // side.
    dy = std::clamp(dy, -yawRange, yawRange);
    dp = std::clamp(dp, -pitchRange, pitchRange);
    Direction(mBaseYaw.value + dy, mBasePitch.value + dp).Scale(length, point);
    point.AddInPlace(mOrigin.value);
}

void securitycam::Hunt(float dt) {
    if (TestPoint(mWanderPoint.value, false) & kCamOnTarget) {
        const float now = Now();
        // The marker shows that the camera has only just arrived, so a pause of 1.5 to 2 begins.
        // On the first arrival after spawning the time is still 0, and a new point is chosen
        // without a pause.
        if (std::fabs(mHuntPauseTime.value - kNoPause) < 0.001f) {
            mHuntPauseTime.value = now + RandomFloat(1.5f, 2.0f);
        } else if (mHuntPauseTime.value < now) {
            mHuntPauseTime.value = kNoPause;
            const float x = RandomFloat(-90.0f, 90.0f);
            const float y = RandomFloat(-48.0f, 48.0f);
            const float z = RandomFloat(-120.0f, 120.0f);
            // The shift is added to the present look point, so the search wanders on from where
            // the character was expected, while the clamp keeps it within the sweep.
            mWanderPoint.value.AddInPlace({x, y, z});
            ClampLookPoint(mWanderPoint.value);
        }
    }
    TurnToward(mWanderPoint.value, dt * 0.5f);
}

bool securitycam::CoronaShown() const {
    if (mCoronaIndex.value == 0 || (mFlags.value & kCamNoLight)) return false;
    if (mState.value == kCamOff || mState.value == kCamDead) return false;
    // An index past the table shows nothing.
    SpriteDataTable* table = GetSpriteTable();
    return table && mCoronaIndex.value - 1 < table->Count();
}

void securitycam::ClientStart() {
    actor::ClientStart();
    mSound.SetPosition(mPos.value);
    // A camera without a corona needs no more set up than this, and CoronaShown keeps its sprite
    // from being drawn.
    if (mCoronaIndex.value == 0) return;
    SpriteDataTable* table = GetSpriteTable();
    if (!table || mCoronaIndex.value - 1 >= table->Count()) return;
    mCorona.SetSprite(mCoronaIndex.value - 1);
    mCorona.SetColor(mLightColor.value.x, mLightColor.value.y, mLightColor.value.z);
}

void securitycam::UpdateRenderObject(float dt) {
    actor::UpdateRenderObject(dt);
    if (!(mFlags.value & kCamNoLight)) UpdateLightSpot(mYaw.value, mPitch.value);
    if (!CoronaShown()) return;
    GVector lamp = mLightOffset.value;
    // Pitch before yaw, the reverse of how ParseSpawnKeys took the rest angles out, so the lamp
    // follows the head around the eye.
    RotateVectorX(lamp, mPitch.value);
    RotateVectorY(lamp, mYaw.value);
    lamp.AddInPlace(mOrigin.value);
    mCorona.SetPosition(lamp);
    mCorona.SetFacing(Direction(mYaw.value, mPitch.value), -0.17364816f, 0.17453292f);
}

int32_t securitycam::GetRenderObjects(GRenderable** out, int32_t room) {
    if (!mVisible.value || !out) return 0;
    int32_t n = 0;
    if (TheMissionQueries().GetDetailLevel() != 0 && CoronaShown()) n += mCorona.GetRenderObject(out, room);
    // The corona goes in first, and the actor gets only the room that is left behind it.
    return n + actor::GetRenderObjects(out + n, room - n);
}

void securitycam::PlaceSolid() {
    GVector at;
    // The third angle is 0 in both sets, as the camera turns in yaw and pitch alone.
    mPos.value.Add(mRenderOffset.value, at);
    mSolid.SetPlacementAngles(at, mOrigin.value, mYaw.value, mPitch.value, 0.0f, mBaseYaw.value, mBasePitch.value,
                              0.0f);
}

void securitycam::UpdateLightSpot(float yaw, float pitch) {
    MissionQueries& queries = TheMissionQueries();
    if (queries.GetDetailLevel() != 2 || !queries.IsHardwareRendering()) return;
    if (mState.value == kCamOff || mState.value == kCamDead) {
        // The light must be switched off here and not just left alone, or the last spot would stay
        // lit on the wall.
        mLight.SetEnabled(0);
        return;
    }
    const GVector d = Direction(yaw, pitch);
    GVector near, far;
    // The trace starts 32 units in front of the eye, and the hit distance below is measured from
    // there.
    d.Scale(32.0f, near);
    near.AddInPlace(mOrigin.value);
    d.Scale(5000.0f, far);
    far.AddInPlace(mOrigin.value);
    TraceResult hit;
    TraceSurface(hit, near, far, this, kSpotTraceFlags, 0);
    if (!hit.IsHit()) {
        mLight.SetEnabled(0);
        return;
    }
    // hit.distance is a squared length, so these limits match 30 and 720 units at a cone of 1.
    const float f = std::clamp(mLightCone.value * hit.distance, 900.0f, 518400.0f);
    // The spot grows with the squared distance, from 20 to just under 90. At 360 units and a cone
    // of 1, f is 129600 and the radius about 37.
    const float radius = 20.0f + 70.0f * (f - 900.0f) * 1.9256693e-06f;
    GVector at;
    // The light sits 6 units short of the surface it hits: with a wall 100 units from the trace
    // start it is placed at 94.
    d.Scale(std::sqrt(hit.distance) - 6.0f, at);
    at.AddInPlace(near);
    mLight.Set(at, mLightColor.value, radius, {0, 0, 0});
    mLight.SetEnabled(1);
}
