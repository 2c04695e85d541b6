// Ten burst of sparks (1,000 particles) falling onto a floor for 100 frames,
// beside the 1,000 traces a frame their steps make, called directly.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/GKeyValue.h"
#include "engine/Memory.h"
#include "game/data/EffectDataTable.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/Effect.h"
#include "game/entity/EntityParams.h"
#include "game/entity/Trace.h"
#include "game/entity/tests/MemoryFiles.h"
#include "game/level/SpriteBursts.h"

namespace {

// Measures spark bursts being stepped over a flat floor, and the bare surface traces that such
// stepping needs. Each benchmark builds its own Room, which supplies the sprite table from memory
// and installs the floor as the world's collision, then takes both out again when it ends. The
// first side makes fresh bursts for every iteration with the clock paused and times their updates;
// the second needs no particles and traces made-up falling segments instead.
constexpr int kBursts = 10, kFrames = 100;
constexpr float kFrame = 0.04f;

// A floor at height 0.
class Floor : public WorldCollision {
public:
    GSolidHit RayCast(const GVector& start, const GVector& end, float, uint32_t) override {
        GSolidHit hit;
        // Only a downward crossing counts: a segment that ends exactly at height 0 misses, as does
        // one that starts below it. The test also keeps the divisor above zero. From height 3 to
        // -1, t is 3 / 4, so the hit lies three quarters of the way along.
        if (start.y >= 0 && end.y < 0) {
            const float t = start.y / (start.y - end.y);
            hit.point = {start.x + t * (end.x - start.x), 0, start.z + t * (end.z - start.z)};
            const float dx = hit.point.x - start.x, dy = start.y, dz = hit.point.z - start.z;
            hit.distanceSquared = dx * dx + dy * dy + dz * dz;
            hit.normal = {0, 1, 0};
        }
        return hit;
    }
};

struct Room {
    Room() {
        files.files->files["sprites.dat"] = "Sprites\n{\n default spr 0 facing 0 0 8 8 1.0 255 normal\n"
                                            " spark0 spr 4 facing 0.1 0 2 2 1.0 255 add\n"
                                            " spark1 spr 4 facing 0.1 0 2 2 1.0 255 add\n"
                                            " spark2 spr 4 facing 0.1 0 2 2 1.0 255 add\n"
                                            " spark3 spr 4 facing 0.1 0 2 2 1.0 255 add\n}\n";
        SetGameTables(&tables);
        SetWorldCollision(&floor);
    }
    // Clears both globals before the members they point to are destroyed.
    ~Room() {
        SetWorldCollision(nullptr);
        SetGameTables(nullptr);
    }
    InstalledFiles files;
    GameTables tables;
    Floor floor;
};

void SparksOurs(benchmark::State& state) {
    Room room;
    KeyValueList pairs;
    ParseKeyValueList("count=100, size=1", pairs);
    const EntityParams params(&pairs);
    size_t grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The same seed before every set of bursts gives each iteration the same random sequence,
        // so iterations stay comparable.
        GameSrand(3);
        std::unique_ptr<Sparks> bursts[kBursts];
        for (int i = 0; i < kBursts; ++i) {
            bursts[i] = std::make_unique<Sparks>();
            const GVector at{static_cast<float>(i * 10), 40, 0}, up{0, 1, 0};
            bursts[i]->Start(&at, &up, &params);
        }
        // Taken after the bursts exist, so the counter shows only what the updates allocate,
        // summed over all iterations.
        const size_t before = GetAllocatedBytes();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            for (auto& b : bursts)
                benchmark::DoNotOptimize(b->Update(kFrame));
        state.PauseTiming();
        grown += GetAllocatedBytes() - before;
        state.ResumeTiming();
    }
    state.counters["allocated"] = static_cast<double>(grown);
}

// One trace a spark a frame, from a falling point to the next.
void SparksTracesDirect(benchmark::State& state) {
    Room room;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame)
            for (int p = 0; p < kBursts * Sparks::kParticles; ++p) {
                // The start drops half a unit a frame from 40 and each segment falls 2 units.
                // Frame 76 goes from 2 to 0 and misses the floor; frames 77 to 80 cross it; from
                // frame 81 the start is already below it.
                const float y = 40.0f - static_cast<float>(frame) * 0.5f;
                TraceResult hit;
                TraceSurface(hit, {static_cast<float>(p % 100), y, 0}, {static_cast<float>(p % 100) + 1, y - 2, 1},
                             nullptr, 0x210088, 0);
                benchmark::DoNotOptimize(hit.distance);
            }
    }
}

} // namespace

BENCHMARK(SparksOurs)->Name("sparks_1000_for_100_frames/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SparksTracesDirect)->Name("sparks_1000_for_100_frames/traces")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
