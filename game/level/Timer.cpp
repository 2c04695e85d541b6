/*
 * Fires a list of targets after a delay and provides named points that other code can look up. The
 * delay is a message the timer sends to itself: StartDelay arms it, HandleMessage triggers the
 * targets and, while the timer is enabled, arms it again. Commands and incoming triggers start or
 * stop that cycle.
 */
#include "game/level/Timer.h"

#include "engine/EngineUtils.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityParams.h"

namespace {

// Names and numbers repeat those of each sClass. ThrowSkinEffect also uses 1010, but is registered
// under the effect kind.
PluginRegistration<GameEntity, timer> gTimerPlugin(kPluginEntity, "timer", 1010);
PluginRegistration<GameEntity, Target> gTargetPlugin(kPluginEntity, "Target", 1005);

constexpr uint32_t kTimerExpired = 0;

} // namespace

timer::timer() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&timer::mTimer>(*this, "mTimer", kModeListed, 0);
        f.Add<&timer::mEnabled>(*this, "mEnabled", kModeListed, 0);
        f.Add<&timer::mFrequency>(*this, "mFrequency", kModeListed, 0);
        f.Add<&timer::mRandomAddTime>(*this, "mRandomAddTime", kModeListed, 0);
        f.Add<&timer::mTarget>(*this, "mTarget", kModeListed, 0);
    });
}

void timer::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    // Only the exact value 1 starts the timer disabled; 0 or 3 leaves it enabled.
    mEnabled.value = params.GetInt("spawnflags") == 1 ? 0 : 1;
    mFrequency.value = params.GetFloat("Frequency");
    mRandomAddTime.value = params.GetFloat("RandomAddTime");
    mTarget.value.Assign(params.GetString("Target"));
}

void timer::PostSpawn() {
    if (mEnabled.value == 1) StartDelay();
}

void timer::StartDelay() {
    if (mFrequency.value <= 0.0f || mTarget.value.IsEmpty()) return;
    float delay = mFrequency.value;
    // Drawn anew for each round: frequency 5 with 2 extra gives waits between 5 and 7 seconds.
    if (mRandomAddTime.value > 0.0f) delay += RandomFloat(0.0f, mRandomAddTime.value);
    mTimer.Start(delay, this, kTimerExpired, nullptr);
}

int32_t timer::HandleMessage(uint32_t code, const void* data, uint32_t length) {
    if (code != kTimerExpired) return GameEntity::HandleMessage(code, data, length);
    SendTriggerToTargets(mTarget.value.Text());
    // mEnabled is read after the targets were triggered, so a target that disables this timer
    // during that call ends the cycle.
    if (mEnabled.value == 1) StartDelay();
    return 1;
}

int timer::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count < 1) return GameEntity::HandleCommand(words, count, reply);
    const char* w = words[0];
    if (StrEqualNoCase(w, "Start") || StrEqualNoCase(w, "On")) {
        // Leaves mEnabled alone, so a disabled timer started this way fires once and does not
        // repeat.
        StartDelay();
    } else if (StrEqualNoCase(w, "Stop") || StrEqualNoCase(w, "Off")) {
        // Cancels only the running delay; mEnabled keeps its value, unlike with "Disable".
        mTimer.Stop();
    } else if (StrEqualNoCase(w, "Enable")) {
        mEnabled.value = 1;
        StartDelay();
    } else if (StrEqualNoCase(w, "Disable")) {
        mEnabled.value = 0;
        mTimer.Stop();
    } else {
        return GameEntity::HandleCommand(words, count, reply);
    }
    return 1;
}

void timer::Triggered() {
    mEnabled.value = mEnabled.value ? 0 : 1;
    if (mEnabled.value)
        StartDelay();
    else
        mTimer.Stop();
}

Target::Target() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&Target::mPos>(*this, "mPos", kModeListed, 0);
        f.Add<&Target::mTarget>(*this, "mTarget", kModeListed, 0);
    });
}

void Target::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    params.GetVector(mPos.value, "Origin");
    mTarget.value.Assign(params.GetString("Target"));
}

Target* FindTargetPoint(const char* name) {
    if (!name || !name[0]) return nullptr;
    EntityHandle cursor;
    // The fresh handle begins the search at the start. No match, or an entity of another type,
    // comes out of the cast as null.
    return dynamic_cast<Target*>(cursor.NextEntityOfClassNamed("target", name));
}
