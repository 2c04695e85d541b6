// One shot through two walls into a character: ShotPath::Run beside the same
// flight traces, back probes and the character's ray test called directly;
// and its replay on a client beside the replay's traces and ray tests.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/GKeyValue.h"
#include "game/characters/Char.h"
#include "game/characters/ShotPath.h"
#include "game/characters/ShotReplay.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/GameTables.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/Trace.h"
#include "game/entity/tests/MemoryFiles.h"

namespace {

// The walls fill x from 100 to 105 and from 200 to 205, and the character stands behind both at
// 300.
constexpr float kWall1 = 100, kWall2 = 200, kWallThickness = 5, kVictimX = 300;

// Two walls across the x axis.
class Walls : public WorldCollision {
public:
    // Finds the nearest wall face the segment crosses. The walls have no limits in y and z, so x
    // alone decides whether there is a hit.
    GSolidHit RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t) override {
        ++casts;
        GSolidHit hit;
        const float dx = end.x - start.x;
        for (float minX : {kWall1, kWall2}) {
            const float maxX = minX + kWallThickness;
            // A start strictly inside a wall ends the search at distance zero. A start exactly on
            // a face does not count as inside.
            if (start.x > minX && start.x < maxX) {
                hit.startSolid = 1;
                hit.distanceSquared = 0;
                hit.point = start;
                return hit;
            }
            // A segment that does not move in x can cross no face, and the division below would be
            // by zero.
            if (dx == 0) continue;
            // Going forward the ray meets the near face, going back the far one: from 112 towards
            // 100 it stops at 105, which is how a back probe finds where a wall ends.
            const float face = dx > 0 ? minX : maxX;
            const float t = (face - start.x) / dx;
            // A fraction outside 0 to 1 puts the face behind the start or beyond the end.
            if (t < 0 || t > 1) continue;
            // Measured along x alone; for a ray parallel to the x axis this is the whole distance.
            const float d = face - start.x;
            // Keeps the nearer of the two walls and honours the caller's limit, both as squared
            // distances.
            if (d * d >= hit.distanceSquared || d * d >= limitSquared) continue;
            hit.distanceSquared = d * d;
            hit.point = {face, start.y + t * (end.y - start.y), start.z + t * (end.z - start.z)};
            // The normal points back against the direction of travel.
            hit.normal = {dx > 0 ? -1.0f : 1.0f, 0, 0};
        }
        return hit;
    }
    long casts = 0;
};

// A character whose body is one box, 8 units deep and 73 tall.
class Target : public Char {
public:
    // The name goes with BG1_data.dat, which Range puts among the files before it creates a
    // Target.
    Target() : Char("BG1") { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    int SegmentTestBoundSphere(const GVector&, const GVector&, uint32_t, uintptr_t, float& entry,
                               float& exit) override {
        // Reports the whole segment as inside the sphere, so this test rejects nothing and the box
        // in RayTest decides.
        entry = 0;
        exit = 1;
        return 1;
    }
    // Clips the segment against the box one axis at a time, keeping the span t0 to t1 that lies
    // inside all the slabs so far. With the target at (300, 0, 0) the box is x 296 to 304, y 0 to
    // 73 and z -4 to 4, so a shot along x at height 40 enters at 296.
    void RayTest(const GVector& start, const GVector& end, uint32_t, TraceResult& result, uintptr_t) override {
        ++rays;
        const GVector& p = mPos.value;
        const float lo[3] = {p.x - 4, p.y, p.z - 4}, hi[3] = {p.x + 4, p.y + 73, p.z + 4};
        const float s[3] = {start.x, start.y, start.z}, e[3] = {end.x, end.y, end.z};
        float t0 = 0, t1 = 1;
        for (int axis = 0; axis < 3; ++axis) {
            const float d = e[axis] - s[axis];
            // Parallel to this pair of faces, the segment either lies between them throughout or
            // misses the box; dividing by d is not possible.
            if (d == 0) {
                if (s[axis] < lo[axis] || s[axis] > hi[axis]) return;
                continue;
            }
            float a = (lo[axis] - s[axis]) / d, b = (hi[axis] - s[axis]) / d;
            // A ray going the negative way meets the high face first, so the two are swapped to
            // keep a as the entry.
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            // The spans no longer overlap, so the segment passes the box by.
            if (t0 > t1) return;
        }
        // If the start is inside the box, t0 is still 0 and the hit is the start itself.
        const GVector hit{s[0] + t0 * (e[0] - s[0]), s[1] + t0 * (e[1] - s[1]), s[2] + t0 * (e[2] - s[2])};
        const float d2 = start.Distance(hit) * start.Distance(hit);
        // result.distance is a squared distance and may already hold a wall hit; a farther body
        // must leave it alone. From x = 0 the wall gives 10,000 and the body 87,616, so the wall
        // stands.
        if (d2 >= result.distance) return;
        result.SetFromSkinHit(hit, d2, {-1, 0, 0}, 0x008080); // an elbow: no vital rule
        result.hitEntity = this;
    }
    long rays = 0;
    static inline EntityClass<1> sClass{"shottarget", 9401, "Char"};
};

// Serves the two entity lists; the other calls do nothing or return null, as a shot at one
// character needs no spawning or messages.
class Server : public EntityServerGame {
public:
    EntityList& MainList() override { return main; }
    EntityList& ActorList() override { return actors; }
    void QueueChangedEntity(EntityRecord&) override {}
    void DeleteEntity(EntityRecord&) override {}
    EntityRecord* SpawnEntity(int32_t, int32_t, const EntityParams&) override { return nullptr; }
    void PostDelayedMessage(const EntityMessage&, uint32_t, float) override {}
    GameEntity* FindCellEntity(int32_t) override { return nullptr; }
    GameEntity* GetClientPlayerChar(int32_t) override { return nullptr; }
    EntityList main{true};
    EntityList actors{false};
};

// Sets up a complete range: data files, globals, then one spawned character. The files must be in
// place before the tables and the character that read them.
struct Range {
    Range() {
        files.files->files["guns.dat"] = "Guns\n{\n}\n";
        files.files->files["config.dat"] = "Strings\n{\n placeholder 0\n}\n";
        // "none" is entry 0 and "ball" entry 1, the index that the shot and the replay pass as
        // their ammunition.
        files.files->files["ammodefs.dat"] =
            "AmmoDefs\n{\n none 1 0 0 0 0 1 100 None\n ball 1.5 0 0 0 0 1 100 Ball\n}\n"
            "AmmoVsMaterials\n{\n ball (2,0,0) (2,0,0) (2,0,0) (2,0,0) (2,0,0) (2,0,0) (2,0,0) (2,0,0) (2,0,0) "
            "(2,0,0) (2,0,0) (2,0,0)\n}\n";
        files.files->files["BG1_data.dat"] = "StateTable\n{\n standing stand PlayBase\n}\n"
                                             "InventoryItems\n{\n None 0 0 0 0 0 0 0 0 0 0 0 0\n}\n"
                                             "Animation\n{\n stand stand full 0 0 (0,0,0,0,0,0,0,0,1) 0 0 0 0 0\n}\n"
                                             "Transition\n{\n default default 0.2\n}\n";
        SetGameTables(&tables);
        SetEntityServerGame(&server);
        SetWorldCollision(&walls);
        auto* record = new EntityRecord;
        record->side = EntityRecord::kServerSide;
        record->serial = 1825;
        {
            // The record is current while the Target is constructed, so the entity joins it.
            CurrentRecordScope scope(record);
            target = new Target;
        }
        // Add gives the index, and the actor list then holds the same record at that same index.
        record->listIndex = static_cast<uint16_t>(server.main.Add(record));
        server.actors.SetAt(record->listIndex, record);
        KeyValueList keys;
        keys.Append("TargetName", "target");
        const EntityParams params(&keys);
        target->ParseSpawnKeys(0, 0, params);
        target->Init(0, 0, params);
        // Placed after ParseSpawnKeys and Init, so that neither can overwrite the position.
        target->mPos.value = {kVictimX, 0, 0};
    }
    ~Range() {
        // The globals are withdrawn before the walls, server and tables they point at are
        // destroyed.
        SetWorldCollision(nullptr);
        SetEntityServerGame(nullptr);
        SetGameTables(nullptr);
    }
    InstalledFiles files;
    GameTables tables;
    Server server;
    Walls walls;
    Target* target = nullptr;
};

// Height 40 lies within the body's 0 to 73, so a shot along x meets the character once it is
// through the walls.
const GVector kStart{0, 40, 0};
const GVector kDirection{1, 0, 0};

void ShotOurs(benchmark::State& state) {
    auto range = std::make_unique<Range>();
    // The entry comes from the tables that Range installed, so it is fetched after Range is built.
    const AmmoData* ammo = GetAmmoTable()->GetEntry(1);
    int records = 0;
    for (auto _ : state) {
        // Health is restored for each shot; otherwise the damage would add up and later passes
        // would meet a character in a different state.
        range->target->mHealth.value = 100;
        // As the gun fires it: with the ammunition entry it holds.
        ShotPath shot(kStart, kDirection, 100.0f, 1, 0, nullptr, 0, nullptr, 0);
        shot.UseAmmo(ammo);
        shot.Run();
        records = shot.recordCount;
        benchmark::DoNotOptimize(shot.energy);
    }
    state.counters["records"] = records;
    // An average for each shot. A new Range is built whenever the benchmark function runs, so the
    // counts start again with it.
    state.counters["casts"] = static_cast<double>(range->walls.casts) / static_cast<double>(state.iterations());
    state.counters["rays"] = static_cast<double>(range->target->rays) / static_cast<double>(state.iterations());
}

// The traces the path makes: each flight segment (world, then the actors),
// and a back probe after each wall.
void ShotTracesDirect(benchmark::State& state) {
    auto range = std::make_unique<Range>();
    for (auto _ : state) {
        GVector from = kStart;
        TraceResult hit;
        // The segments start at x = 0, 107 and 207: the first two stop at the walls, the third
        // reaches the character at 296.
        for (int segment = 0; segment < 3; ++segment) {
            const GVector end{from.x + kShotRange, from.y, from.z};
            hit = TraceResult{};
            // The world hit goes in first, so the actors are tested against its distance and the
            // character is taken only if it is nearer than the wall.
            hit.SetFromWorldHit(TheWorldCollision().RayCast(from, end, kTraceNoHit, 0x9A));
            TraceEntities(range->server.ActorList(), from, end, nullptr, 0, kShotFlightTraceFlags, hit, 0);
            if (segment == 2) break;
            TraceResult back;
            // The probe starts 12 units past the entry face, clear of the 5-unit wall, and looks
            // back: from 112 it meets 105, and the next segment starts 2 further on, at 107.
            Trace(back, {hit.point.x + 12, hit.point.y, hit.point.z}, hit.point, nullptr, kShotProbeTraceFlags, 0);
            from = {back.point.x + 2, back.point.y, back.point.z};
        }
        benchmark::DoNotOptimize(hit.point);
    }
    state.counters["casts"] = static_cast<double>(range->walls.casts) / static_cast<double>(state.iterations());
    state.counters["rays"] = static_cast<double>(range->target->rays) / static_cast<double>(state.iterations());
}

// The same shot replayed on a client: its surfaces traced again for the marks
// on both sides of each wall, then the character's wounds.
void ReplayOurs(benchmark::State& state) {
    auto range = std::make_unique<Range>();
    const GVector end{kVictimX, 40, 0};
    for (auto _ : state) {
        // Each pass starts from an empty replay, which PlayShotEffects fills from the shot;
        // TraceShot and ShowCharacterHit then work on that same object, in this order.
        ShotReplay replay;
        PlayShotEffects(replay, kStart, end, 1, 11, 0, nullptr);
        TraceShot(replay);
        ShowCharacterHit(replay, *range->target, true, {0, 40, 0});
        benchmark::DoNotOptimize(replay.end);
    }
    state.counters["casts"] = static_cast<double>(range->walls.casts) / static_cast<double>(state.iterations());
    state.counters["rays"] = static_cast<double>(range->target->rays) / static_cast<double>(state.iterations());
}

// The replay's traces made directly: to each wall and back from 8 units past
// its face, on to the end, then the two skin ray tests of the hit.
void ReplayTracesDirect(benchmark::State& state) {
    auto range = std::make_unique<Range>();
    const GVector end{kVictimX + 2, 40, 0};
    for (auto _ : state) {
        GVector from = kStart;
        TraceResult hit;
        for (int wall = 0; wall < 3; ++wall) {
            TraceSurface(hit, from, end, nullptr, kShotReplayTraceFlags, 0);
            // A trace that meets nothing ends the loop.
            if (!hit.IsHit()) break;
            TraceResult back;
            // From 108 back to 100 the ray meets the far face at 105, and the next trace leaves
            // from 106.
            TraceSurface(back, {hit.point.x + 8, hit.point.y, hit.point.z}, hit.point, nullptr, kShotReplayTraceFlags,
                         0);
            from = {back.point.x + 1, back.point.y, back.point.z};
        }
        TraceResult skin;
        // Entry at x = 296; the second test starts 12 further on, at 308, beyond the box, and
        // looks back to find the exit face at 304. Each test has its own result, so the first
        // hit's distance cannot reject the second.
        range->target->RayTest(kStart, {kVictimX, 40, 0}, 0x100000, skin, 0);
        TraceResult exit;
        range->target->RayTest({skin.point.x + 12, skin.point.y, skin.point.z}, kStart, 0x100000, exit, 0);
        benchmark::DoNotOptimize(exit.point);
    }
    state.counters["casts"] = static_cast<double>(range->walls.casts) / static_cast<double>(state.iterations());
    state.counters["rays"] = static_cast<double>(range->target->rays) / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(ReplayOurs)->Name("replay_two_walls_and_a_character/ours");
BENCHMARK(ReplayTracesDirect)->Name("replay_two_walls_and_a_character/traces");
BENCHMARK(ShotOurs)->Name("shot_two_walls_and_a_character/ours");
BENCHMARK(ShotTracesDirect)->Name("shot_two_walls_and_a_character/traces");
BENCHMARK_MAIN();
