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

// Compares the entity system's change tracking and packing with plain copying of equally many
// bytes. A World holds the records and entities, and each tick gives every variable a new value,
// lets the changed records queue themselves with the server, and packs them once for each client
// into that client's buffer. The reference appends the same number of six-byte pieces to the same
// kind of buffer. One tick comes to 60,000 bytes a client, or 720,000 for all twelve.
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

// A byte vector that both sides append to in the same way.
class Bytes {
public:
    explicit Bytes(size_t capacity) : storage_(capacity) {}
    // Keeps the storage, so a buffer that has once held a tick takes the next one without
    // allocating.
    void Clear() { size_ = 0; }
    void Append(const uint8_t* data, size_t n) {
        // Grows to twice the size needed: with 10 bytes used of 12, adding 6 makes the storage 32.
        // Growing moves the bytes, so an earlier Data() pointer is no longer valid.
        if (size_ + n > storage_.size()) storage_.resize(2 * (size_ + n));
        std::memcpy(storage_.data() + size_, data, n);
        size_ += n;
    }
    size_t Size() const { return size_; }
    const uint8_t* Data() const { return storage_.data(); }

private:
    std::vector<uint8_t> storage_;
    size_t size_ = 0;
};

constexpr size_t kTickBytes = kEntities * kChangedVars * kPackedSize;

// A client's pending updates: the packed bytes one after another.
class ByteSink : public VariableUpdateSink {
public:
    void AddVariableUpdate(uint32_t, EntityRecord&, uint16_t, const uint8_t* data, uint32_t length) override {
        bytes.Append(data, length);
    }
    Bytes bytes{kTickBytes};
};

struct World {
    World() {
        SetEntityServerGame(&server);
        for (int i = 0; i < kEntities; ++i) {
            auto* record = new EntityRecord;
            record->side = EntityRecord::kServerSide;
            // Makes this record the current one while the entity and its variables are
            // constructed, so it has to come before the new below.
            CurrentRecordScope scope(record);
            entities.push_back(new BenchEntity);
            record->serial = static_cast<uint16_t>(1825 + i);
            record->listIndex = static_cast<uint16_t>(server.main.Add(record));
        }
    }
    ~World() { SetEntityServerGame(nullptr); }

    // The steps depend on their order. Marking the variables fills server.changed, the check runs
    // before any packing, and the change lists are cleared only after the last client, since every
    // client packs from them. Nothing may queue a record during the later loops, because push_back
    // could invalidate the iteration. Emptying the queue at the end keeps records from being
    // packed twice in the next tick.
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
            sinks[client].bytes.Clear();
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
        // The value rises on every tick, so each variable really differs from what it held before.
        world->Tick(++value);
        benchmark::DoNotOptimize(world->sinks[kClients - 1].bytes.Data());
    }
    // Checks the size of the first client's last tick, not its contents; a variable left out or
    // packed twice would show here.
    if (world->sinks[0].bytes.Size() != kTickBytes) state.SkipWithError("bytes differ");
    state.SetBytesProcessed(state.iterations() * kClients * kEntities * kChangedVars * kPackedSize);
}

void EntityPackMemcpy(benchmark::State& state) {
    std::vector<Bytes> sinks(kClients, Bytes(kTickBytes));
    uint8_t packed[kPackedSize] = {};
    int32_t value = 0;
    for (auto _ : state) {
        ++value;
        std::memcpy(packed + 2, &value, 4);
        for (Bytes& sink : sinks) {
            sink.Clear();
            for (int i = 0; i < kEntities * kChangedVars; ++i) {
                // The index stays below 10, so it fits the low byte and packed[1] remains 0; i =
                // 23 gives index 3. Bytes 2 to 5 hold the value set once per tick.
                packed[0] = static_cast<uint8_t>(i % kChangedVars);
                sink.Append(packed, kPackedSize);
            }
        }
        benchmark::DoNotOptimize(sinks[kClients - 1].Data());
    }
    state.SetBytesProcessed(state.iterations() * kClients * kEntities * kChangedVars * kPackedSize);
}

} // namespace

BENCHMARK(EntityPackOurs)->Name("entity_pack/ours");
BENCHMARK(EntityPackMemcpy)->Name("entity_pack/memcpy");

BENCHMARK_MAIN();
