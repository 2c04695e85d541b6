// The AI's sight test between characters (eye points over the cubes, chest,
// head and the two side lines) beside the raw engine traces of the very
// segments it sends, recorded once: what the test adds to its traces. The
// cubes are those of an open hall; the traces run through the compiled grid
// building of the query benchmarks laid over it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include "ai/core/AILineOfFire.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/tests/FakeNavWorld.h"
#include "bench/GridScene.h"
#include "engine/world/GWSolid.h"
#include "game/entity/Trace.h"
#include "platform/files.h"

namespace {

struct Segment {
    GVector start, end;
    uint32_t flags;
};

class BuildingCollision : public WorldCollision {
public:
    GSolidHit RayCast(const GVector& start, const GVector& end, float limit, uint32_t mask) override {
        GSolidHit hit;
        solid->RayCast(hit, start, end, limit, mask);
        return hit;
    }
    GWSolid* solid = nullptr;
};

// The fake world while the cubes are built, then the engine's trace.
class RecordingWorld : public FakeNavWorld {
public:
    NavTraceResult Trace(const GVector& s, const GVector& e, GameEntity* ignore, uint32_t flags) override {
        if (!engine) return FakeNavWorld::Trace(s, e, ignore, flags);
        if (recording) segments.push_back({s, e, flags});
        TraceResult r;
        ::Trace(r, s, e, ignore, flags, 0);
        NavTraceResult out;
        out.distance = r.distance;
        out.surface = r.surface1;
        out.hitEntity = r.hitEntity;
        return out;
    }
    bool engine = false, recording = false;
    std::vector<Segment> segments;
};

// A hall of 30 by 30 cubes, and 4,000 pairs of characters standing on it.
struct SightScene {
    SightScene() {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk_ai_sight_bench";
        std::filesystem::create_directories(folder);
        plat::SetCurrentDirectory(folder.string());
        ResetAITuning();
        world.mapName = "bench";
        world.AddBox({-40, -10, -40}, {1120, 0.2f, 1120}, 0);
        world.AddRoom("hall", {0, 0, 0}, {1079, 100, 1079});
        world.AddWaypoint("w", {100.2f, 16.7f, 100.2f});
        gCubeCellMap = &map;
        map.Load(true);
        const CubeCell& cell = map.cells[0];
        std::mt19937 random(99);
        std::uniform_int_distribution<int32_t> pick(0, cell.cubeCount - 1);
        while (pairs.size() < 4000) {
            LineEnd a, b;
            if (!cell.cubes[pick(random)].PickStandPoint(a.point) || !cell.cubes[pick(random)].PickStandPoint(b.point))
                continue;
            a.cell = b.cell = 0;
            b.crouch = pairs.size() % 4 == 0;
            pairs.push_back({a, b});
        }
        collision.solid = LoadGridScene(scene);
        SetWorldCollision(&collision);
        world.engine = world.recording = true;
        Run();
        world.recording = false;
    }
    int Run() {
        int seen = 0;
        const LineModes sight{false, false, false, true};
        for (const auto& [from, to] : pairs) {
            GridPoint aim;
            seen += TraceToCharacter(from, to, aim, sight, nullptr) ? 1 : 0;
        }
        return seen;
    }
    RecordingWorld world;
    CubeCellMap map;
    SceneFileContents scene;
    BuildingCollision collision;
    std::vector<std::pair<LineEnd, LineEnd>> pairs;
};

SightScene& Scene() {
    static SightScene scene;
    return scene;
}

void SightOurs(benchmark::State& state) {
    SightScene& s = Scene();
    for (auto _ : state) benchmark::DoNotOptimize(s.Run());
    state.counters["traces"] = static_cast<double>(s.world.segments.size());
    state.counters["pairs"] = static_cast<double>(s.pairs.size());
}

void SightTrace(benchmark::State& state) {
    SightScene& s = Scene();
    for (auto _ : state) {
        int clear = 0;
        for (const Segment& g : s.world.segments) {
            TraceResult r;
            clear += ::Trace(r, g.start, g.end, nullptr, g.flags, 0).distance == 1e8f ? 1 : 0;
        }
        benchmark::DoNotOptimize(clear);
    }
    // The same counters as its partner's: the table reporters want one set of columns for both.
    state.counters["traces"] = static_cast<double>(s.world.segments.size());
    state.counters["pairs"] = static_cast<double>(s.pairs.size());
}

} // namespace

BENCHMARK(SightOurs)->Name("ai_sight/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SightTrace)->Name("ai_sight/trace")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
