// Two of the level's busier moments. Swing doors: ten free-swinging doors
// kept moving while thirty officers walk through them, each door stepped and
// asking who touches it, beside the same TouchActor calls made directly.
// Goal: at most 1.5 times the reference. Flash: a flashbang going off among
// 64 characters, beside its traces, eye points and room lookups called
// directly. Goal: at most 1.3 times the reference.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchFloor.h"
#include "BenchServerGame.h"
#include "BenchSpawn.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/NullGame.h"
#include "engine/render/GTexture.h"
#include "engine/resources/GFileSystem.h"
#include "game/characters/Char.h"
#include "game/data/GameTables.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/Movement.h"
#include "game/entity/Trace.h"
#include "game/level/Grenade.h"
#include "game/level/SwingDoor.h"
#include "platform/platform.h"

namespace {

// Runs two busy level scenes, each beside the bare engine calls that it rests on. Both scenes
// derive from a World that installs the game's tables, collision, server and physics as globals,
// spawns officers from key and value text, and undoes all of it on destruction, so only one may
// exist at a time. Each benchmark builds its scene before the timed loop and then brings it back
// to a comparable state on every pass, by moving the walkers on or by resetting the grenade and
// its victims.
constexpr float kDt = 0.04f;

using Floor = BenchFloor;

class App : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return false; }
    float GameTime() override { return time; }
    void ConsoleText(const char*) override {}
    bool AreCheatsOn() override { return false; }
    bool IsHostOwnClient(int32_t) override { return false; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}
    float time = 1.0f;
};

struct World {
    World() {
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
        SetEntityPhysics(&physics);
    }
    ~World() {
        // Entities go first, while the server, physics, tables and collision they may call on are
        // still installed. The globals are then cleared before the members behind them are
        // destroyed, and the game is deleted last.
        server.main.ReleaseAll();
        SetEntityPhysics(nullptr);
        SetEntityServerGame(nullptr);
        SetEntityApp(nullptr);
        SetWorldCollision(nullptr);
        SetGameTables(nullptr);
        gEngineGlobals->fileManager = nullptr;
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
    }
    Char* Officer(const GVector& at) {
        // Entities take their settings as text, so the position is written out as three numbers
        // with spaces between; std::to_string gives six decimals, as in "-40.000000 0.000000
        // 16.000000".
        const std::string origin = std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z);
        return AsChar(SpawnBenchEntity(server, "VSK",
                                       {{"TargetName", "officer"},
                                        {"Origin", origin},
                                        {"BoundRadius", "18"},
                                        {"BoundHeightA", "16"},
                                        {"BoundHeightB", "20"},
                                        {"CollideActors", "1"},
                                        {"HeightOffGround", "36"},
                                        {"Visible", "1"}}));
    }

    FileManagerList files;
    GameTables tables;
    Floor floor;
    App app;
    BenchServerGame server;
    ActorPhysics physics;
};

// Ten doors in a row along x, 100 apart, each leaf 64 long along +z; three officers walk through each.
struct SwingDoors : World {
    SwingDoors() {
        for (int i = 0; i < 10; ++i) {
            const std::string at = std::to_string(i * 100) + " 0 0";
            doors.push_back(dynamic_cast<swingdoor*>(SpawnBenchEntity(server, "swingdoor",
                                                                      {{"Origin", at},
                                                                       {"Origin2", std::to_string(i * 100) + " 0 64"},
                                                                       {"MaxAngle", "90"},
                                                                       {"MinAngle", "-90"},
                                                                       {"Thickness", "4"}})));
            // For the door at x = 0 the three start at x -40, -32 and -24 and at z 16, 32 and 48,
            // all within the leaf's length. They are pushed door by door, and Walk relies on that
            // order to tell whose they are.
            for (int k = 0; k < 3; ++k)
                walkers.push_back(Officer({i * 100.0f - 40.0f + k * 8.0f, 0, 16.0f + k * 16.0f}));
        }
    }
    void Walk() {
        app.time += kDt;
        for (size_t n = 0; n < walkers.size(); ++n) {
            Char* c = walkers[n];
            GVector p = c->mPos.value;
            p.x += 2.0f;
            // n / 3 is a whole-number division that gives the walker's door. Past 40 units beyond
            // the hinge a walker jumps back 80: at door 0, a step from 40 to 42 lands on -38. Each
            // one thus keeps crossing its own doorway and never reaches the next.
            if (p.x > (n / 3) * 100.0f + 40.0f) p.x -= 80.0f;
            c->mPos.value = p;
        }
        // The leaves keep swinging, so each step asks who is in the way.
        for (swingdoor* d : doors)
            if (d->mAngleVel.value == 0.0f) d->mAngleVel.value = 1.0f;
    }
    std::vector<swingdoor*> doors;
    std::vector<Char*> walkers;
};

void SwingDoorsOurs(benchmark::State& state) {
    SwingDoors world;
    for (auto _ : state) {
        world.Walk();
        // StoreLastPosition comes before Update, so what it saves is the door as it stood before
        // this step.
        for (swingdoor* d : world.doors) {
            d->StoreLastPosition();
            d->Update(kDt);
        }
    }
}

void SwingDoorsReference(benchmark::State& state) {
    SwingDoors world;
    for (auto _ : state) {
        world.Walk();
        // Makes 300 calls a pass, ten doors by thirty walkers. The doors are not stepped here, so
        // Walk moves only the officers, and its cost is the same on both sides.
        for (swingdoor* d : world.doors)
            for (Char* c : world.walkers) {
                float d2 = 0;
                GVector contact;
                benchmark::DoNotOptimize(c->TouchActor(*d, d2, contact));
            }
    }
}

// 64 officers in a square of 8 by 8, 20 apart, the flashbang in its middle.
struct Crowd : World {
    Crowd() {
        // The grid runs from 0 to 140 on both axes, which puts its middle at 70, 70. Even the
        // corner officers stand only about 99 units from it on the ground, well inside the 512
        // radius that the reference searches.
        for (int i = 0; i < 64; ++i)
            people.push_back(Officer({static_cast<float>((i % 8) * 20), 0, static_cast<float>((i / 8) * 20)}));
        bang = dynamic_cast<flashbang*>(SpawnBenchEntity(server, "flashbang", {{"Origin", "70 30 70"}}));
    }
    std::vector<Char*> people;
    flashbang* bang = nullptr;
};

void FlashOurs(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        // Explode is called again on the same grenade, so its state is put back to burning first.
        // The flash levels are cleared afterwards for the same reason: otherwise each pass would
        // start with the crowd already dazzled by the one before.
        crowd.bang->mState.value = kGrenadeBurning;
        crowd.bang->Explode();
        for (Char* c : crowd.people)
            c->mFlashbangLevel.value = 0.0f;
    }
}

void FlashReference(benchmark::State& state) {
    Crowd crowd;
    const GVector at = crowd.bang->mPos.value;
    // The traces start 12 units above the grenade, at height 42 for the one placed at 30.
    const GVector from{at.x, at.y + 12.0f, at.z};
    for (auto _ : state) {
        ActorRadiusIterator around(at, 512.0f);
        while (GameEntity* e = around.Next()) {
            Char* c = AsChar(e);
            // The radius search can return entities that are not characters, such as the flashbang
            // itself.
            if (!c) continue;
            const GVector eye = c->GetViewPoint();
            TraceResult hit;
            Trace(hit, from, eye, crowd.bang, 0x210080, 0);
            benchmark::DoNotOptimize(hit.distance);
            // The grenade's own room is looked up again for every character, although the point
            // stays the same, so 64 officers cost 64 traces and 128 lookups.
            benchmark::DoNotOptimize(FindCellEntityAt(from));
            benchmark::DoNotOptimize(FindCellEntityAt(eye));
        }
    }
}

} // namespace

BENCHMARK(SwingDoorsOurs)->Name("swing_doors/ours");
BENCHMARK(SwingDoorsReference)->Name("swing_doors/touch_calls");
BENCHMARK(FlashOurs)->Name("flashbang_crowd/ours");
BENCHMARK(FlashReference)->Name("flashbang_crowd/traces_and_rooms");

int main(int argc, char** argv) {
    // The headless platform is set up once here, before any benchmark builds a World.
    plat::Initialise(plat::Backend::Headless);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
