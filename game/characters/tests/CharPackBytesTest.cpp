// Pins the bytes that thirty started characters pack for two clients over a
// run of ticks in which their place, headings and actions move every tick and
// their other fields (health, items, texts, owner) change now and then.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MemoryFiles.h"
#include "engine/GKeyValue.h"
#include "game/characters/Char.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"

namespace {

constexpr int kChars = 30;

// Stands in for the game's server with just enough to collect changed records; spawning, deleting
// and messages do nothing, so the bytes come from the characters alone.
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
    std::vector<EntityRecord*> changed;
};

// Every update as bytes: record, variable, length, value.
class ByteSink : public VariableUpdateSink {
public:
    // An update adds twelve bytes of header and then its value, so a two-byte value takes 14. A
    // null value adds the header only. The first argument is left out of the bytes.
    void AddVariableUpdate(uint32_t, EntityRecord& record, uint16_t index, const uint8_t* data,
                           uint32_t length) override {
        for (uint32_t v : {uint32_t{record.listIndex}, uint32_t{index}, length})
            Add(v);
        if (data) bytes.insert(bytes.end(), data, data + length);
    }
    // Writes the lowest byte first by shifting, so the header words do not depend on the machine's
    // byte order.
    void Add(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Xors in a byte and then multiplies, wrapping at 64 bits, so the order of the updates counts
    // as well as their content. The two constants are part of the pinned results: changing either
    // changes the hashes below.
    uint64_t Hash() const {
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : bytes) {
            h ^= b;
            h *= 1099511628211ull;
        }
        return h;
    }
    std::vector<uint8_t> bytes;
};

class CharPackBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        files.files->files["guns.dat"] = "Guns\n{\n}\n";
        files.files->files["config.dat"] = "Strings\n{\n placeholder 0\n}\n";
        files.files->files["VSK_data.dat"] = "StateTable\n{\n standing stand PlayBase\n}\n"
                                             "InventoryItems\n{\n None 0 0 0 0 0 0 0 0 0 0 0 0\n}\n"
                                             "Animation\n{\n stand stand full 0 0 (0,0,0,0,0,0,0,0,1) 0 0 0 0 0\n}\n"
                                             "Transition\n{\n default default 0.2\n}\n";
        SetGameTables(&tables);
        SetEntityServerGame(&server);
        for (int i = 0; i < kChars; ++i) {
            auto* record = new EntityRecord;
            record->side = EntityRecord::kServerSide;
            record->serial = static_cast<uint16_t>(1825 + i);
            {
                // The record is current only while the entity is being built; afterwards the
                // entity is reached through record->entity, since the result of CreatePlugin is
                // not kept.
                CurrentRecordScope scope(record);
                CreatePlugin(kPluginEntity, "VSK", 0);
            }
            // The index has to be set before any packing, because the sink writes it into the
            // header of each update.
            record->listIndex = static_cast<uint16_t>(server.main.Add(record));
            KeyValueList keys;
            const std::string name = "guy" + std::to_string(i);
            keys.Append("TargetName", name.c_str());
            // The parameters refer to the key list by address, so the list stays in scope until
            // Init is done.
            const EntityParams params(&keys);
            record->entity->ParseSpawnKeys(0, 0, params);
            record->entity->Init(0, 0, params);
            chars.push_back(AsChar(record->entity));
        }
    }
    void TearDown() override {
        // The entities are released while the server and the tables are still set, and the global
        // pointers are cleared after that.
        server.main.ReleaseAll();
        SetEntityServerGame(nullptr);
        SetGameTables(nullptr);
    }
    void Tick(int n) {
        const float f = static_cast<float>(n);
        for (int i = 0; i < kChars; ++i) {
            Char* c = chars[i];
            c->mPos.value = {f, 0, f};
            c->mCharPos.value = {f + i, 0.5f * f, f};
            c->mCharPos.MarkChanged();
            c->mCharHeading.value = f * 0.001f * static_cast<float>(i);
            c->mCharHeading.MarkChanged();
            c->mServerAimHeading.value = f * 0.002f;
            c->mServerAimHeading.MarkChanged();
            c->mSentActions.value = n & 0x3F;
            c->mSentActions.MarkChanged();
            // Adding the character's number spreads the changes over the ticks: at tick 0 these
            // are characters 0, 5, 10, 15, 20 and 25, at tick 1 numbers 4, 9 and so on.
            if ((n + i) % 5 == 0) {
                c->mHealth.value = static_cast<uint16_t>(100 - n % 50);
                c->mHealth.MarkChanged();
            }
            if ((n + i) % 7 == 0) {
                c->mNextItem.value = static_cast<uint8_t>(n % 3);
                c->mNextItem.MarkChanged();
                c->mHideLocation.FromText(n % 2 ? "closet" : "");
            }
            // Owner 1 matches one of the two client slots packed below, owner 10 neither.
            if (i == 3 && n == 4) c->SetOwnerClient(1);
            if (i == 3 && n == 9) c->SetOwnerClient(10);
            // A change smaller than a float's step is not a change.
            if ((n + i) % 3 == 0) {
                c->mCrouchOffset.value += 0.004f;
                c->mCrouchOffset.MarkChanged();
            }
        }
        // The order matters: changes are checked first, then both clients pack from the same
        // lists, and only then are the lists cleared. Clearing between the clients would take the
        // changes away from the second.
        for (EntityRecord* r : server.changed)
            r->CheckChanged();
        for (int slot = 0; slot < 2; ++slot)
            for (EntityRecord* r : server.changed)
                r->PackForClient(static_cast<uint32_t>(n), slot, sinks[slot]);
        for (EntityRecord* r : server.changed)
            r->ClearChangedList();
        server.changed.clear();
    }

    InstalledFiles files;
    GameTables tables;
    Server server;
    std::vector<Char*> chars;
    ByteSink sinks[2];
};

TEST_F(CharPackBytesTest, TicksPackTheSameBytesForEachClient) {
    // The sinks are never emptied, so sizes and hashes cover everything since tick 0, and a
    // difference carries on into the later checkpoints. At tick 0 client 0 has 3660 bytes more
    // than client 1, which is 122 for each of the 30 characters. From tick 1 to 5, when character
    // 3 gets owner 1, client 1 gains 7034 bytes against 6912, again 122 more.
    struct Checkpoint {
        int tick;
        size_t bytes[2];
        uint64_t hash[2];
    };
    // Taken from the program before its packing was made faster.
    const Checkpoint checkpoints[] = {
        {0, {9306, 5646}, {0x677e01f0d20fcc03ull, 0x70388a8066f942feull}},
        {1, {10862, 7202}, {0xc75a682b71851ac1ull, 0x1b87196902f50becull}},
        {5, {17774, 14236}, {0xd95e21774d885bb1ull, 0x518a7f10531e750cull}},
        {10, {26322, 22784}, {0x099d39dc714cdfc2ull, 0xb04e83a01676b3fbull}},
        {40, {76778, 73240}, {0x93c1895b113057aeull, 0x48c377fc85c3e0bfull}},
    };
    // Starts at -1 because Tick takes the number after the increment, so the first tick run is 0.
    int n = -1;
    for (const Checkpoint& c : checkpoints) {
        while (n < c.tick)
            Tick(++n);
        for (int slot = 0; slot < 2; ++slot) {
            SCOPED_TRACE("tick " + std::to_string(n) + " client " + std::to_string(slot));
            EXPECT_EQ(sinks[slot].bytes.size(), c.bytes[slot]);
            EXPECT_EQ(sinks[slot].Hash(), c.hash[slot]);
        }
    }
}

} // namespace
