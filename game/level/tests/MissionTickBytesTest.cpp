// Pins what a server tick of a small mission produces: thirty officers (some
// walking, turning, hurt or renamed), ten doors that keep swinging and twenty
// triggers, stepped, swept for contacts and packed for one client. The stream
// of packed bytes and every variable's state are hashed at checkpoints, so a
// change to how ticks or packing are done that alters one byte shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EntityTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GKeyValue.h"
#include "engine/NullGame.h"
#include "engine/resources/GFileSystem.h"
#include "game/characters/Char.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/Movement.h"
#include "game/entity/Trace.h"
#include "game/level/Door.h"
#include "game/level/Trigger.h"

namespace {

constexpr int kOfficers = 30;
constexpr int kDoors = 10;
constexpr int kTriggers = 20;
// 25 ticks to the second, so the last checkpoint, tick 90, is 3.6 seconds of game time.
constexpr float kDt = 0.04f;

// Ground at 0 everywhere.
class Ground : public WorldCollision {
public:
    GSolidHit RayCast(const GVector& start, const GVector& end, float, uint32_t) override {
        GSolidHit hit;
        // A ray hits only if it starts at or above the ground and ends at or below it. The hit is
        // put straight under the start, whatever the slant: from (5, 3, 2) down to y = -1 it is
        // (5, 0, 2) with a squared distance of 9. Otherwise the default-made hit is returned.
        if (start.y >= 0 && end.y <= 0) {
            hit.point = {start.x, 0, start.z};
            hit.distanceSquared = start.y * start.y;
        }
        return hit;
    }
};

// Gives fixed answers to everything but the time, which moves only in Tick, so no result depends
// on the real clock.
class ClockApp : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return time; }
    void ConsoleText(const char*) override {}
    bool AreCheatsOn() override { return false; }
    bool IsHostOwnClient(int32_t) override { return false; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}
    float time = 1.0f;
};

// Requests to spawn, delete or post a delayed message are dropped, so the set of entities stays as
// SetUp made it.
class Server : public EntityServerGame {
public:
    EntityList& MainList() override { return main; }
    EntityList& ActorList() override { return actors; }
    void QueueChangedEntity(EntityRecord& record) override { changed.push_back(&record); }
    void DeleteEntity(EntityRecord&) override {}
    EntityRecord* SpawnEntity(int32_t, int32_t, const EntityParams&) override { return nullptr; }
    void PostDelayedMessage(const EntityMessage&, uint32_t, float) override {}
    GameEntity* FindCellEntity(int32_t) override { return nullptr; }
    GameEntity* GetClientPlayerChar(int32_t) override { return nullptr; }
    EntityList main{true};
    EntityList actors{false};
    // Borrowed pointers in the order the records were queued. Tick packs them in that order, so it
    // is part of the stream hash.
    std::vector<EntityRecord*> changed;
};

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void Add(const uint8_t* data, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            // The xor comes before the multiply, as in FNV-1a. Each byte is mixed into the result
            // of those before it, so order counts. The recorded checkpoints depend on both
            // constants.
            h ^= data[i];
            h *= 1099511628211ull;
        }
    }
    void AddU32(uint32_t v) {
        // Lowest byte first, whatever the host's byte order: 0x01020304 goes in as 4, 3, 2, 1.
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Add(b, 4);
    }
};

// Each update keyed by its record and variable, so an order change shows too.
class HashingSink : public VariableUpdateSink {
public:
    void AddVariableUpdate(uint32_t, EntityRecord& record, uint16_t index, const uint8_t* data,
                           uint32_t length) override {
        hash.AddU32(record.listIndex);
        hash.AddU32(index);
        // The length goes in even when data is null, and it marks where each update ends, so the
        // same bytes split differently give another hash.
        hash.AddU32(length);
        if (data) hash.Add(data, length);
        // Counts the packed data only, not the 12 bytes of record, variable and length hashed with
        // each update.
        bytes += length;
    }
    Fnv hash;
    uint64_t bytes = 0;
};

class MissionTickBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        gEngineGlobals->game = new NullGame;
        auto* disk = new GFileSystem;
        disk->IndexDirectory(VESK_DATA_DIR, 1, nullptr, 0);
        files.Add(disk);
        gEngineGlobals->fileManager = &files;
        // The globals are all installed before the first Spawn, since creating entities and
        // parsing their keys runs against them.
        SetEntityApp(&app);
        SetGameTables(&tables);
        SetWorldCollision(&ground);
        SetEntityServerGame(&server);
        for (int i = 0; i < kOfficers; ++i) {
            // A grid six wide, 60 apart in x and 70 in z: officer 8 is in column 2 of row 1 and
            // starts at "160 0 110".
            const std::string at = std::to_string(40 + (i % 6) * 60) + " 0 " + std::to_string(40 + (i / 6) * 70);
            officers.push_back(AsChar(Spawn("VSK", {{"TargetName", "officer" + std::to_string(i)}, {"Origin", at}})));
        }
        for (int i = 0; i < kDoors; ++i) {
            const std::string at = std::to_string(i * 100) + " 0 600";
            doors.push_back(AsDoor(Spawn("door", {{"TargetName", "door" + std::to_string(i)},
                                                  {"Origin", at},
                                                  {"Origin2", "0 0 64"},
                                                  {"MaxAngle", "90"},
                                                  {"CloseSpeed", i % 2 ? "180" : "45"},
                                                  {"opentarget", "nobody"}})));
        }
        for (int i = 0; i < kTriggers; ++i) {
            // The same grid as the officers', so trigger 8 starts at officer 8's origin and the
            // contact pass has close pairs from the first tick.
            const std::string at = std::to_string(40 + (i % 6) * 60) + " 0 " + std::to_string(40 + (i / 6) * 70);
            Spawn("trigger", {{"TargetName", "trig"}, {"Origin", at}, {"spawnflags", "3"}, {"Target", "nobody"}});
        }
        // A pass of its own, so each entity finds all the others already listed when its
        // post-spawn work runs.
        for (int i = 0; i < server.main.Count(); ++i)
            if (EntityRecord* r = server.main.At(i)) r->PostSpawn();
    }
    void TearDown() override {
        // The entities go first, while the game, collision, tables and app they were made with are
        // still installed.
        server.main.ReleaseAll();
        SetEntityServerGame(nullptr);
        SetWorldCollision(nullptr);
        SetGameTables(nullptr);
        SetEntityApp(nullptr);
        gEngineGlobals->fileManager = nullptr;
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
    }
    GameEntity* Spawn(const char* className, const std::vector<std::pair<std::string, std::string>>& keys) {
        auto* record = new EntityRecord;
        record->side = EntityRecord::kServerSide;
        // Counted up from the list size, so the serials are the same in every run: 1825, 1826 and
        // so on.
        record->serial = static_cast<uint16_t>(1825 + server.main.Count());
        {
            // The new entity is tied to its record through this scope: nothing here sets
            // record->entity, yet it is used below.
            CurrentRecordScope scope(record);
            if (!CreatePlugin(kPluginEntity, className, 0)) {
                record->Release();
                return nullptr;
            }
        }
        record->listIndex = static_cast<uint16_t>(server.main.Add(record));
        // The actor list uses the same slot as the main list, so one index finds the record in
        // both.
        if (record->entity->IsKindOfId(1000)) server.actors.SetAt(record->listIndex, record);
        KeyValueList pairs;
        pairs.Append("classname", className);
        for (const auto& [k, v] : keys)
            pairs.Append(k.c_str(), v.c_str());
        CurrentRecordScope scope(record);
        // Spawn keys only, as the benchmark's mission: a start would load the figures' skins.
        record->ParseSpawnKeys(0, 0, EntityParams(&pairs));
        return record->entity;
    }

    // What a player and the game would do to the officers on tick n.
    void Steer(int n) {
        for (int i = 0; i < kOfficers; ++i) {
            Char& c = *officers[i];
            // 30 officers over 5 patterns gives six to each.
            switch (i % 5) {
            case 0: // walks forward in bursts
                // Sets the bit on ticks 1 to 7, leaves it alone on 8 to 15, and sets it again from
                // 16 to 23.
                if ((n / 8) % 2 == 0) c.mActions.value |= 1;
                break;
            case 1: // turns its aim
                if (n % 10 == 0) c.SetNextAimHeading(0.3f * static_cast<float>(n / 10), 0);
                break;
            case 2: // hurt now and then, healed again
                if (n % 7 == 0) {
                    c.mHealth.value = static_cast<uint16_t>(n % 2 ? 60 : 100);
                    // Writing value directly does not announce the change, so this call must
                    // follow. Tick 7 sets 60, tick 14 sets 100.
                    c.mHealth.NoticeChange();
                }
                break;
            case 3: // crouches and stands
                // Tick 12 leaves 12 after the division by 24 and stands; tick 24 leaves 0 and
                // crouches.
                if (n % 12 == 0) c.mActions.value |= n % 24 ? kActStand : kActCrouch;
                break;
            default: // its item and name change
                if (n % 9 == 0) {
                    c.mNextItem.value = static_cast<uint8_t>(n % 2);
                    c.mNextItem.NoticeChange();
                    c.mHideLocation.FromText(n % 2 ? "closet" : "");
                }
                break;
            }
        }
    }
    void Tick(int n) {
        app.time += kDt;
        Steer(n);
        // Only a door at rest gets an order, so one in motion finishes its swing before it is
        // turned round.
        for (door* d : doors)
            if (d->mState.value == kDoorShut)
                d->Open(0);
            else if (d->mState.value == kDoorOpen)
                d->Close(0);
        // A separate pass, so every last position is stored before any entity moves.
        for (int i = 0; i < server.main.Count(); ++i)
            if (EntityRecord* r = server.main.At(i)) r->StoreLastPosition();
        for (int i = 0; i < server.main.Count(); ++i)
            if (EntityRecord* r = server.main.At(i)) r->Update(kDt);
        ServerCollisionPass();
        // Check, pack and clear are separate passes, and packing must come before the lists are
        // cleared. The loops walk the vector itself, so nothing they call may queue another
        // record: a push_back could move its storage.
        for (EntityRecord* r : server.changed)
            r->CheckChanged();
        for (EntityRecord* r : server.changed)
            r->PackForClient(static_cast<uint32_t>(n), 0, sink);
        for (EntityRecord* r : server.changed)
            r->ClearChangedList();
        server.changed.clear();
    }
    // Every listed variable of every entity, in its packed form.
    uint64_t StateHash() {
        // Takes in variables whether or not they were sent, so a difference that never reaches the
        // client shows here too.
        Fnv hash;
        for (int i = 0; i < server.main.Count(); ++i) {
            EntityRecord* r = server.main.At(i);
            if (!r) continue;
            for (int32_t v = 0; v < r->variables.Count(); ++v) {
                uint8_t buffer[kMaxPackedVar];
                const uint32_t n = r->variables.At(v)->Pack(buffer, sizeof buffer);
                hash.Add(buffer, n);
            }
        }
        return hash.h;
    }

    FileManagerList files;
    ClockApp app;
    GameTables tables;
    Ground ground;
    Server server;
    HashingSink sink;
    std::vector<Char*> officers;
    std::vector<door*> doors;
};

struct Checkpoint {
    int tick;
    // Bytes and stream are running totals from tick 1, while state is a snapshot. Ticks 1 and 5
    // share both totals, so nothing was packed in between, though the state had moved on.
    uint64_t bytes;
    uint64_t stream;
    uint64_t state;
};

// Taken from the program before its tick and packing were made faster; the state hashes again once the
// officers' bodies carried every offered gun (more items, the same bytes sent).
const Checkpoint kCheckpoints[] = {
    {1, 1860, 0x9d36d07a0e81c71full, 0x8ed4ee3d4e5b3e8bull},
    {5, 1860, 0x9d36d07a0e81c71full, 0x34fc94a463a68977ull},
    {12, 1968, 0x4af71980e57c38f7ull, 0x5714353d6f844c13ull},
    {25, 2166, 0xd1b6ebf5d51003bcull, 0x72d04164792152c6ull},
    {48, 2562, 0xa13ae7597432b6d9ull, 0x6d3a2b5296b0b61eull},
    {90, 3342, 0x0e23e1d1f403cc79ull, 0x2cf563b73490fce3ull},
};

TEST_F(MissionTickBytesTest, TicksPackAndLeaveStateAsBefore) {
    // 30 + 10 + 20 = 60; fewer would mean that a spawn failed, and the hashes would say nothing
    // useful.
    ASSERT_EQ(server.main.Count(), kOfficers + kDoors + kTriggers);
    int n = 0;
    for (const Checkpoint& c : kCheckpoints) {
        // One run goes through all checkpoints, and the first tick is 1, as n is raised before the
        // call.
        while (n < c.tick)
            Tick(++n);
        SCOPED_TRACE("tick " + std::to_string(n));
        EXPECT_EQ(sink.bytes, c.bytes);
        // The totals run on, so a stream difference carries into later checkpoints. The first
        // failing one brackets the cause: failing at 12 after passing at 5 points to ticks 6 to
        // 12.
        EXPECT_EQ(sink.hash.h, c.stream);
        EXPECT_EQ(StateHash(), c.state);
    }
}

} // namespace
