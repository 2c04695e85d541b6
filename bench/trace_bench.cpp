// Traces of random segments through the demo building with 0, 20 and 60
// actors beside a brute-force loop: the same world test, then every actor's
// precise test, with no sphere pass.
#include <benchmark/benchmark.h>

#include "BenchServerGame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/GMemStream.h"
#include "engine/scene/SceneFileContents.h"
#include "engine/world/GWSolid.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVar.h"
#include "game/entity/Trace.h"
#include "tools/scenec/SceneCompiler.h"

namespace {

// Times segment traces against a world and a set of actors made of boxes in two ways, and totals
// the actor hits of both. One Fixture, built on first use, holds the world, a server game, 60
// actors and the segments, and installs the world and the server through global setters.
// BM_Trace_Ours chooses its actors by refilling the server's actor list in UseActors, while
// BM_Trace_BruteForce walks the fixture's own vector. Both start at segment 0, so runs with equal
// actor counts face the same work.
constexpr int kSegments = 500000;
constexpr uint32_t kFlags = kTraceWorld | kTraceActorBounds | 0x88;

// A figure of boxes inside its bounding sphere.
class BenchActor : public GameEntity {
public:
    // Cuts the segment with a sphere around pos and gives entry and exit as lengths from start,
    // not as fractions. From (0,0,0) to (100,0,0) with pos (50,30,0), off2 is 3400 - 2500 = 900
    // and half is sqrt(1600 - 900), about 26.5, so entry is 23.5 and exit 76.5. Entry is negative
    // when start lies inside the sphere. The early return writes neither output.
    int SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t, uintptr_t, float& entry,
                               float& exit) override {
        const float dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
        const float rx = pos.x - start.x, ry = pos.y - start.y, rz = pos.z - start.z;
        const float length2 = dx * dx + dy * dy + dz * dz;
        const float dot = rx * dx + ry * dy + rz * dz;
        const float rel2 = rx * rx + ry * ry + rz * rz;
        // Squared distance of the centre from the line, without a square root yet.
        const float off2 = length2 > 0 ? rel2 - dot * dot / length2 : rel2;
        if (off2 > sphere * sphere) return 0;
        const float length = std::sqrt(length2);
        // A zero-length segment has no direction: along stays 0 and the test becomes whether start
        // itself lies in the sphere.
        const float along = length > 0 ? dot / length : 0;
        const float half = std::sqrt(sphere * sphere - off2);
        entry = along - half;
        exit = along + half;
        return exit >= 0 && entry <= length ? 1 : 0;
    }
    // A figure's parts as boxes, nearest first entry wins, as a skin's test would.
    void RayTest(const GVector& start, const GVector& end, uint32_t, TraceResult& result, uintptr_t) override {
        GVector dir;
        end.Subtract(start, dir);
        // A zero component gives an infinite inverse. A start between the two faces of that axis
        // then gets bounds of minus and plus infinity, which limit nothing; a start outside them
        // gets two infinities of one sign, which empty the range.
        const float inv[3] = {1 / dir.x, 1 / dir.y, 1 / dir.z};
        const float from[3] = {start.x - pos.x, start.y - pos.y, start.z - pos.z};
        float best = 2;
        uint32_t bestPart = 0;
        for (uint32_t p = 0; p < kParts; ++p) {
            // A part is hit when the ranges of all three axes overlap within 0 to 1. Going from z
            // -100 to 100 at x 0, y 10 relative to pos, the chest box gives t0 = 94/200 = 0.47 and
            // t1 = 0.53. A start inside a box keeps t0 at 0.
            float t0 = 0, t1 = 1;
            for (int axis = 0; axis < 3 && t0 <= t1; ++axis) {
                float a = (kPartMin[p][axis] - from[axis]) * inv[axis];
                float b = (kPartMax[p][axis] - from[axis]) * inv[axis];
                if (a > b) std::swap(a, b);
                t0 = std::max(t0, a);
                t1 = std::min(t1, b);
            }
            if (t0 <= t1 && t0 < best) {
                best = t0;
                // Stored one higher than the index, so that 0 can mean no part was hit.
                bestPart = p + 1;
            }
        }
        if (!bestPart) return;
        GVector hit;
        dir.Scale(best, hit).AddInPlace(start);
        GVector d;
        const float d2 = hit.Subtract(start, d).LengthSquared();
        // Both sides are squared distances, so no root is needed. A hit already in the result wins
        // if it is as near, which lets a wall hide an actor once the world hit has been set.
        if (d2 >= result.distance) return;
        result.SetFromSkinHit(hit, d2, {0, 1, 0}, bestPart);
        result.hitEntity = this;
    }

    static constexpr uint32_t kParts = 10;
    // Feet, shins, thighs, hips, chest, head, upper and lower arms: within a sphere of 40.
    static constexpr float kPartMin[kParts][3] = {{-8, -36, -6}, {-8, -30, -4}, {-8, -18, -5}, {-9, -4, -6},
                                                  {-10, 2, -6},  {-4, 20, -4},  {-16, 6, -3},  {12, 6, -3},
                                                  {-22, -6, -3}, {16, -6, -3}};
    static constexpr float kPartMax[kParts][3] = {{8, -30, 8}, {8, -18, 4},  {8, -4, 5},  {9, 2, 6},   {10, 20, 6},
                                                  {4, 30, 4},  {-12, 18, 3}, {16, 18, 3}, {-16, 6, 3}, {22, 6, 3}};

    GVector pos{0, 0, 0};
    // Must enclose all the part boxes, or the sphere test would reject segments that RayTest hits
    // and the two hit totals would differ. The farthest corner, (8, -36, 8) of the feet, is
    // sqrt(1424), about 37.7, from pos.
    float sphere = 40;
};

using BenchServer = BenchServerGame;

class BenchWorld : public WorldCollision {
public:
    GSolidHit RayCast(const GVector& start, const GVector& end, float limit, uint32_t mask) override {
        GSolidHit hit;
        world->RayCast(hit, start, end, limit, mask);
        return hit;
    }
    // Borrowed from Fixture::scene, and null until the constructor has loaded it.
    GWSolid* world = nullptr;
};

struct Segment {
    GVector a, b;
};

struct Fixture {
    SceneFileContents scene;
    BenchWorld world;
    BenchServer server;
    std::vector<BenchActor*> actors;
    std::vector<Segment> segments;
    GVector lo{1e8f, 1e8f, 1e8f}, hi{-1e8f, -1e8f, -1e8f};
    uint32_t seed = 4242;

    // Yields 15 bits of the state scaled to 0 to 1, both ends included. The fixed seed repeats the
    // same sequence in each run of the program.
    float Next() {
        seed = seed * 214013 + 2531011;
        return static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f;
    }
    // Needs the final lo and hi, so the constructor scans the vertices before its first call.
    // Braces evaluate left to right, which fixes the draws as x, y, z.
    GVector Inside() {
        return {lo.x + (hi.x - lo.x) * Next(), lo.y + (hi.y - lo.y) * Next(), lo.z + (hi.z - lo.z) * Next()};
    }
    Fixture();
    void UseActors(int count);
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

Fixture::Fixture() {
    std::ifstream source(VESK_DEMO_SOURCE);
    const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    std::string error;
    if (!scenec::CompileBuilding(text, "demo.bld", bytes, error)) std::abort();
    GMemStream stream;
    void* block = TrackedNew(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    stream.OpenOnBuffer(block, static_cast<uint32_t>(bytes.size()), true, GStream::kRead);
    if (!scene.Load(stream, "demo.scn", "demo")) std::abort();
    world.world = scene.World();
    for (uint32_t i = 0; i < world.world->vertexCount; ++i) {
        const GVector& v = world.world->vertices[i];
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    for (int i = 0; i < kSegments; ++i)
        segments.push_back({Inside(), Inside()});
    // Positions come from the same sequence as the segments, after them, so a change to kSegments
    // also moves the actors.
    for (int i = 0; i < 60; ++i) {
        auto* record = new EntityRecord;
        record->side = EntityRecord::kServerSide;
        record->serial = static_cast<uint16_t>(i + 1);
        record->listIndex = static_cast<uint16_t>(server.main.Add(record));
        // The record is current while the actor is constructed; nothing else here gives the actor
        // the record that UseActors later asks it for.
        CurrentRecordScope scope(record);
        auto* actor = new BenchActor;
        record->entity = actor;
        actor->pos = Inside();
        actors.push_back(actor);
    }
    SetWorldCollision(&world);
    SetEntityServerGame(&server);
}

// Empties the server's actor list and adds the first count actors, so a run does not inherit those
// of the run before. count must not exceed the 60 actors made.
void Fixture::UseActors(int count) {
    for (int32_t i = 0; i < server.actors.Count(); ++i)
        if (EntityRecord* record = server.actors.At(i)) server.actors.RemoveRecord(record);
    for (int i = 0; i < count; ++i)
        server.actors.Add(actors[i]->Record());
}

void BM_Trace_Ours(benchmark::State& state) {
    Fixture& f = Shared();
    f.UseActors(static_cast<int>(state.range(0)));
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Segment& s = f.segments[i++ % f.segments.size()];
        TraceResult r;
        Trace(r, s.a, s.b, nullptr, kFlags, 0);
        hits += r.hitEntity != nullptr;
    }
    state.counters["actorHits"] = hits;
}

void BM_Trace_BruteForce(benchmark::State& state) {
    Fixture& f = Shared();
    const int count = static_cast<int>(state.range(0));
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Segment& s = f.segments[i++ % f.segments.size()];
        TraceResult r;
        // The world hit goes in first, so that its distance limits what the actor tests may
        // replace.
        r.SetFromWorldHit(TheWorldCollision().RayCast(s.a, s.b, 1e8f, kFlags & 0xFF));
        for (int a = 0; a < count; ++a)
            f.actors[a]->RayTest(s.a, s.b, kFlags, r, 0);
        // A distance still equal to the ray's limit means that neither the world nor an actor was
        // hit.
        if (r.distance == 1e8f) r.Clear();
        hits += r.hitEntity != nullptr;
        benchmark::DoNotOptimize(r);
    }
    state.counters["actorHits"] = hits;
}

} // namespace

// One iteration per segment, so each is traced once and actorHits can be compared between the two
// entries at the same actor count.
BENCHMARK(BM_Trace_Ours)->Name("Trace/ours")->Arg(0)->Arg(20)->Arg(60)->Iterations(kSegments);
BENCHMARK(BM_Trace_BruteForce)->Name("Trace/bruteforce")->Arg(0)->Arg(20)->Arg(60)->Iterations(kSegments);

BENCHMARK_MAIN();
