/*
 * Decides on each client update whether a wounded character sheds a blood drop, and places it on
 * the surface below. ClientUpdate is a chain of early returns: settings and health first, then the
 * time since the last wound and the last movement, then the interval between drops. What passes
 * picks a random point around the spine bone, traces down and spawns the effect there. The times,
 * health and position kept between updates drive these tests, and the bone index comes from
 * CharSpine, which must have looked it up before.
 */
#include "game/characters/CharWounds.h"

#include <cmath>
#include <cstdio>

#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharBody.h"
#include "game/characters/EffectsView.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"
#include "game/entity/Trace.h"

namespace {

constexpr uint32_t kBloodCheat = 8;
// The world with content mask 0x88, and solid actors.
constexpr uint32_t kDropTraceFlags = 0x210088;
constexpr float kDropFall = 120.0f;
constexpr float kBleedTime = 30.0f;
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

// Compares each axis on its own, so tiny jitter in a position doesn't count as movement.
bool SamePlace(const GVector& a, const GVector& b) {
    return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f && std::fabs(a.z - b.z) <= 0.001f;
}

} // namespace

void CharWounds::ClientInit() {
    // Starting from 100 makes the first update that sees health below 90 count as a fresh wound.
    mLastHealth.value = 100;
    mLastHitTime.value = 0.0f;
    mLastDropTime.value = 0.0f;
}

void CharWounds::ClientUpdate(float) {
    Char& owner = Owner();
    MissionQueries& queries = TheMissionQueries();
    const int32_t health = owner.mHealth.value;
    // Returns before anything is recorded, so a wound taken while invisible starts its 30 seconds
    // when the character is seen again.
    if (queries.IsPaintballGame() || queries.GetBloodSetting() == 0 || owner.mVisible.value == 0 ||
        queries.IsTutorial() || health >= 90 || owner.IsKindOf("kid"))
        return;
    const float now = TheEntityApp().GameTime();
    const GVector position = owner.mPos.value;
    if (mLastHealth.value > health) {
        mLastHitTime.value = now;
        mLastHealth.value = health;
        lastMoveTime.value = now;
        lastPosition.value = position;
    }
    if (now - mLastHitTime.value > kBleedTime) return;
    // A time near zero means not set yet.
    if (std::fabs(lastMoveTime.value) <= 0.001f) lastMoveTime.value = now;
    if (SamePlace(position, lastPosition.value)) {
        if (now - lastMoveTime.value > kBleedTime) return;
    } else {
        lastMoveTime.value = now;
        lastPosition.value = position;
    }
    const bool cheat = queries.IsCheatOn(kBloodCheat);
    // Health 60 gives a drop every 6 seconds, health 5 or less one every half second. The cheat's
    // factor comes after the floor, so it can go below it.
    float interval = static_cast<float>(health) * 0.1f;
    if (interval < 0.5f) interval = 0.5f;
    if (cheat) interval *= 0.05f;
    if (!(now - mLastDropTime.value > interval)) return;
    // Set before the trace, so a drop that finds no surface uses up its interval too.
    mLastDropTime.value = now;

    char name[32];
    std::snprintf(name, sizeof name, "blood_drop_%s%d", health < 30 || cheat ? "lg" : "sm", RandomInt(0, 2));
    GVector point{0, 0, 0};
    owner.mSkins[0].GetBonePosition(Body().Spine().mSpineBone.value, point);
    const float r = RandomFloat(1.0f, cheat ? 48.0f : 10.0f);
    const float a = RandomFloat(0.0f, 360.0f) * kDegreesToRadians;
    point.x += r * std::sin(a);
    point.z += r * std::cos(a);
    const GVector below{point.x, point.y - kDropFall, point.z};
    TraceResult hit;
    TraceSurface(hit, point, below, &owner, kDropTraceFlags, 0);
    if (!hit.IsHit()) return;
    // Raised one unit off the surface that was hit.
    const GVector at{hit.point.x, hit.point.y + 1.0f, hit.point.z};
    SpawnEffect(name, at, GVector{0, -1, 0}, "");
}
