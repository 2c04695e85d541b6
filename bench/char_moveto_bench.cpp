// Thirty characters walked by their move-to controllers for 1,000 server
// ticks (the controller's bits, heading and aim, then the legs' move step
// through the server sweep), beside the same 30 x 1,000 sweep calls made
// directly toward the same points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/GKeyValue.h"
#include "game/characters/Char.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/Movement.h"
#include "game/entity/tests/MemoryFiles.h"

namespace {

// Walks a row of characters toward far targets, once through their controllers and legs and once
// by bare calls to ServerMoveEntity. Crowd writes small data tables into memory files, registers
// itself as the game's tables and server, and builds its entities by hand. Each timed iteration
// puts everybody back at the start and then runs all the ticks, so one Crowd serves the whole
// benchmark. The registered tables and server are global, so only one Crowd may be alive at a
// time.
constexpr int kChars = 30;
constexpr int kTicks = 1000;
constexpr float kTick = 0.04f;

// Holds the two entity lists for real and drops everything else: changed entities are not queued,
// delayed messages are not kept, and lookups and spawns give null. That is why Crowd makes its
// records itself.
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

struct Crowd {
    Crowd() {
        files.files->files["guns.dat"] = "Guns\n{\n}\n";
        files.files->files["config.dat"] = "Strings\n{\n placeholder 0\n}\n";
        // The move state names VSK_Move, and the one animation that begins with that name is
        // VSK_Move_F_Slow; look at both before renaming either.
        files.files->files["VSK_data.dat"] =
            "StateTable\n{\n standing stand PlayBase(stand)\n standing move PlayMove(VSK_Move)\n}\n"
            "InventoryItems\n{\n None 0 0 0 0 0 0 0 0 0 0 0 0\n}\n"
            "Animation\n{\n stand stand full 0 0 (0,0,0,0,0,0,0,0,1) 0 0 0 0 0\n"
            " VSK_Move_F_Slow 0 lower walk 20 (0,0,0,0,0,0,0,0,40) 0 0 0 0 0\n}\n"
            "Transition\n{\n default default 0.2\n}\n";
        SetGameTables(&tables);
        SetEntityServerGame(&server);
        for (int i = 0; i < kChars; ++i) {
            auto* record = new EntityRecord;
            record->side = EntityRecord::kServerSide;
            record->serial = static_cast<uint16_t>(1825 + i);
            {
                // CreatePlugin is not told which record it works for, so the scope makes this one
                // current for the call. Afterwards record->entity is used without being set here.
                CurrentRecordScope scope(record);
                CreatePlugin(kPluginEntity, "VSK", 0);
            }
            record->listIndex = static_cast<uint16_t>(server.main.Add(record));
            KeyValueList keys;
            const std::string name = "walker" + std::to_string(i);
            keys.Append("TargetName", name.c_str());
            // Swept as in a mission: a body of its size that meets the world.
            keys.Append("BoundRadius", "12");
            keys.Append("BoundHeight", "36");
            keys.Append("CollideWorld", "1");
            const EntityParams params(&keys);
            // Keys are parsed before Init, and both calls read the same params, which point at
            // keys; keys has to outlive them.
            record->entity->ParseSpawnKeys(0, 0, params);
            record->entity->Init(0, 0, params);
            chars.push_back(AsChar(record->entity));
        }
    }
    ~Crowd() {
        // The globals are cleared here, while server and tables still exist; the members are
        // destroyed only after this body ends.
        SetEntityServerGame(nullptr);
        SetGameTables(nullptr);
    }
    // Each character starts at its own place, its target far along a diagonal.
    void Reset() {
        for (int i = 0; i < kChars; ++i) {
            Char* c = chars[static_cast<size_t>(i)];
            c->mPos.value = {static_cast<float>(i) * 40.0f, 0, 0};
            // The last position moves along with the position, so the jump back to the start does
            // not remain as a difference between the two.
            c->mLastPos.value = c->mPos.value;
        }
    }
    // Every target has the same offset from its start, so the walkers keep parallel courses 40
    // units apart. It lies about 7,071 units away.
    GVector Target(int i) const { return {static_cast<float>(i) * 40.0f + 5000.0f, 0, 5000.0f}; }
    InstalledFiles files;
    GameTables tables;
    Server server;
    std::vector<Char*> chars;
};

void MoveToOurs(benchmark::State& state) {
    auto crowd = std::make_unique<Crowd>();
    for (auto _ : state) {
        crowd->Reset();
        for (int i = 0; i < kChars; ++i)
            crowd->chars[static_cast<size_t>(i)]->MoveToController().Start(crowd->Target(i), 0, 0, nullptr, 0, nullptr,
                                                                           0);
        for (int t = 0; t < kTicks; ++t)
            for (Char* c : crowd->chars) {
                c->MoveToController().Update(kTick);
                // The 40 here and the 40 in the direct run's step belong together; change both or
                // the two runs no longer compare.
                c->Body().Legs().SetMove(0, 0, 40);
                c->Body().Legs().MoveStep(kTick);
            }
        benchmark::DoNotOptimize(crowd->chars[0]->mPos.value);
    }
}

void MoveToDirect(benchmark::State& state) {
    auto crowd = std::make_unique<Crowd>();
    for (auto _ : state) {
        crowd->Reset();
        for (int t = 0; t < kTicks; ++t)
            for (int i = 0; i < kChars; ++i) {
                Char* c = crowd->chars[static_cast<size_t>(i)];
                const GVector goal = crowd->Target(i);
                // The direction is taken anew from the present position each tick, so a step that
                // the sweep shortened or turned is made up for on the next one.
                GVector d{goal.x - c->mPos.value.x, 0, goal.z - c->mPos.value.z};
                d.Normalize();
                // 40 x 0.04 is 1.6 units a tick, about 1.13 on x and on z. A thousand ticks cover
                // at most 1,600 units, so the goal is not reached and d never shrinks to zero
                // length.
                const float step = 40.0f * kTick;
                ServerMoveEntity(*c, {c->mPos.value.x + d.x * step, c->mPos.value.y, c->mPos.value.z + d.z * step});
            }
        benchmark::DoNotOptimize(crowd->chars[0]->mPos.value);
    }
}

} // namespace

// One iteration is 30,000 character steps, so 3 ms in the table means 100 ns a step.
BENCHMARK(MoveToOurs)->Name("moveto_30x1000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(MoveToDirect)->Name("moveto_30x1000/direct_sweep")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
