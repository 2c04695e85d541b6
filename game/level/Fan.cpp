/*
 * Runs a fan through four states: stopped, spinning up, running and spinning down. Spawn keys,
 * commands and triggers pick a state method, which sets the speed, target speed or acceleration it
 * needs and then calls Enter to publish the state with all three. Update turns a finished ramp
 * into Run or Stop. On a client, UpdateRenderObject advances the angle and speed from the last
 * received values, so the motion stays smooth between server changes.
 */
#include "game/level/Fan.h"

#include <cmath>

#include "engine/EngineUtils.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"

namespace {

PluginRegistration<GameEntity, fan> gFanPlugin(kPluginEntity, "fan", 1015);

constexpr float kDegrees = 0.0174532924f;

// Goes by whether the key was found, not by its value, so a written 0 is kept. For the spin times,
// 0 means an immediate change of speed.
float FloatOr(const EntityParams& params, const char* key, float fallback) {
    int found = 0;
    const float v = params.GetFloat(key, &found);
    return found ? v : fallback;
}

} // namespace

fan::fan() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&fan::mState>(*this, "mState", kModeServerToClient, 0);
        f.Add<&fan::mRunAngleVel>(*this, "mRunAngleVel", kModeListed, 0);
        f.Add<&fan::mSpinUpTime>(*this, "mSpinUpTime", kModeListed, 0);
        f.Add<&fan::mSpinDownTime>(*this, "mSpinDownTime", kModeListed, 0);
        // The angle is never sent: each client turns its copy from the speed.
        f.Add<&fan::mAngle>(*this, "mAngle", kModeListed, 0);
        f.Add<&fan::mAngleVel>(*this, "mAngleVel", kModeServerToClient, 0);
        f.Add<&fan::mAngleAccel>(*this, "mAngleAccel", kModeServerToClient, 0);
        f.Add<&fan::mAngleTargetVel>(*this, "mAngleTargetVel", kModeServerToClient, 0);
    });
    mRunAngleVel.value = 6.28f;
    mSpinUpTime.value = 3.0f;
    mSpinDownTime.value = 6.0f;
}

void fan::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    int found = 0;
    const float degrees = params.GetFloat("RunAngleVel", &found);
    // The key is in degrees per second and the field in radians: 360 becomes about 6.28, the same
    // as the default.
    mRunAngleVel.value = found ? degrees * kDegrees : 6.28f;
    mSpinUpTime.value = FloatOr(params, "SpinUp", 3.0f);
    mSpinDownTime.value = FloatOr(params, "SpinDown", 6.0f);
    mBoundRadius.value = 0.0f;
    // The speed and both times must be set before this switch, because the state methods calculate
    // with them. A value outside the three cases starts the fan stopped.
    switch (params.GetInt("State")) {
    case kSpinUp:
        SpinUp();
        break;
    case kRun:
        Run();
        break;
    case kSpinDown:
        SpinDown();
        break;
    default:
        Stop();
        break;
    }
}

void fan::Update(float dt) {
    // Run and Stop set the exact final speed and clear the acceleration, which removes any
    // overshoot from the ramp's last step.
    if (mState.value == kSpinUp && !(mAngleVel.value < mRunAngleVel.value))
        Run();
    else if (mState.value == kSpinDown && mAngleVel.value <= 0.0f)
        Stop();
    actor::Update(dt);
}

// Only the first word is compared, ignoring case, and further words have no effect. Anything
// unmatched goes on to actor.
int fan::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count >= 1) {
        const char* w = words[0];
        if (StrEqualNoCase(w, "Run")) {
            Run();
            return 1;
        }
        if (StrEqualNoCase(w, "Stop")) {
            Stop();
            return 1;
        }
        if (StrEqualNoCase(w, "SpinUp") || StrEqualNoCase(w, "On")) {
            SpinUp();
            return 1;
        }
        if (StrEqualNoCase(w, "SpinDown") || StrEqualNoCase(w, "Off")) {
            SpinDown();
            return 1;
        }
    }
    return actor::HandleCommand(words, count, reply);
}

// Reverses a ramp in progress as well: both spin methods start from the current speed, so there is
// no jump when their times are above 0.
void fan::Triggered() {
    if (mState.value == kSpinUp || mState.value == kRun)
        SpinDown();
    else
        SpinUp();
}

void fan::UpdateRenderObject(float dt) {
    // Uses the speed from before this step plus the acceleration term: speed 2, acceleration 2 and
    // dt 0.1 turn the fan by 0.2 + 0.01 = 0.21. A nearly still fan is not turned.
    if (std::fabs(mAngleVel.value - 0.000001f) >= 0.001f)
        SetAngle(mAngle.value + mAngleVel.value * dt + 0.5f * mAngleAccel.value * dt * dt);
    const float step = mAngleAccel.value * dt;
    float v = mAngleVel.value + step;
    // The sign of the step decides which side of the target counts as overshoot. Slowing from 0.05
    // by a step of -0.1 gives -0.05, which is held at 0, so the fan does not turn backwards while
    // waiting for the server's Stop.
    if ((step > 0.0f && v > mAngleTargetVel.value) || (step < 0.0f && v < mAngleTargetVel.value))
        v = mAngleTargetVel.value;
    // On the client only; the server's next value replaces it.
    mAngleVel.value = v;
    // A solid follows its angle as it is set; skins are placed here.
    if (mRender.value == kLookSkins) PlaceSkins();
}

// Callers assign the three speed fields directly and must do so before this call, which marks them
// changed together with the state.
void fan::Enter(uint8_t state) {
    mState.value = state;
    mState.NoticeChange();
    mAngleVel.NoticeChange();
    mAngleAccel.NoticeChange();
    mAngleTargetVel.NoticeChange();
}

void fan::Stop() {
    mAngleTargetVel.value = 0.0f;
    mAngleVel.value = 0.0f;
    mAngleAccel.value = 0.0f;
    Enter(kStop);
}

void fan::SpinUp() {
    // No spin-up time: straight to running speed.
    if (!(mSpinUpTime.value > 0.0f)) {
        Run();
        return;
    }
    mAngleTargetVel.value = mRunAngleVel.value;
    // Spreads the remaining gap over the full spin-up time: from 3.14 to 6.28 in 3 seconds is
    // about 1.05 per second. Starting at half speed therefore gives a gentler ramp, not a shorter
    // one.
    mAngleAccel.value = (mRunAngleVel.value - mAngleVel.value) / mSpinUpTime.value;
    Enter(kSpinUp);
}

void fan::Run() {
    mAngleTargetVel.value = mRunAngleVel.value;
    mAngleVel.value = mRunAngleVel.value;
    mAngleAccel.value = 0.0f;
    Enter(kRun);
}

void fan::SpinDown() {
    // Also keeps the division below from meeting a zero time.
    if (!(mSpinDownTime.value > 0.0f)) {
        Stop();
        return;
    }
    mAngleTargetVel.value = 0.0f;
    // Brings the current speed to 0 in exactly mSpinDownTime: 6.28 over 6 seconds gives about
    // -1.05. The speed itself is left alone, so the fan slows from where it is.
    mAngleAccel.value = -mAngleVel.value / mSpinDownTime.value;
    Enter(kSpinDown);
}
