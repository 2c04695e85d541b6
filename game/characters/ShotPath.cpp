#include "game/characters/ShotPath.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/app/ShotTraceMessage.h"
#include "game/characters/Char.h"
#include "game/data/AmmoDataTable.h"
#include "game/entity/EntityClassInfo.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/FrameStats.h"
#include "game/entity/Trace.h"
#include "game/entity/WireBytes.h"

namespace {

constexpr float kHalfEnergy = 0.5f;
constexpr float kProbeLength = 12.0f;
constexpr float kCheatProbeLength = 48.0f;
constexpr float kExitStep = 2.0f;
constexpr float kAIFallbackDistance = 100.0f;
constexpr uint32_t kCheatThickWalls = 2;
constexpr int32_t kNoShooterRole = 10;
constexpr int32_t kSuspect = 3;
// Characters and entities the bullet has passed are not met again; the cap
// also ends a path whose surfaces never let it on.
constexpr int kMaxSegments = 32;
// What the flight tells the actors' own tests: a shot (shot triggers, downed characters and rats take it).
constexpr uintptr_t kShotTracePurpose = 1;

[[maybe_unused]] int16_t TruncatedTenths(float v) {
    const float scaled = v * 10.0f;
    if (!(scaled == scaled)) return 0;
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// TruncatedTenths of the three coordinates of point less origin.
void PutTruncatedTenths(int16_t out[3], const GVector& point, const GVector& origin) {
#if defined(__SSE2__)
    // One lane a coordinate, each lane TruncatedTenths' steps; every hit record takes three.
    __m128 v = _mm_mul_ps(
        _mm_sub_ps(_mm_setr_ps(point.x, point.y, point.z, 0.0f), _mm_setr_ps(origin.x, origin.y, origin.z, 0.0f)),
        _mm_set1_ps(10.0f));
    v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
    v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
    const __m128i whole = _mm_cvttps_epi32(v);
    // In range already, so the saturating pack keeps every value.
    alignas(16) int16_t packed[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(packed), _mm_packs_epi32(whole, whole));
    out[0] = packed[0];
    out[1] = packed[1];
    out[2] = packed[2];
#else
    out[0] = TruncatedTenths(point.x - origin.x);
    out[1] = TruncatedTenths(point.y - origin.y);
    out[2] = TruncatedTenths(point.z - origin.z);
#endif
}

// What a reached entity is to the shot, from one walk of its classes: a body
// class derives from Char, so a kid is seen before Char is.
struct BodyKind {
    Char* character = nullptr;
    bool kid = false;
};

BodyKind BodyKindOf(GameEntity& entity) {
    bool kid = false;
    for (const EntityClassInfo* info = entity.GetClassInfo(); info; info = info->base) {
        if (info->classId == kKidClassId) kid = true;
        if (info->classId == kCharClassId) return {static_cast<Char*>(&entity), kid};
    }
    return {};
}

} // namespace

void ShotHitRecord::Pack(uint8_t* out) const {
    out[0] = charId;
    out[1] = close;
    for (int i = 0; i < 3; ++i)
        PutU16(out + 2 + 2 * i, static_cast<uint16_t>(offset[i]));
}

bool ShotHitRecord::Unpack(const uint8_t* in, uint32_t size) {
    if (!in || size < kShotHitRecordSize) return false;
    charId = in[0];
    close = in[1];
    for (int i = 0; i < 3; ++i)
        offset[i] = static_cast<int16_t>(GetU16(in + 2 + 2 * i));
    return true;
}

const AmmoData* ShotPath::LookUpAmmo() const {
    AmmoDataTable* table = GetAmmoTable();
    ammo_ = table && static_cast<int32_t>(ammoType) < table->Count() ? table->GetEntry(static_cast<int32_t>(ammoType))
                                                                     : nullptr;
    ammoKnown_ = true;
    return ammo_;
}

// In the flight's loop: a wall passed is two of them, so no call for each.
template <class Probe>
[[gnu::always_inline]] inline void ShotPath::PassSurface(const TraceResult& hit, bool paintball, bool thick,
                                                         Probe& probe) {
    const AmmoData* ammo = Ammo();
    const float k = ammo && hit.surface2 < kAmmoMaterialCount ? ammo->materials[hit.surface2].a : 0.0f;
    if (paintball) energy = 0.0f;
    GVector from;
    direction.Scale(thick ? kCheatProbeLength : kProbeLength, from);
    from.AddInPlace(position);
    TraceResult back;
    probe(back, from, position);
    float thickness = 0.0f;
    if (back.IsHit()) {
        if (back.surface0) energy = 0.0f;
        thickness = position.Distance(back.point) * (thick ? 0.25f : 1.0f);
    } else {
        energy = 0.0f;
    }
    energy *= 1.0f - thickness * k;
    if (!StillGoing()) return;
    GVector step;
    direction.Scale(kExitStep, step);
    back.point.Add(step, position);
}

void ShotPath::Run() {
    const GVector start = origin;
    bool hasImpact = false;
    GVector impact{0, 0, 0};
    Char* lastHit = nullptr;
    int16_t lastHealthBefore = 0;
    recordCount = 0;
    MissionQueries& game = TheMissionQueries();
    // Asked once: no surface or character the shot reaches changes them.
    answers_ = {game.GetCheatFlags(), game.GetGameType(), game.IsPaintballGame(), game.IsLifeSupportOn()};
    answersKnown_ = true;
    struct Lend {
        bool& known;
        ~Lend() { known = false; }
    } lend{answersKnown_};
    const GameAnswers& answers = answers_;
    const bool paintball = answers.paintball;
    const bool thickWalls = (answers.cheats & kCheatThickWalls) != 0;
    const bool deathmatch = answers.gameType >= 1 && answers.gameType <= 3;
    WorldCollision& world = TheWorldCollision();
    EntityServerGame* server = TheServerGame();
    const EntityList* actors = server ? &server->ActorList() : nullptr;
    // The back probes trace as Trace does with their flags and no tracer: the
    // server's actors, else the client's. Made here like the flight's traces,
    // they spare each shot a trace run's set-up; the frame statistics still get
    // them, once, when the shot ends.
    EntityClientGame* client = actors ? nullptr : TheClientGame();
    const EntityList* probeActors = actors ? actors : client ? &client->ActorList() : nullptr;
    struct ProbeCount {
        uint32_t traces = 0;
        ~ProbeCount() { CountFrameStats(kStatTraceRay, traces); }
    } probes;
    auto probe = [&](TraceResult& out, const GVector& from, const GVector& to) {
        ++probes.traces;
        out.SetFromWorldHit(world.RayCast(from, to, kTraceNoHit, kShotProbeTraceFlags & kTraceContentMask));
        if (probeActors) TraceEntities(*probeActors, from, to, nullptr, 0, kShotProbeTraceFlags, out, 0);
        if (out.distance == kTraceNoHit) out.Clear();
    };

    // The gun's list, then what this shot has passed.
    GameEntity* skip[kMaxSegments + 64];
    int skipCount = 0;
    for (int i = 0; i < ignoreCount && skipCount < 64; ++i)
        skip[skipCount++] = ignoreList[i];

    auto trace = [&](TraceResult& out) {
        GVector end;
        direction.Scale(kShotRange, end);
        end.AddInPlace(position);
        out.Clear();
        out.SetFromWorldHit(world.RayCast(position, end, kTraceNoHit, kShotFlightTraceFlags & 0xFF));
        if (actors)
            TraceEntities(*actors, position, end, skip, skipCount, kShotFlightTraceFlags, out, kShotTracePurpose);
        if (!out.IsHit()) out.Clear();
    };

    TraceResult hit;
    trace(hit);
    for (int segment = 0; hit.IsHit() && !hit.surface0 && segment < kMaxSegments; ++segment) {
        position = hit.point;
        energy *= 1.0f - std::sqrt(hit.distance) / kShotRange;
        if (!StillGoing()) return;
        GameEntity* entity = hit.hitEntity;
        if (entity) skip[skipCount++] = entity;
        if (!entity) {
            PassSurface(hit, paintball, thickWalls, probe);
            if (!hasImpact) impact = hit.point, hasImpact = true;
        } else if (const BodyKind body = BodyKindOf(*entity); !body.character) {
            impact = hit.point, hasImpact = true;
            if (actor* a = AsActor(entity)) a->Shot(hit, *this);
        } else {
            Char* victim = body.character;
            const int16_t before = static_cast<int16_t>(victim->mHealth.value);
            const bool protectedNow = body.kid || (deathmatch && victim->mRebornTime.value + victim->invincibleTime >
                                                                     TheEntityApp().GameTime());
            const bool friendly = shooter && !game.GetShootGoodGuysSetting() && victim->mCharType.value != kSuspect &&
                                  (victim->mAIFriendly.value == 1) == (shooter->mAIFriendly.value == 1) &&
                                  shooter->mCharID.value < 10;
            if (protectedNow || friendly) {
                energy = 0.0f;
                NotifyAIShotImpact(shooter, hit.point, static_cast<int32_t>(ammoType), static_cast<int32_t>(gun));
                if (hasImpact) {
                    victim->Shot(hit, *this);
                    impact = hit.point;
                }
            } else {
                lastHit = victim;
                lastHealthBefore = before;
                if (recordCount < kMaxShotHitRecords) {
                    ShotHitRecord& record = records[recordCount++];
                    record.charId = victim->mCharID.value;
                    GVector offset;
                    hit.point.Subtract(start, offset);
                    record.close = offset.LengthSquared() < kShotCloseRange * kShotCloseRange && !paintball;
                    PutTruncatedTenths(record.offset, hit.point, victim->mPos.value);
                }
                victim->Shot(hit, *this);
                if (hasImpact) impact = hit.point;
            }
        }
        if (!StillGoing()) break;
        trace(hit);
    }

    const int32_t role = shooter && shooter->mCharRole.value != 255 ? shooter->mCharRole.value : kNoShooterRole;
    uint8_t packed[kMaxShotHitRecords * kShotHitRecordSize];
    for (int32_t i = 0; i < recordCount; ++i)
        records[i].Pack(packed + i * kShotHitRecordSize);
    // As BroadcastShotTrace, with the server in hand.
    if (server)
        SendShotTrace(*server, start, position, static_cast<uint16_t>(ammoType), static_cast<uint8_t>(role),
                      static_cast<int32_t>(effectsFlag), recordCount, recordCount ? packed : nullptr);

    if (lastHit) {
        NotifyAIShotFired(shooter, lastHit, static_cast<int32_t>(ammoType), static_cast<int32_t>(gun),
                          lastHealthBefore);
        return;
    }
    if (!hasImpact) {
        // Ahead of the shooter in its aim; without one, along the shot.
        if (shooter) {
            const GVector& at = shooter->mPos.value;
            const float heading = shooter->mAimHeading.value;
            impact = {at.x + kAIFallbackDistance * std::sin(heading), at.y,
                      at.z + kAIFallbackDistance * std::cos(heading)};
        } else {
            direction.Scale(kAIFallbackDistance, impact);
            impact.AddInPlace(start);
        }
    }
    NotifyAIShotImpact(shooter, impact, static_cast<int32_t>(ammoType), static_cast<int32_t>(gun));
}

void ShotPath::Penetrate(const TraceResult& hit) {
    TraceRun run(false, nullptr, kShotProbeTraceFlags);
    auto probe = [&run](TraceResult& out, const GVector& from, const GVector& to) { run(out, from, to); };
    // A solid actor reached while the shot runs: the game's answers are at hand.
    if (const GameAnswers* known = Answers()) {
        PassSurface(hit, known->paintball, (known->cheats & kCheatThickWalls) != 0, probe);
        return;
    }
    MissionQueries& game = TheMissionQueries();
    PassSurface(hit, game.IsPaintballGame(), game.IsCheatOn(kCheatThickWalls), probe);
}
