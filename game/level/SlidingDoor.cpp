// The sliding door's spawn, its slide on the server and its glide on clients.
#include "game/level/SlidingDoor.h"

#include <cmath>

#include "engine/DebugPrint.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"

namespace {

PluginRegistration<GameEntity, slidingdoor> gSlidingDoorPlugin(kPluginEntity, "slidingdoor", kSlidingDoorClassId);

// Share of the remaining gap closed per second: a frame of 0.05 s covers 0.3 of what is left, so
// the glide slows as it nears the goal.
constexpr float kGlideRate = 6.0f;

// The range test relies on the four moving states being numbered without a gap from kDoorOpening
// to kDoorClosingFast.
bool Moving(uint8_t state) {
    return state >= kDoorOpening && state <= kDoorClosingFast;
}

bool Opening(uint8_t state) {
    return state == kDoorOpening || state == kDoorOpeningFast;
}

GVector Lerp(const GVector& a, const GVector& b, float f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

} // namespace

slidingdoor::slidingdoor() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&slidingdoor::mClosedPos>(*this, "mClosedPos", kModeListed, 0);
        f.Add<&slidingdoor::mOpenPos>(*this, "mOpenPos", kModeListed, 0);
        f.Add<&slidingdoor::mTotalMoveTime>(*this, "mTotalMoveTime", kModeListed, 0);
        f.Add<&slidingdoor::mCurMoveTime>(*this, "mCurMoveTime", kModeListed, 0);
        f.Add<&slidingdoor::mMoveTimeDivisor>(*this, "mMoveTimeDivisor", kModeListed, 0);
        // The position is never sent as such: clients glide toward mUpdatePos.
        f.Add<&actor::mPos>(*this, "mPos", kModeListed, 0);
        f.Add<&slidingdoor::mUpdatePos>(*this, "mUpdatePos", kModeServerToClient, 1);
    });
    mMoveTimeDivisor.value = 1.0f;
}

void slidingdoor::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    if (!solidHandle) Log("Error: Door must have a solid.");
    // Cleared before the base spawn, so that a SetState during it cannot move the door to ends not
    // yet computed.
    pathReady_ = false;
    door::ParseSpawnKeys(solidHandle, sceneArgument, params);
    // The door's spawn placed nothing: mPos is still the solid's origin.
    mClosedPos.value = mPos.value;

    int found = 0;
    const float lip = params.GetFloat("Lip", &found);
    const float lipLength = found ? lip : 2.0f;
    const float speed = params.GetFloat("CloseSpeed", &found);
    mCloseSpeed.value = found ? speed : 60.0f;
    // An endless or NaN speed becomes 0, which Stuck() treats as a door that stays put.
    if (!std::isfinite(mCloseSpeed.value)) mCloseSpeed.value = 0.0f;

    // The open place lies against v, shortened by the lip. With v = (50, 0, 0) and the default lip
    // of 2 it is the shut place plus (-48, 0, 0), which takes 0.8 s at the default speed of 60.
    GVector origin2{0, 0, 0};
    params.GetVector(origin2, "Origin2");
    GVector v;
    origin2.Subtract(mOrigin.value, v);
    mDir.value = v;
    mLength.value = v.Length();
    mDir.value.Normalize();
    GVector lipStep;
    mDir.value.Scale(lipLength, lipStep);
    mOpenPos.value = {mClosedPos.value.x - v.x + lipStep.x, mClosedPos.value.y - v.y + lipStep.y,
                      mClosedPos.value.z - v.z + lipStep.z};

    GVector path;
    mOpenPos.value.Subtract(mClosedPos.value, path);
    // The Stuck() test also keeps a speed of 0 out of the division.
    mTotalMoveTime.value = Stuck() ? 0.0f : path.Length() / mCloseSpeed.value;
    mCurMoveTime.value = 0.0f;
    mMoveTimeDivisor.value = 1.0f;
    pathReady_ = true;

    if (mFlags.value & kDoorStartsOpen)
        MoveBy(mOpenPos.value);
    else
        MoveBy(mClosedPos.value);
    // Toggled, not set: the bit ends up the opposite of what the base spawn left in mFlags.
    mFlags.value ^= kDoorNoCharge;
    mMaxAngle.value = 0.0f;
    mUpdatePos.value = mPos.value;
}

// A divisor of 2 turns a slide of 0.8 s into 0.4 s; zero or a negative one counts as 1.
float slidingdoor::SlideTime() const {
    const float divisor = mMoveTimeDivisor.value > 0.0f ? mMoveTimeDivisor.value : 1.0f;
    return mTotalMoveTime.value / divisor;
}

// With no slide time, a path of no length counts as finished, while a door without speed stays at
// its start.
float slidingdoor::SlideFraction() const {
    if (!Moving(mState.value)) return 0.0f;
    const float t = SlideTime();
    if (!(t > 0.0f)) return Stuck() ? 0.0f : 1.0f;
    const float f = mCurMoveTime.value / t;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// Calls actor::Update directly, so door's own Update does not run for a sliding door.
void slidingdoor::Update(float dt) {
    actor::Update(dt);
    const uint8_t s = mState.value;
    if (Moving(s) && !Stuck()) {
        const bool opening = Opening(s);
        const GVector& from = opening ? mClosedPos.value : mOpenPos.value;
        const GVector& to = opening ? mOpenPos.value : mClosedPos.value;
        mCurMoveTime.value += dt;
        if (mCurMoveTime.value >= SlideTime()) {
            MoveBy(to);
            // The clock is cleared before SetState, so a slide begun in response to the new state
            // would keep its own starting time.
            mCurMoveTime.value = 0.0f;
            SetState(opening ? kDoorOpen : kDoorShut);
        } else {
            MoveBy(Lerp(from, to, SlideFraction()));
        }
    }
    // Compares against the last sent position, so a move made outside the slide is sent too and a
    // resting door sends nothing.
    if (mUpdatePos.value.x != mPos.value.x || mUpdatePos.value.y != mPos.value.y ||
        mUpdatePos.value.z != mPos.value.z) {
        mUpdatePos.value = mPos.value;
        mUpdatePos.NoticeChange();
    }
}

void slidingdoor::UpdateRenderObject(float dt) {
    GVector rest;
    mUpdatePos.value.Subtract(mPos.value, rest);
    if (std::fabs(rest.x) >= 0.001f || std::fabs(rest.y) >= 0.001f || std::fabs(rest.z) >= 0.001f) {
        float f = kGlideRate * dt;
        // Without the cap, a frame longer than a sixth of a second would carry the door past its
        // goal.
        if (f > 1.0f) f = 1.0f;
        mPos.value = Lerp(mPos.value, mUpdatePos.value, f);
    }
    door::UpdateRenderObject(dt);
}

void slidingdoor::StartSlide(uint8_t state, float divisor) {
    const uint8_t s = mState.value;
    // The share of the path already behind the door, toward the new end.
    float done = 0.0f;
    if (Moving(s)) {
        const float f = SlideFraction();
        done = Opening(s) == Opening(state) ? f : 1.0f - f;
    }
    SetState(state);
    // Set after SetState, which puts in its own 1 or 2 and would otherwise overwrite the 4 of
    // Breach. The clock is then scaled to the new slide time.
    mMoveTimeDivisor.value = divisor;
    mCurMoveTime.value = done * SlideTime();
}

// The lock counts only while the door is shut. A plain request leaves a fast closing door alone; a
// dynamic one turns it round and also speeds up a slow opening.
void slidingdoor::Open(int dynamic) {
    const uint8_t s = mState.value;
    if (s == kDoorShut && mLocked.value) {
        // Unlike a hinged door, a sliding one does not become known to be locked.
        SignalTry();
        return;
    }
    if (dynamic) {
        if (s == kDoorShut || s == kDoorOpening || s == kDoorClosing || s == kDoorClosingFast)
            StartSlide(kDoorOpeningFast, 2.0f);
    } else if (s == kDoorShut || s == kDoorClosing) {
        StartSlide(kDoorOpening, 1.0f);
    }
}

// A dynamic request speeds up a slow closing. A door in kDoorOpeningFast ignores both kinds and
// runs on to its open end.
void slidingdoor::Close(int dynamic) {
    const uint8_t s = mState.value;
    if (s == kDoorOpen || s == kDoorOpening)
        StartSlide(dynamic ? kDoorClosingFast : kDoorClosing, dynamic ? 2.0f : 1.0f);
    else if (s == kDoorClosing && dynamic)
        StartSlide(kDoorClosingFast, 2.0f);
}

// Goes straight to StartSlide, past the lock test in Open. The divisor of 4 makes a slide of 0.8 s
// last 0.2 s.
void slidingdoor::Breach() {
    Unlock();
    StartSlide(kDoorOpeningFast, 4.0f);
}

void slidingdoor::SetState(uint8_t state) {
    // Repeating a state does nothing, so the target lists fire once per arrival and not again for
    // the same state.
    if (mState.value == state) return;
    mState.value = state;
    mState.NoticeChange();
    if (IsServerSide()) DebugPrint("Door '%.63s' state %d", GetName(), state);
    if (state == kDoorShut) {
        SetPortals(0);
        SetMass(100.0f);
        Log("Closed");
        if (pathReady_) MoveBy(mClosedPos.value);
        FireTargets(mCloseTarget, "CloseTarget");
    } else if (state >= kDoorOpen && state <= kDoorClosingFast) {
        // Every state but shut gets this, so the portals are switched as soon as a slide begins
        // and switched back only on reaching the shut end.
        SetPortals(1);
        SetMass(99.0f);
        if (state == kDoorOpen) {
            Log("Open");
            if (pathReady_) MoveBy(mOpenPos.value);
            FireTargets(mOpenTarget, "OpenTarget");
        }
    }
    // Gives the state its usual speed even when it was not set through StartSlide.
    if (state == kDoorOpening || state == kDoorClosing) mMoveTimeDivisor.value = 1.0f;
    if (state == kDoorOpeningFast || state == kDoorClosingFast) mMoveTimeDivisor.value = 2.0f;
}

int slidingdoor::GetSwingSide(const GVector&, GVector* outPoint) const {
    if (outPoint) *outPoint = mPos.value;
    return 0;
}

// Dividing by the length makes the answer independent of distance: a cross product of (0, -5, 0)
// gives -1 and so side 2. Points on the slide line, or straight above or below a level one, give
// 0.
int slidingdoor::GetSideOf(const GVector& point) const {
    GVector d, c;
    point.Subtract(mOrigin.value, d);
    GVector::Cross(c, mDir.value, d);
    const float length = c.Length();
    const float y = length > 0.0f ? c.y / length : c.y;
    if (y > 0.1f) return 1;
    if (y < -0.1f) return 2;
    return 0;
}
