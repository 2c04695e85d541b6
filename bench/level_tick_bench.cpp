// A server tick of a mission's moving parts without the AI: thirty officers,
// ten doors that keep swinging and twenty triggers, spawned and started as
// the server spawns them, standing in one room, each stepped and then swept
// for contacts, beside a reference that does the least a tick of thirty
// characters must: one 5000-unit down trace and one room lookup each.
// Goal: ours at most 3 times the reference.
#include <benchmark/benchmark.h>

#include "BenchFloor.h"
#include "BenchServerGame.h"
#include "BenchSpawn.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GKeyValue.h"
#include "engine/NullGame.h"
#include "engine/render/GTexture.h"
#include "engine/resources/GFileSystem.h"
#include "game/characters/Char.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/Movement.h"
#include "game/entity/Trace.h"
#include "game/entity/tests/EntityTestSupport.h"
#include "game/level/Door.h"
#include "game/level/Trigger.h"
#include "platform/platform.h"

namespace {

constexpr int kChars = 30;
constexpr int kDoors = 10;
constexpr int kTriggers = 20;
// 25 ticks to a second of game time. Tick passes this step to each Update and moves the clock by
// the same amount.
constexpr float kDt = 0.04f;

using Floor = BenchFloor;

using Server = BenchServerGame;

// The mission's one room (scene cell 1) holds everything the mission spawns.
constexpr float kRoomMin[3] = {-50, -100, -50};
// Wide enough for everything placed below: officers reach x 340 and z 320, and door origins reach
// x 900 at z 600.
constexpr float kRoomMax[3] = {1050, 400, 700};

// The server's clock and the scene's one room.
TestApp SceneApp() {
    TestApp app;
    app.gameTime = 1.0f;
    // Answers 1 inside the box and 0 outside. The bounds count as inside, so x = 1050 is still in
    // the room and x = 1051 is not.
    app.sceneCell = [](const GVector& p) {
        const bool inside = p.x >= kRoomMin[0] && p.x <= kRoomMax[0] && p.y >= kRoomMin[1] && p.y <= kRoomMax[1] &&
                            p.z >= kRoomMin[2] && p.z <= kRoomMax[2];
        return inside ? 1 : 0;
    };
    return app;
}

// Installs its own members as the process-wide tables, collision world, app and server, then
// spawns the mission into that server. The globals point into this object, so it must not be
// copied or moved, and only one may exist at a time.
struct Mission {
    Mission() {
        gEngineGlobals->game = new NullGame;
        auto* disk = new GFileSystem;
        disk->IndexDirectory(VESK_DATA_DIR, 1, nullptr, 0);
        files.Add(disk);
        gEngineGlobals->fileManager = &files;
        // Nothing is drawn: the officers' skins count their texture as loaded.
        GEngine* engine = gEngineGlobals->game;
        engine->GetTexture(engine->FindOrCreateTexture("figure", false))->loaded = 1;
        SetGameTables(&tables);
        SetWorldCollision(&floor);
        SetEntityApp(&app);
        SetEntityServerGame(&server);
        // Spawned first so that the room takes record 0 and the officers start at record 1, which
        // LevelTickOurs relies on.
        Spawn("cell", {{"TargetName", "room"}, {"cell_index", "0"}});
        for (int i = 0; i < kChars; ++i) {
            // A grid of six per row, 60 apart in x and 70 in z. Officer 8 is column 2 of row 1, so
            // its origin is "160 0 110".
            const std::string at = std::to_string(40 + (i % 6) * 60) + " 0 " + std::to_string(40 + (i / 6) * 70);
            Spawn("VSK", {{"TargetName", "officer"}, {"Origin", at}});
        }
        for (int i = 0; i < kDoors; ++i) {
            const std::string at = std::to_string(i * 100) + " 0 600";
            // Tick uses these pointers without a null test, so each spawn must really yield a
            // door. No entity is named "nobody", so the doors' target names nothing in the
            // mission.
            doors.push_back(AsDoor(Spawn("door", {{"TargetName", "door" + std::to_string(i)},
                                                  {"Origin", at},
                                                  {"Origin2", "0 0 64"},
                                                  {"MaxAngle", "90"},
                                                  {"CloseSpeed", "180"},
                                                  {"opentarget", "nobody"}})));
        }
        for (int i = 0; i < kTriggers; ++i) {
            // The same formula as for the officers, so each of the twenty triggers shares its
            // origin with one of the first twenty officers and the contact sweep has overlaps to
            // deal with.
            const std::string at = std::to_string(40 + (i % 6) * 60) + " 0 " + std::to_string(40 + (i / 6) * 70);
            Spawn("trigger", {{"TargetName", "trig"}, {"Origin", at}, {"spawnflags", "3"}, {"Target", "nobody"}});
        }
        // A separate loop after all spawning, so that every entity already exists when the first
        // PostSpawn runs. Empty slots are skipped.
        for (int i = 0; i < server.main.Count(); ++i)
            if (EntityRecord* r = server.main.At(i)) r->PostSpawn();
    }
    // Entities are released first, while the tables, collision world, app and server they may use
    // are still installed. The globals are then cleared because they point at members about to be
    // destroyed.
    ~Mission() {
        server.main.ReleaseAll();
        SetEntityServerGame(nullptr);
        SetEntityApp(nullptr);
        SetWorldCollision(nullptr);
        SetGameTables(nullptr);
        gEngineGlobals->fileManager = nullptr;
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
    }
    GameEntity* Spawn(const char* className, std::vector<std::pair<std::string, std::string>> keys) {
        return SpawnBenchEntity(server, className, keys);
    }
    // One server step in fixed order: door commands, last positions, updates, contact sweep,
    // clock.
    void Tick() {
        // Only a door at rest gets a command: a shut one is opened and an open one closed. One
        // still on its way is left alone, so the doors keep swinging for as long as the benchmark
        // runs.
        for (door* d : doors)
            if (d->mState.value == kDoorShut)
                d->Open(0);
            else if (d->mState.value == kDoorOpen)
                d->Close(0);
        // Kept apart from the update loop, so that every stored position dates from before
        // anything has moved in this tick.
        for (int i = 0; i < server.main.Count(); ++i)
            if (EntityRecord* r = server.main.At(i)) r->StoreLastPosition();
        for (int i = 0; i < server.main.Count(); ++i)
            if (EntityRecord* r = server.main.At(i)) r->Update(kDt);
        // Runs after every record has been updated, so contacts are judged on final positions and
        // not on a mix of old and new ones.
        ServerCollisionPass();
        // Advanced last, so the whole tick sees one time: 1.0 for the first tick, 1.04 for the
        // second.
        app.gameTime += kDt;
    }

    FileManagerList files;
    GameTables tables;
    Floor floor;
    TestApp app = SceneApp();
    Server server;
    std::vector<door*> doors;
};

void LevelTickOurs(benchmark::State& state) {
    Mission mission;
    // One room, 30 officers, 10 doors and 20 triggers make 61 records.
    if (mission.server.main.Count() != 1 + kChars + kDoors + kTriggers) state.SkipWithError("the mission did not spawn");
    // A started officer has its state machine and, inside the room, stays where it was placed.
    mission.Tick();
    // Record 0 is the room, hence 1 + i. The expected places repeat the spawn formula; they are
    // whole numbers that a float holds exactly, so comparing with != is sound. Officer 8 must
    // stand at x 160, z 110.
    for (int i = 0; i < kChars; ++i) {
        Char* c = AsChar(mission.server.main.At(1 + i)->entity);
        if (!c || !c->StateMachine() || c->mPos.value.x != 40.0f + (i % 6) * 60 ||
            c->mPos.value.z != 40.0f + (i / 6) * 70)
            state.SkipWithError("an officer is not started where it was placed");
    }
    for (auto _ : state)
        mission.Tick();
}

// Builds the same mission but never ticks it, so the traces and lookups meet the same floor and
// room as the real tick.
void LevelTickReference(benchmark::State& state) {
    Mission mission;
    // The officers' places raised to y 36, worked out before timing starts. Each trace then runs
    // straight down from y 36 to y -4964.
    std::vector<GVector> points;
    for (int i = 0; i < kChars; ++i)
        points.push_back({40.0f + (i % 6) * 60, 36, 40.0f + (i / 6) * 70});
    for (auto _ : state) {
        for (const GVector& p : points) {
            TraceResult hit;
            Trace(hit, p, {p.x, p.y - 5000, p.z}, nullptr, 0x10088, 0);
            // Neither result is used otherwise, so without these calls the compiler would be free
            // to drop work whose outcome nobody reads.
            benchmark::DoNotOptimize(hit.distance);
            benchmark::DoNotOptimize(FindCellEntityAt(p));
        }
    }
}

} // namespace

BENCHMARK(LevelTickOurs)->Name("level_tick/ours");
BENCHMARK(LevelTickReference)->Name("level_tick/traces_and_rooms");
// Written out in place of BENCHMARK_MAIN because the headless platform has to be initialised
// before any benchmark builds its Mission.
int main(int argc, char** argv) {
    plat::Initialise(plat::Backend::Headless);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
