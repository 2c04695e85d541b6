// The server's replication work. server_tick: one tick of the server game
// with 1,000 entities of 10 changed variables each and 12 client links that
// all send (the changed-entity pass, each link's packing and its update
// message), beside appending the same bytes to 12 buffers with memcpy.
// pending_updates_N: a pending-update list of N entities taking one changed
// variable each, writing the update and taking its acknowledgement, beside
// appending the same bytes with memcpy; a list that searched its entries per
// variable would grow quadratically with N.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/GKeyValue.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"
#include "game/app/RemoteClient.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityClass.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/PendingUpdates.h"
#include "game/entity/SharedTickPack.h"
#include "game/entity/UpdateStream.h"

namespace {

constexpr int kEntities = 1000;
constexpr int kChangedVars = 10;
constexpr int kLinks = 12;
constexpr size_t kPackedSize = 6;                             // u16 index + i32
// 6 + 10 * 6 + 2 = 68 bytes for an entity, so one link's update carries 68,000 bytes of entries
// for 1,000 entities.
constexpr size_t kEntryBytes = 6 + kChangedVars * kPackedSize + 2; // head, variables, end marker

class BenchProp : public GameEntity {
public:
    // Each instance passes through SetUp with the one shared sClass; the ten Add calls match the
    // 10 in its EntityClass type, so a field added here needs both changed.
    BenchProp() {
        sClass.SetUp(*this, [this](FieldFiller& f) {
            f.Add<&BenchProp::m0>(*this, "m0", kModeServerToClient, 0);
            f.Add<&BenchProp::m1>(*this, "m1", kModeServerToClient, 0);
            f.Add<&BenchProp::m2>(*this, "m2", kModeServerToClient, 0);
            f.Add<&BenchProp::m3>(*this, "m3", kModeServerToClient, 0);
            f.Add<&BenchProp::m4>(*this, "m4", kModeServerToClient, 0);
            f.Add<&BenchProp::m5>(*this, "m5", kModeServerToClient, 0);
            f.Add<&BenchProp::m6>(*this, "m6", kModeServerToClient, 0);
            f.Add<&BenchProp::m7>(*this, "m7", kModeServerToClient, 0);
            f.Add<&BenchProp::m8>(*this, "m8", kModeServerToClient, 0);
            f.Add<&BenchProp::m9>(*this, "m9", kModeServerToClient, 0);
        });
    }
    ENTITY_CLASS_OPERATIONS(sClass)
    void Set(int32_t value) {
        // Each variable is stored first and announced after, so the notice comes when the new
        // value is already in place. Callers pass a number that rises by one each pass, which
        // makes all ten variables differ from what they held.
        for (NetVarInt* var : {&m0, &m1, &m2, &m3, &m4, &m5, &m6, &m7, &m8, &m9}) {
            var->value = value;
            var->NoticeChange();
        }
    }
    NetVarInt m0, m1, m2, m3, m4, m5, m6, m7, m8, m9;
    static inline EntityClass<10> sClass{"benchprop", 5990, "GameEntity"};
};

// A link's character: only its roster slot matters.
class BenchChar : public GameEntity {
public:
    BenchChar() { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    void ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) override { slot = params.GetInt("Position"); }
    bool IsCharacter() const override { return true; }
    int32_t GetRosterSlot() const override { return slot; }
    // Stays -1 until ParseSpawnKeys reads the Position key that Spawn passed.
    int32_t slot = -1;
    static inline EntityClass<0> sClass{"benchchar", 5991, "GameEntity"};
};

// These objects register the classes during static initialisation, before main, so that Spawn can
// create them by name. Name and number repeat those given to each sClass.
PluginRegistration<GameEntity, BenchProp> gProp(kPluginEntity, "benchprop", 5990);
PluginRegistration<GameEntity, BenchChar> gChar(kPluginEntity, "benchchar", 5991);

// Counts the bytes of every update message and keeps nothing.
class CountingLink : public NetTransport {
public:
    // The link is marked open from the start, as there is no real connection to wait for.
    CountingLink() { SetOpen(1); }
    int Send(const NetMessage& message, int) override {
        // The payload is measured and dropped, and 1 is returned, so the cost of a real transport
        // stays out of the timing.
        bytes += message.payload.Size();
        return 1;
    }
    int Poll(NetInbox&) override { return 1; }
    int Broadcast(const NetMessage&) override { return 1; }
    uint32_t GetStreamThreshold() const override { return 16000; }
    // A full update here is 68,000 bytes of entries plus its header, which fits within this limit.
    uint32_t MaxMessageSize() const override { return 256000; }
    uint32_t MaxDatagramSize() const override { return 512; }
    uint32_t GetUpdateInterval() const override { return 0; }
    size_t bytes = 0;
};

class Host : public ServerHost {
public:
    // Keeps a reference, so the setup must outlive the host; Game declares setup before host for
    // that reason.
    explicit Host(GameSetup& setup) : setup_(setup) {}
    GameSetup& Setup() override { return setup_; }
    int32_t OpenPromptCount() override { return 0; }
    int32_t AppScreen() override { return 6; }
    void PostAppEvent(uint32_t) override {}
    void SetChangeTracking(bool) override {}
    bool AIEnabled() override { return false; }
    bool NoDirectLinks() override { return true; }
    bool BuildLightmapsPending() override { return false; }
    void ClearBuildLightmapsPending() override {}
    void ExecuteCommand(const char*) override {}
    void LoadMissionData() override {}
    bool FileExists(const char*) override { return false; }

private:
    GameSetup& setup_;
};

// Position is appended when given, which is how a character learns its roster slot. The key list
// lives until the call returns, so params may refer to it throughout the spawn. Returns null when
// the server makes no record.
GameEntity* Spawn(GameServer& server, const char* className, const char* position = nullptr) {
    KeyValueList pairs;
    pairs.Append("classname", className);
    if (position) pairs.Append("Position", position);
    EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(&pairs));
    return record ? record->entity : nullptr;
}

// A running server with twelve players, their characters and 1,000 props. Members are declared so
// that each outlives what refers to it: setup before host, and host before server.
struct Game {
    Game() : host(setup) {
        for (int id = 0; id < kLinks; ++id) {
            auto* player = new PlayerInfo;
            player->setup = &setup;
            player->clientId = id;
            // Client id and roster slot are the same number, and the character spawned below with
            // that Position reports the same slot, which ties player and character together.
            player->slot = id;
            player->local = 0;
            player->playerId = 100 + id;
            // The vector keeps its own reference to each link, so the benchmarks can read its byte
            // count while the player uses it as a transport.
            links.push_back(TransportRef<CountingLink>::Adopt(new CountingLink));
            player->SetTransportB(links.back().get());
            setup.AddPlayer(player);
        }
        // The players are already in the setup when the server is built on it.
        server = std::make_unique<GameServer>(&host);
        // Positions are passed as text, "0" to "11", one character for each player's slot.
        for (int id = 0; id < kLinks; ++id)
            Spawn(*server, "benchchar", std::to_string(id).c_str());
        // The raw pointers are kept for Set and not freed here. The cast holds because "benchprop"
        // is registered to BenchProp.
        for (int i = 0; i < kEntities; ++i)
            props.push_back(static_cast<BenchProp*>(Spawn(*server, "benchprop")));
        for (int id = 0; id < kLinks; ++id)
            server->CreateRemoteClients(*setup.PlayerAt(id));
        // Three messages without payload from each link bring its client to the ready state that
        // ServerTickOurs checks. The sequence runs on across links, from 1 to 36.
        uint16_t sequence = 1;
        for (int id = 0; id < kLinks; ++id)
            for (int32_t type : {45, 6, 7})
                server->OnNetMessage(sequence++, 10, static_cast<uint32_t>(id), static_cast<uint32_t>(type), nullptr,
                                     0, kLocalOriginAddress, 0);
        // A first update outside any timing, so that the work of the first send does not fall into
        // the measured loop.
        server->Update();
    }
    ~Game() {
        // The server goes first, because it holds a pointer to host, which refers to setup; the
        // setup is emptied next, while the links vector still holds its references.
        server.reset();
        setup.Reset();
    }

    Preferences prefs;
    GameSetup setup;
    Host host;
    std::vector<TransportRef<CountingLink>> links;
    std::unique_ptr<GameServer> server;
    std::vector<BenchProp*> props;
};

void ServerTickOurs(benchmark::State& state) {
    auto game = std::make_unique<Game>();
    // SkipWithError does not return from the function, but it makes the timed loop below end
    // without running.
    if (!game->server->AllClientsReady()) state.SkipWithError("the links are not ready");
    int32_t value = 0;
    for (auto _ : state) {
        ++value;
        // All 10,000 variables change in each pass, and setting them is part of the measured time.
        for (BenchProp* prop : game->props)
            prop->Set(value);
        // Link 0 is reset because its count is checked after the loop and must then cover one
        // update; link 11's count just keeps growing and serves to keep the result in use.
        game->links[0]->bytes = 0;
        game->server->Update();
        benchmark::DoNotOptimize(game->links[kLinks - 1]->bytes);
    }
    // Each update is its header and one entry per entity.
    if (game->links[0]->bytes < kEntities * kEntryBytes) state.SkipWithError("an update is short");
    // 12 links times 68,000 bytes is 816,000 bytes a pass; message headers are left out, as in the
    // memcpy benchmark, so the two rates compare.
    state.SetBytesProcessed(state.iterations() * kLinks * kEntities * kEntryBytes);
}

// Only the packing and the writing of every link's update, as the tick does
// them (each changed variable packed once, every link writing from those
// bytes); the changes before and the clean-up after are not timed.
void PackWriteOurs(benchmark::State& state) {
    auto game = std::make_unique<Game>();
    GameServer& server = *game->server;
    int32_t value = 0;
    uint32_t sequence = 100;
    size_t bytes = 0;
    SharedTickPack pack;
    for (auto _ : state) {
        // Setting the values and checking for changes happen with the clock stopped.
        state.PauseTiming();
        ++value;
        for (BenchProp* prop : game->props)
            prop->Set(value);
        // The check has to come before Build, which packs from the changed list.
        server.ChangedList().CheckAllChanged();
        state.ResumeTiming();
        // One bit for each client id: (1 << 12) - 1 is 4095, bits 0 to 11.
        pack.Build(server.ChangedList(), (1u << kLinks) - 1);
        for (int id = 0; id < kLinks; ++id) {
            // The result is used without a null check; Game has created a client for each id from
            // 0 to 11.
            RemoteClient* link = server.FindClient(id);
            EntityUpdateBuffer buffer(sequence, 0, 0, false);
            // Reserving the pack's size up front spares the buffer repeated growth while the
            // entries are written.
            buffer.Reserve(pack.Size());
            link->Pending().WriteShared(pack, id, sequence, buffer, server.MainList(), false);
            bytes = buffer.Size();
            benchmark::DoNotOptimize(buffer.Data());
        }
        // Update is not called in this loop, so the clean-up is done by hand: each link's pending
        // entries, then the records' change lists, then the slots of the changed list. Left in
        // place, they would carry over into the next pass.
        state.PauseTiming();
        for (int id = 0; id < kLinks; ++id)
            server.FindClient(id)->Pending().DropUnreliable();
        server.ChangedList().ClearChangedLists();
        for (int32_t i = 0; i < server.ChangedList().Count(); ++i)
            server.ChangedList().ClearAt(i);
        // One number serves all twelve links in a pass and moves on for the next.
        ++sequence;
        // The clock must be running again at the end of the body, because the loop's own end stops
        // it.
        state.ResumeTiming();
    }
    // Looks at the last link's buffer from the last pass, expecting at least 68,000 bytes.
    if (bytes < kEntities * kEntryBytes) state.SkipWithError("an update is short");
    state.SetBytesProcessed(state.iterations() * kLinks * kEntities * kEntryBytes);
}

void ServerTickMemcpy(benchmark::State& state) {
    std::vector<int32_t> values(kEntities * kChangedVars);
    // The extra 6 bytes stand for the update header, making 68,006 bytes a buffer.
    std::vector<std::vector<uint8_t>> buffers(kLinks, std::vector<uint8_t>(kEntities * kEntryBytes + 6));
    // Head, variable indexes and end marker stay zero; just the values are filled in, so the byte
    // count matches a real entry while the contents do not.
    uint8_t entry[kEntryBytes] = {};
    int32_t value = 0;
    for (auto _ : state) {
        ++value;
        for (int32_t& v : values)
            v = value;
        for (std::vector<uint8_t>& buffer : buffers) {
            uint8_t* out = buffer.data() + 6;
            for (int i = 0; i < kEntities; ++i) {
                // A value sits after the 6-byte head and its own 2-byte index: variable 0 at
                // offset 8, variable 9 at offset 62. That one ends at byte 66, leaving the two
                // marker bytes of the 68.
                for (int v = 0; v < kChangedVars; ++v)
                    std::memcpy(entry + 6 + v * kPackedSize + 2, &values[i * kChangedVars + v], 4);
                std::memcpy(out, entry, kEntryBytes);
                out += kEntryBytes;
            }
        }
        benchmark::DoNotOptimize(buffers[kLinks - 1].data());
    }
    state.SetBytesProcessed(state.iterations() * kLinks * kEntities * kEntryBytes);
}

// N entities with one changed variable each, as records of a list.
struct Pending {
    explicit Pending(int n) {
        // No server game is installed, since these records are bare: they have no entity, just a
        // serial and a list index.
        SetEntityServerGame(nullptr);
        for (int i = 0; i < n; ++i) {
            auto* record = new EntityRecord;
            record->side = EntityRecord::kServerSide;
            // At the largest size, 4,000 records, the serials run from 1825 to 5824 and fit in 16
            // bits.
            record->serial = static_cast<uint16_t>(1825 + i);
            record->listIndex = static_cast<uint16_t>(main.Add(record));
        }
    }
    EntityList main{true};
    EntityUpdateList list;
};

void PendingOurs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Pending pending(n);
    uint8_t packed[kPackedSize] = {};
    uint32_t sequence = 1;
    for (auto _ : state) {
        // Each record takes one update for variable 0, all from the same six zero bytes, so the
        // measured work is the list's bookkeeping and not the packing.
        for (int i = 0; i < n; ++i)
            pending.list.AddVariableUpdate(sequence, *pending.main.At(i), 0, packed, sizeof packed);
        EntityUpdateBuffer buffer(sequence, 0, 0, false);
        pending.list.WriteChanges(sequence, buffer, pending.main);
        // The update just written is acknowledged before the next pass adds its changes, so the
        // passes repeat the same cycle of add, write and acknowledge.
        pending.list.Acknowledge(sequence, sequence + 1);
        ++sequence;
        benchmark::DoNotOptimize(buffer.Data());
    }
    // Counted per entity, so the rate stays level between the sizes if the work is linear in n and
    // drops if it is not.
    state.SetItemsProcessed(state.iterations() * n);
}

void PendingMemcpy(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // 6 + 6 + 2 = 14 bytes an entity, so 100 entities need 1,406 bytes with the header.
    const size_t entry = 6 + kPackedSize + 2;
    std::vector<uint8_t> blocks(n * kPackedSize), buffer(6 + n * entry);
    uint8_t head[6] = {};
    for (auto _ : state) {
        // Stands for adding the updates: one block stored for each entity before anything is
        // written out.
        for (int i = 0; i < n; ++i)
            std::memcpy(&blocks[i * kPackedSize], head, kPackedSize);
        uint8_t* out = buffer.data() + 6;
        for (int i = 0; i < n; ++i) {
            std::memcpy(out, head, 6);
            std::memcpy(out + 6, &blocks[i * kPackedSize], kPackedSize);
            // 12 bytes were copied but the step is 14; the two bytes of the end marker keep their
            // initial zero.
            out += entry;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(ServerTickOurs)->Name("server_tick/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ServerTickMemcpy)->Name("server_tick/memcpy")->Unit(benchmark::kMicrosecond);
BENCHMARK(PackWriteOurs)->Name("server_pack_write/ours")->Unit(benchmark::kMicrosecond);
// The same memcpy loop is registered a second time, so that server_pack_write has its own
// reference line under its name.
BENCHMARK(ServerTickMemcpy)->Name("server_pack_write/memcpy")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The names depend on n, so these are registered at run time, and this has to happen before
    // RunSpecifiedBenchmarks. Arg(n) is what the functions read back as range(0).
    for (int n : {100, 1000, 4000}) {
        const std::string work = "pending_updates_" + std::to_string(n);
        benchmark::RegisterBenchmark((work + "/ours").c_str(), PendingOurs)->Arg(n);
        benchmark::RegisterBenchmark((work + "/memcpy").c_str(), PendingMemcpy)->Arg(n);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
