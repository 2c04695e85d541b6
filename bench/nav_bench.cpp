// Navigation queries and the cell map builder's probes, each beside a plain
// reference doing the same work: the nearest usable stand point against a
// scan of every stand point of the cell, and the builder's probes and masks
// against the raw traces and push-outs they make.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "ai/nav/CubeCellMap.h"
#include "ai/nav/tests/FakeNavWorld.h"
#include "platform/files.h"

namespace {

// A 30 by 30 cube room over a floor with a few pillars, built once in a scratch folder.
struct NavScene {
    // The world is completed before the map is loaded. The boxes, room and waypoint must be in
    // place first, and gCubeCellMap is set before Load runs.
    NavScene() {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk_nav_bench";
        std::filesystem::create_directories(folder);
        // This moves the whole process to the scratch folder, so relative paths used from here on
        // resolve there.
        plat::SetCurrentDirectory(folder.string());
        world.mapName = "bench";
        world.AddBox({-40, -10, -40}, {1120, 0.2f, 1120}, 0);
        // This places 25 pillars, each 20 by 20 and 80 high. For i = 2 and j = 3 the pillar goes
        // from (360, 0, 540) to (380, 80, 560).
        for (int i = 1; i < 6; ++i)
            for (int j = 1; j < 6; ++j) world.AddBox({180.0f * i, 0, 180.0f * j}, {180.0f * i + 20, 80, 180.0f * j + 20});
        world.AddRoom("hall", {0, 0, 0}, {1079, 100, 1079});
        world.AddWaypoint("w", {100.2f, 16.7f, 100.2f});
        gCubeCellMap = &map;
        map.Load(true);
        std::mt19937 random(1234);
        // The range runs past the room's 0 to 1079 on both sides, so some queries fall outside it
        // and take the early return. The fixed seed repeats the same points on each run.
        std::uniform_real_distribution<float> spread(-50.0f, 1130.0f);
        for (int i = 0; i < 100000; ++i) {
            GridPoint g;
            WorldToGrid({spread(random), 20.0f, spread(random)}, g);
            points.push_back(g);
        }
    }
    FakeNavWorld world;
    CubeCellMap map;
    std::vector<GridPoint> points;
};

NavScene& Scene() {
    static NavScene scene;
    return scene;
}

// The scan: the room at the point, then every usable stand point of its cell.
bool ScanNearest(NavScene& s, GridPoint& g) {
    GVector w;
    GridToWorld(g, w);
    if (!s.world.FindCellEntityAt(w)) return false;
    const CubeCell& cell = s.map.cells[0];
    // The largest 64-bit value means nothing found yet. The strict comparison below keeps the
    // first of several equally near points.
    uint64_t best = ~0ull;
    GridPoint found;
    for (int32_t k = 0; k < cell.cubeCount; ++k)
        for (int p = 0; p <= 8; ++p) {
            if (!cell.cubes[k].IsPointUsable(p)) continue;
            GridPoint sp;
            cell.cubes[k].GetStandPoint(p, sp);
            uint64_t d = UpdateDistanceSqPlain(sp, g);
            if (d < best) best = d, found = sp;
        }
    if (best == ~0ull) return false;
    g = found;
    return true;
}

bool OursNearest(NavScene& s, GridPoint& g) {
    // 65535 stands for no cell, so a point that LocatePoint assigns to none is answered with false
    // before the cells array is indexed.
    uint16_t cell = 65535;
    int32_t cube = -1;
    s.map.LocatePoint(g, cell, cube);
    if (cell == 65535) return false;
    return s.map.cells[cell].FindNearestUsablePoint(g);
}

void NearestOurs(benchmark::State& state) {
    NavScene& s = Scene();
    size_t i = 0;
    for (auto _ : state) {
        // The query is a copy because the search writes its answer into g. A reference would
        // replace the stored points with stand points and change the work of later passes. The
        // index wraps round after 100,000 queries.
        GridPoint g = s.points[i++ % s.points.size()];
        benchmark::DoNotOptimize(OursNearest(s, g));
    }
    // Where the scan's nearest lies within the rings ours visited, the answers agree.
    int differ = 0;
    const CubeCell& cell = s.map.cells[0];
    // The ring is the larger of the two cube offsets in x and z, with height left out. Cubes (3,
    // 5) and (5, 6) are 2 and 1 apart, which is ring 2.
    auto ring = [&cell](const GridPoint& a, const GridPoint& b) {
        int ax, ay, az, bx, by, bz;
        cell.LocateInCell(a, ax, ay, az);
        cell.LocateInCell(b, bx, by, bz);
        return std::max(std::abs(ax - bx), std::abs(az - bz));
    };
    for (size_t k = 0; k < 2000; ++k) {
        // Both searches start from copies, so origin stays unchanged for measuring the distances
        // afterwards.
        GridPoint origin = s.points[k], a = origin, b = origin;
        bool ha = OursNearest(s, a), hb = ScanNearest(s, b);
        // Points where either search found nothing are skipped, as are those where the scan's
        // answer lies in a farther ring than ours. If ours is in ring 1 and the scan's in ring 2,
        // the pair is not compared.
        if (!hb || !ha || ring(origin, b) > ring(origin, a)) continue;
        // The search compares truncated lengths, so equal means equally far to the grid unit.
        if (TruncatedRoot(UpdateDistanceSqPlain(a, origin)) != TruncatedRoot(UpdateDistanceSqPlain(b, origin))) ++differ;
    }
    state.counters["differ"] = differ;
}

void NearestScan(benchmark::State& state) {
    NavScene& s = Scene();
    size_t i = 0;
    for (auto _ : state) {
        GridPoint g = s.points[i++ % s.points.size()];
        benchmark::DoNotOptimize(ScanNearest(s, g));
    }
}

// The builder's world calls of 1,000 cubes, recorded once and replayed raw.
struct WorldCall {
    int kind; // 0 trace, 1 sphere, 2 box
    GVector a, b;
    float radius, below, above;
    uint32_t flags;
};

// Each override notes its arguments while recording is on, then returns the base class's result,
// so the builder gets the same answers either way.
class RecordingWorld : public FakeNavWorld {
public:
    NavTraceResult Trace(const GVector& s, const GVector& e, GameEntity* ig, uint32_t flags) override {
        if (recording) calls.push_back({0, s, e, 0, 0, 0, flags});
        return FakeNavWorld::Trace(s, e, ig, flags);
    }
    int PushSphereOutOfWorld(const GVector& p, float r, GVector& out) override {
        if (recording) calls.push_back({1, p, p, r, 0, 0, 0});
        return FakeNavWorld::PushSphereOutOfWorld(p, r, out);
    }
    int PushBoxOutOfWorld(const GVector& p, float r, float below, float above, uint32_t mask, GVector& out) override {
        if (recording) calls.push_back({2, p, p, r, below, above, mask});
        return FakeNavWorld::PushBoxOutOfWorld(p, r, below, above, mask, out);
    }
    bool recording = false;
    std::vector<WorldCall> calls;
};

struct BuildScene {
    BuildScene() {
        world.AddBox({-40, -10, -40}, {1300, 0.2f, 1300}, 0);
        for (int i = 1; i < 6; ++i) world.AddBox({200.0f * i, 0, 100}, {200.0f * i + 20, 80, 900});
        room = &world.AddRoom("hall", {0, 0, 0}, {1187, 100, 1187}); // 34 by 34 cubes; the first 1,000 are probed
        cell.MeasureCell(room);
        cell.cubes.reset(new NavCube[cell.cubeCount]);
        // Cubes are numbered along x first. With 34 to a row, cube 70 has ix = 2 and iz = 2, and
        // its centre is (60, 18, 60).
        for (int32_t i = 0; i < cell.cubeCount; ++i) {
            NavCube& c = cell.cubes[i];
            c.ix = static_cast<int16_t>(i % cell.nx);
            c.iz = static_cast<int16_t>(i / cell.nx);
            c.linearIndex = static_cast<uint32_t>(i);
            c.centre = MakeGridPoint(24 * c.ix + 12, 18, 24 * c.iz + 12);
        }
        // Recording covers exactly one Run. Later runs leave the list alone, so world_calls stays
        // the count for a single pass however many iterations follow.
        world.recording = true;
        Run();
        world.recording = false;
    }
    // All 1,000 probes finish before the first step mask is computed, and the recorded calls keep
    // that order.
    void Run() {
        for (int32_t i = 0; i < 1000; ++i) cell.ProbeCube(cell.cubes[i]);
        for (int32_t i = 0; i < 1000; ++i) cell.ComputeStepMasks(cell.cubes[i]);
    }
    RecordingWorld world;
    FakeRoom* room = nullptr;
    CubeCell cell;
};

void BuildOurs(benchmark::State& state) {
    static BuildScene scene;
    for (auto _ : state) scene.Run();
    state.counters["world_calls"] = static_cast<double>(scene.world.calls.size());
}

void BuildRaw(benchmark::State& state) {
    // This scene is separate from the one in BuildOurs. Being static, it is built and recorded
    // once, even if the library calls the function several times to settle on an iteration count.
    static BuildScene scene;
    FakeNavWorld& world = scene.world;
    for (auto _ : state) {
        for (const WorldCall& c : scene.world.calls) {
            GVector out;
            // Naming FakeNavWorld in the call bypasses virtual dispatch, so the replay skips the
            // recording overrides and leaves the list being walked untouched.
            if (c.kind == 0) benchmark::DoNotOptimize(world.FakeNavWorld::Trace(c.a, c.b, nullptr, c.flags));
            else if (c.kind == 1) benchmark::DoNotOptimize(world.FakeNavWorld::PushSphereOutOfWorld(c.a, c.radius, out));
            else
                benchmark::DoNotOptimize(
                    world.FakeNavWorld::PushBoxOutOfWorld(c.a, c.radius, c.below, c.above, c.flags, out));
        }
    }
}

} // namespace

BENCHMARK(NearestOurs)->Name("nav_nearest/ours");
BENCHMARK(NearestScan)->Name("nav_nearest/scan");
BENCHMARK(BuildOurs)->Name("ccm_build/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BuildRaw)->Name("ccm_build/raw")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
