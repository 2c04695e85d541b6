// A thousand rain drops falling for 600 frames around a player inside the
// demo building, beside the same ray tests (every drop's column against the
// world as the drops placed them) called straight on the world solid.
#include <benchmark/benchmark.h>

#include "DemoBuilding.h"

#include <vector>

#include "game/data/Random.h"
#include "game/level/Rain.h"

namespace {

constexpr int kDrops = 1000, kFrames = 600;
constexpr float kFrame = 0.04f;
constexpr uint32_t kMask = 0x88;

struct Segment {
    GVector a, b;
};

// The demo building's world solid; the player stands in the middle of it.
class DemoRain : public RainWorld {
public:
    bool HitsBlocker(int32_t, const GVector&, const GVector&) override { return false; }
    bool HitsWorld(const GVector& from, const GVector& to, GVector& point) override {
        if (recording) segments.push_back({from, to});
        GSolidHit hit;
        if (!world->RayCast(hit, from, to, 1e30f, kMask).IsHit()) return false;
        point = hit.point;
        return true;
    }
    bool PlayerPosition(GVector& out) override {
        out = player;
        return true;
    }
    GWSolid* world = nullptr;
    GVector player{0, 0, 0};
    bool recording = false;
    std::vector<Segment> segments;
};

struct Fixture {
    DemoBuilding demo;
    DemoRain rain;
    Fixture() {
        rain.world = demo.world;
        rain.player = demo.Centre(40.0f);
        // The columns one run tests, for the direct side.
        rain.recording = true;
        RunDrops();
        rain.recording = false;
    }
    void RunDrops() {
        GameSrand(11);
        RainDrops drops;
        drops.SetWorld(&rain);
        drops.SetUp(kDrops, {0.5f, 0.5f, 0.7f}, 0, nullptr);
        float now = 0.0f;
        for (int frame = 0; frame < kFrames; ++frame) {
            now += kFrame;
            drops.Step(now);
        }
        benchmark::DoNotOptimize(drops.Drop(0).end);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void RainOurs(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state)
        f.RunDrops();
    state.counters["rays"] = static_cast<double>(f.rain.segments.size());
}

void RainDirectRays(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        for (const Segment& s : f.rain.segments) {
            GSolidHit hit;
            benchmark::DoNotOptimize(f.rain.world->RayCast(hit, s.a, s.b, 1e30f, kMask));
        }
    }
    state.counters["rays"] = static_cast<double>(f.rain.segments.size());
}

} // namespace

BENCHMARK(RainOurs)->Name("rain_1000x600/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RainDirectRays)->Name("rain_1000x600/direct_rays")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
