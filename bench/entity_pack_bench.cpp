// One server tick of replication: 1,000 entities with 10 changed variables
// each, checked and packed for 12 clients into pending-update buffers, beside
// appending the same bytes to a byte vector with memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarInts.h"

namespace {

constexpr int kEntities = 1000;
constexpr int kChangedVars = 10;
constexpr int kClients = 12;
constexpr size_t kPackedSize = 6; // u16 index + i32

class BenchEntity : public GameEntity {
public:
    NetVarInt vars[kChangedVars] = {NetVarInt(2, 0), NetVarInt(2, 0), NetVarInt(2, 0), NetVarInt(2, 0),
                                    NetVarInt(2, 0), NetVarInt(2, 0), NetVarInt(2, 0), NetVarInt(2, 0),
                                    NetVarInt(2, 0), NetVarInt(2, 0)};
};

class BenchServer : public EntityServerGame {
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

// A client's pending updates: the packed bytes one after another.
class ByteSink : public VariableUpdateSink {
public:
    void AddVariableUpdate(uint32_t, EntityRecord&, uint16_t, const uint8_t* data, uint32_t length) override {
        const size_t at = bytes.size();
        bytes.resize(at + length);
        std::memcpy(bytes.data() + at, data, length);
    }
    std::vector<uint8_t> bytes;
};

struct World {
    World() {
        SetEntityServerGame(&server);
        for (int i = 0; i < kEntities; ++i) {
            auto* record = new EntityRecord;
            record->side = EntityRecord::kServerSide;
            CurrentRecordScope scope(record);
            entities.push_back(new BenchEntity);
            record->serial = static_cast<uint16_t>(1825 + i);
            record->listIndex = static_cast<uint16_t>(server.main.Add(record));
        }
        for (ByteSink& sink : sinks)
            sink.bytes.reserve(kEntities * kChangedVars * kPackedSize);
    }
    ~World() { SetEntityServerGame(nullptr); }

    void Tick(int32_t value) {
        for (BenchEntity* entity : entities) {
            for (NetVarInt& var : entity->vars) {
                var.value = value;
                var.MarkChanged();
            }
        }
        for (EntityRecord* record : server.changed)
            record->CheckChanged();
        for (int client = 0; client < kClients; ++client) {
            sinks[client].bytes.clear();
            for (EntityRecord* record : server.changed)
                record->PackForClient(1, client, sinks[client]);
        }
        for (EntityRecord* record : server.changed)
            record->ClearChangedList();
        server.changed.clear();
    }

    BenchServer server;
    std::vector<BenchEntity*> entities; // owned by their records
    ByteSink sinks[kClients];
};

void EntityPackOurs(benchmark::State& state) {
    auto world = std::make_unique<World>();
    int32_t value = 0;
    for (auto _ : state) {
        world->Tick(++value);
        benchmark::DoNotOptimize(world->sinks[kClients - 1].bytes.data());
    }
    if (world->sinks[0].bytes.size() != kEntities * kChangedVars * kPackedSize) state.SkipWithError("bytes differ");
    state.SetBytesProcessed(state.iterations() * kClients * kEntities * kChangedVars * kPackedSize);
}

void EntityPackMemcpy(benchmark::State& state) {
    std::vector<uint8_t> sinks[kClients];
    for (auto& sink : sinks)
        sink.reserve(kEntities * kChangedVars * kPackedSize);
    uint8_t packed[kPackedSize] = {};
    int32_t value = 0;
    for (auto _ : state) {
        ++value;
        std::memcpy(packed + 2, &value, 4);
        for (auto& sink : sinks) {
            sink.clear();
            for (int i = 0; i < kEntities * kChangedVars; ++i) {
                packed[0] = static_cast<uint8_t>(i % kChangedVars);
                const size_t at = sink.size();
                sink.resize(at + kPackedSize);
                std::memcpy(sink.data() + at, packed, kPackedSize);
            }
        }
        benchmark::DoNotOptimize(sinks[kClients - 1].data());
    }
    state.SetBytesProcessed(state.iterations() * kClients * kEntities * kChangedVars * kPackedSize);
}

} // namespace

BENCHMARK(EntityPackOurs)->Name("entity_pack/ours");
BENCHMARK(EntityPackMemcpy)->Name("entity_pack/memcpy");

BENCHMARK_MAIN();
