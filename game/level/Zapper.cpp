/*
 * Runs a hazard as a small state machine: watching leads to charging, a discharge and recovering,
 * with the waits measured from one shared time stamp, mLastTime. ParseSpawnKeys has to set the
 * emitter, the aim and the delays first, and PostSpawn then looks up the target. From there Update
 * polls CanSeePlayer and calls Zap once a charge has lasted long enough. Commands and triggers
 * change the same state from outside.
 */
#include "game/level/Zapper.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/EffectsView.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityParams.h"
#include "game/entity/Trace.h"

namespace {

PluginRegistration<GameEntity, Zapper> gZapperPlugin(kPluginEntity, "Zapper", 3050);

// Serves twice in Zap: as the floor that damage cannot go below, and as the level at which the
// character is sent "downed".
constexpr int16_t kDownedHealth = 15;
constexpr float kWatchInterval = 0.1f;
constexpr uint32_t kSightFlags = 0x1310080;
constexpr uint32_t kCheatGodOfficers = 0x1;
constexpr uint32_t kCheatGodPlayers = 0x800;
constexpr int32_t kEventShotNonThreat = 2;
constexpr int32_t kEventDownedNonThreat = 4;
// An absent "fov" is this number read as degrees: a cone about one degree wide.
constexpr float kDefaultFov = 1.0471976f;

float Now() {
    return TheEntityApp().GameTime();
}

} // namespace

Zapper::Zapper() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&Zapper::mState>(*this, "mState", kModeListed, 0);
        f.Add<&Zapper::mFov>(*this, "mFov", kModeListed, 0);
        f.Add<&Zapper::mFireDelay>(*this, "mFireDelay", kModeListed, 0);
        f.Add<&Zapper::mResetDelay>(*this, "mResetDelay", kModeListed, 0);
        f.Add<&Zapper::mLastTime>(*this, "mLastTime", kModeListed, 0);
        f.Add<&Zapper::mHealthLoss>(*this, "mHealthLoss", kModeListed, 0);
        f.Add<&Zapper::mPlayer>(*this, "mPlayer", kModeListed, 0);
        f.Add<&Zapper::mPos>(*this, "mPos", kModeListed, 0);
        f.Add<&Zapper::mDir>(*this, "mDir", kModeListed, 0);
        f.Add<&Zapper::mSolid>(*this, "mSolid", kModeListed, 0);
        f.Add<&Zapper::mSolidHandle>(*this, "mSolidHandle", kModeServerToClient, 1);
    });
    mState.value = kZapperWatching;
}

void Zapper::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    // The bounds are zeroed before the base class parses, so what it sets for them wins; the
    // collision, axis and mass values below come after it and override it.
    mBoundRadius.value = mBoundHeightA.value = mBoundHeightB.value = mBoundBoxHeight.value = 0.0f;
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    mCollideWorld.value = 0;
    mCollideActors.value = 1;
    mMoveAxes.value = {0, 0, 0};
    mMass.value = 0.0f;

    int found = 0;
    const float fire = params.GetFloat("firedelay", &found);
    mFireDelay.value = found ? fire : 1.5f;
    const float reset = params.GetFloat("resetdelay", &found);
    mResetDelay.value = found ? reset : 2.0f;
    const int32_t loss = params.GetInt("healthloss", &found);
    mHealthLoss.value = found ? loss : 10;
    const float fov = params.GetFloat("fov", &found);
    // Stores the cosine of half the cone, because dividing by 360 rather than 180 halves the
    // angle. A fov of 90 gives cos 45 degrees, about 0.707, which CanSeePlayer compares with a dot
    // product.
    mFov.value = std::cos((found ? fov : kDefaultFov) * kPi / 360.0f);
    mState.value = (params.GetInt("spawnflags") & 1) ? kZapperOff : kZapperWatching;
    // The stamp lies one to five seconds ahead, so elapsed starts out negative and the first look
    // waits that long. The random part keeps several zappers from working in step.
    mLastTime.value = Now() + RandomFloat(1.0f, 5.0f);

    params.GetVector(mPos.value, "Origin", &found);
    if (!found) {
        Error("Zapper %s does not have an origin brush", GetName());
        return;
    }
    GVector aim;
    params.GetVector(aim, "Origin2", &found);
    if (!found) {
        Error("Zapper %s does not have an origin2 brush", GetName());
        return;
    }
    // Points from the emitter to the second origin. It must be unit length, since CanSeePlayer
    // reads the dot product with it as a cosine.
    aim.Subtract(mPos.value, mDir.value);
    mDir.value.Normalize();

    const int32_t difficulty = TheMissionQueries().GetDifficulty();
    // Difficulty 0 divides the loss and multiplies the delay by 4, difficulty 1 by 2. The defaults
    // of 10 health and 1.5 seconds become 2 and 6 seconds, or 5 and 3 seconds.
    const int32_t m = difficulty == 0 ? 4 : difficulty == 1 ? 2 : 1;
    // Integer division could round a small loss down to nothing, so a positive one stays at least
    // 1: 3 / 4 becomes 1. A loss of 0 is left alone.
    if (mHealthLoss.value > 0) mHealthLoss.value = std::max(mHealthLoss.value / m, 1);
    mFireDelay.value *= static_cast<float>(m);
}

void Zapper::PostSpawn() {
    if (!TheMissionQueries().IsTutorialZappersOn()) {
        Remove();
        return;
    }
    EntityHandle cursor;
    // The first character with id 0 is taken as the target. If there is none, mPlayer stays unset,
    // CanSeePlayer keeps answering false and the zapper never charges.
    while (GameEntity* e = cursor.NextActorOfClassId(kCharClassId)) {
        if (e->GetCharID() == 0) {
            mPlayer.SetFromEntity(e);
            return;
        }
    }
}

void Zapper::SetState(uint8_t state) {
    mState.value = state;
}

void Zapper::Update(float dt) {
    actor::Update(dt);
    const float now = Now();
    const float elapsed = now - mLastTime.value;
    switch (mState.value) {
    case kZapperWatching:
        // Limits the sight test to about ten a second. Stamping the time here also makes a new
        // charge count from the moment of the sighting.
        if (elapsed > kWatchInterval) {
            if (CanSeePlayer()) SetState(kZapperCharging);
            mLastTime.value = now;
        }
        break;
    case kZapperCharging:
        // While charging, sight is tested on each update. Losing it for one update throws the
        // charge away, and the next sighting starts a full delay again.
        if (!CanSeePlayer()) {
            SetState(kZapperWatching);
            mLastTime.value = now;
        } else if (elapsed >= mFireDelay.value) {
            Zap();
            SetState(kZapperRecovering);
            mLastTime.value = now;
        }
        break;
    case kZapperRecovering:
        if (elapsed >= mResetDelay.value) {
            SetState(kZapperWatching);
            mLastTime.value = now;
        }
        break;
    default:
        break;
    }
}

int Zapper::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count >= 1) {
        const char* w = words[0];
        if (StrEqualNoCase(w, "On") || StrEqualNoCase(w, "Close")) {
            if (mState.value == kZapperOff) Triggered();
            return 1;
        }
        if (StrEqualNoCase(w, "Off") || StrEqualNoCase(w, "Open")) {
            // A dead zapper ignores this, and "On" acts only on one that is off, so neither
            // command revives it. The words still count as handled.
            if (mState.value != kZapperDead && mState.value != kZapperOff) Triggered();
            return 1;
        }
        if (StrEqualNoCase(w, "Die")) {
            SetState(kZapperDead);
            return 1;
        }
    }
    return GameEntity::HandleCommand(words, count, reply);
}

void Zapper::Triggered() {
    SetState(mState.value == kZapperOff ? kZapperWatching : kZapperOff);
}

bool Zapper::CanSeePlayer() {
    Char* p = AsChar(mPlayer.GetServerEntity());
    if (!p) return false;
    GVector d;
    p->GetPos().Subtract(mPos.value, d);
    d.Normalize();
    // A larger cosine means a smaller angle, so a value below mFov lies outside the cone. The cone
    // is tested against the character's position, the line of sight against its view point.
    if (d.Dot(mDir.value) < mFov.value) return false;
    // The world, then every actor but the zapper and the player.
    TraceResult hit;
    const GVector eye = p->GetViewPoint();
    // Actors are masked out of the world trace because it is given no ignore list; the second
    // trace tests them with the zapper and the player left out.
    Trace(hit, mPos.value, eye, nullptr, kSightFlags & ~kTraceActors, 0);
    if (EntityServerGame* server = TheServerGame()) {
        GameEntity* const ignored[] = {this, p};
        TraceEntities(server->ActorList(), mPos.value, eye, ignored, 2, kSightFlags, hit, 0);
    }
    return !hit.IsHit();
}

void Zapper::Zap() {
    Char* p = AsChar(mPlayer.GetServerEntity());
    if (!p) return;
    MissionQueries& queries = TheMissionQueries();
    EffectsView& effects = TheEffectsView();
    // Either cheat, or an odd random draw, skips the health loss and its events, but the flash at
    // the end is still shown.
    if (!queries.IsCheatOn(kCheatGodOfficers) && !queries.IsCheatOn(kCheatGodPlayers) && (GameRand() & 1) == 0) {
        const int32_t health =
            std::max(static_cast<int32_t>(p->GetHealth()) - mHealthLoss.value, static_cast<int32_t>(kDownedHealth));
        // The upper bound keeps the value within int16_t before the cast. With the default loss at
        // full strength, 100 becomes 90, while 20 stops at 15 and downs the character.
        p->SetHealth(static_cast<int16_t>(std::min(health, 32767)));
        if (p->GetHealth() <= kDownedHealth) {
            const char* const words[] = {"downed"};
            p->HandleCommand(words, 1, nullptr);
            effects.SendGameEvent(kEventDownedNonThreat, *p, nullptr);
        } else {
            effects.SendGameEvent(kEventShotNonThreat, *p, nullptr);
        }
    }
    GVector target = p->GetViewPoint();
    target.y -= 2.0f;
    effects.SpawnServerEffect("zapper", &mPos.value, &target, nullptr);
}
