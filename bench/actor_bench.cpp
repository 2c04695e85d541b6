// Thirty actors moving in one room for 1,000 ticks (their physics step with
// ground following, then the server's collision sweep) beside a reference
// that does the least such a tick must: one 5000-unit down trace per actor
// and a naive all-pairs contact pass.
#include <benchmark/benchmark.h>

#include "BenchServerGame.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/GKeyValue.h"
#include "game/characters/Actor.h"
#include "game/characters/tests/WalledRoom.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/Movement.h"
#include "game/entity/Trace.h"

namespace {

constexpr int kActors = 30;
constexpr int kTicks = 1000;
constexpr float kRoom = 400.0f;
// 1,000 ticks of 0.04 make 40 seconds of game time.
constexpr float kDt = 0.04f;

using Server = BenchServerGame;

// The room and the server are installed as globals, so only one Scene may exist at a time. The
// actors are reached through plain pointers in bodies.
struct Scene {
    Scene() {
        SetWorldCollision(&room);
        SetEntityServerGame(&server);
        // The fixed seed gives each Scene the same velocities, so all iterations of both
        // benchmarks start from the same state.
        std::srand(7);
        for (int i = 0; i < kActors; ++i) {
            auto* record = new EntityRecord;
            record->side = EntityRecord::kServerSide;
            record->serial = static_cast<uint16_t>(1825 + i);
            {
                // The new entity finds its record through this scope, so the scope must be open
                // while the plugin is created; record->entity is used further down.
                CurrentRecordScope scope(record);
                CreatePlugin(kPluginEntity, "actor", 0);
            }
            record->listIndex = static_cast<uint16_t>(server.main.Add(record));
            server.actors.Add(record);
            KeyValueList keys;
            // Six actors to a row, 60 apart in x and 70 in z: actor 8 stands at 40 + 2 * 60 = 160
            // and 40 + 1 * 70 = 110. The last one is at 340 and 320.
            const std::string origin = std::to_string(40 + (i % 6) * 60) + " 36 " + std::to_string(40 + (i / 6) * 70);
            const std::string vel =
                std::to_string(std::rand() % 200 - 100) + " 0 " + std::to_string(std::rand() % 200 - 100);
            keys.Append("Origin", origin.c_str());
            keys.Append("PosVel", vel.c_str());
            keys.Append("BoundRadius", "16");
            keys.Append("BoundHeight", "36");
            keys.Append("HeightOffGround", "36");
            keys.Append("Mass", "50");
            record->entity->ParseSpawnKeys(0, 0, EntityParams(&keys));
            auto* a = static_cast<actor*>(record->entity);
            // Written after the keys are parsed, so this value stands whatever parsing left there.
            a->mFricMult.value = 0;
            bodies.push_back(a);
        }
    }
    ~Scene() {
        // The destructor body runs before the members are destroyed, so the globals stop pointing
        // at the room and server while both still exist.
        SetEntityServerGame(nullptr);
        SetWorldCollision(nullptr);
    }
    WalledRoom room{kRoom};
    Server server;
    std::vector<actor*> bodies;
};

void ActorTicksOurs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        state.ResumeTiming();
        for (int t = 0; t < kTicks; ++t) {
            // Every actor stores its position before any of them moves, and the collision sweep
            // runs once all have moved.
            for (actor* a : scene.bodies)
                a->StoreLastPosition();
            for (actor* a : scene.bodies)
                a->Update(kDt);
            ServerCollisionPass();
        }
        benchmark::DoNotOptimize(scene.bodies[0]->mPos.value);
    }
}

// Nothing moves the actors here, so each tick repeats the work from the spawn positions: 30 traces
// and 30 * 29 = 870 contact tests.
void ActorTicksTracesAndPairs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        state.ResumeTiming();
        int contacts = 0;
        for (int t = 0; t < kTicks; ++t) {
            for (actor* a : scene.bodies) {
                TraceResult hit;
                const GVector p = a->mPos.value;
                // The trace starts at the actor's own position, so the actor is passed as the
                // entity to ignore.
                Trace(hit, p, {p.x, p.y - 5000, p.z}, a, 0x1009C, 0);
                benchmark::DoNotOptimize(hit.distance);
            }
            for (actor* a : scene.bodies)
                for (actor* b : scene.bodies) {
                    // Only the pairing with itself is skipped; each pair is tested in both
                    // directions.
                    if (a == b) continue;
                    float d2 = 0;
                    GVector at;
                    contacts += a->TouchActor(*b, d2, at);
                }
        }
        // Using the sum keeps the compiler from dropping the contact tests as dead code.
        benchmark::DoNotOptimize(contacts);
    }
}

} // namespace

// Both names share the part before the slash, so one filter selects the pair for comparison.
BENCHMARK(ActorTicksOurs)->Name("actor_ticks_30/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ActorTicksTracesAndPairs)->Name("actor_ticks_30/traces_and_pairs")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
