// One server tick of character replication for one client: 30 characters
// (the actor's variables, the character's fields, the empty hand) whose
// place, headings and actions change every tick, change-checked and packed,
// beside a reference that writes the same fields into a plain block of the
// same state, memcmps and copies it and copies the same packed bytes.
#include <benchmark/benchmark.h>

#include "BenchServerGame.h"

#include <cstring>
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
#include "game/entity/tests/MemoryFiles.h"

namespace {

// Changes a few variables on every character, then times the search for changes and the packing of
// what was found. Crowd::Tick does all of this for the engine's side: it writes the values, walks
// the records waiting in server.changed and leaves the packed bytes in the sink. The reference
// uses a Crowd only before its loop, to learn how large the state and one packed tick are, and
// then works on plain byte blocks of those sizes. Crowd registers its tables and server globally,
// so only one may be alive at a time.
constexpr int kChars = 30;

using Server = PackingServerGame;
using Sink = BenchPackSink;

struct Crowd {
    Crowd() {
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
                // The record is made current while the plugin is created, since CreatePlugin takes
                // no record; the entity is then reached through record->entity.
                CurrentRecordScope scope(record);
                CreatePlugin(kPluginEntity, "VSK", 0);
            }
            record->listIndex = static_cast<uint16_t>(server.main.Add(record));
            KeyValueList keys;
            const std::string name = "guy" + std::to_string(i);
            keys.Append("TargetName", name.c_str());
            const EntityParams params(&keys);
            record->entity->ParseSpawnKeys(0, 0, params);
            record->entity->Init(0, 0, params);
            chars.push_back(AsChar(record->entity));
        }
        // Whatever spawning left in server.changed is packed and cleared here, so the timed ticks
        // start without it.
        Tick(0);
    }
    ~Crowd() {
        // Both globals point into this object, so they are reset before its members go.
        SetEntityServerGame(nullptr);
        SetGameTables(nullptr);
    }
    // Works in a fixed order: write, check, pack, clear. With value 100 the place is (100, 0,
    // 100), the headings are about 0.1 and 0.2, and the actions are 100 & 0x3F = 36. Successive
    // values must differ, or there is no change to find.
    void Tick(int value) {
        const float f = static_cast<float>(value);
        for (Char* c : chars) {
            c->mPos.value = {f, 0, f};
            c->mCharPos.value = c->mPos.value;
            c->mCharPos.MarkChanged();
            c->mCharHeading.value = f * 0.001f;
            c->mCharHeading.MarkChanged();
            c->mServerAimHeading.value = f * 0.002f;
            c->mServerAimHeading.MarkChanged();
            c->mSentActions.value = value & 0x3F;
            c->mSentActions.MarkChanged();
        }
        // Emptied at the start of each tick, so the size read afterwards is that of one tick and
        // not a running total.
        sink.size = 0;
        for (EntityRecord* record : server.changed)
            record->CheckChanged();
        for (EntityRecord* record : server.changed)
            record->PackForClient(1, 0, sink);
        // The changed lists are cleared only after packing has read them, and the queue itself
        // last, because all three loops walk it.
        for (EntityRecord* record : server.changed)
            record->ClearChangedList();
        server.changed.clear();
    }
    InstalledFiles files;
    GameTables tables;
    Server server;
    std::vector<Char*> chars;
    Sink sink;
};

// The bytes of every character's sendable state, as the reference compares them.
size_t StateBytes(Crowd& crowd) {
    // Sums what Pack returns for each server-to-client variable, changed or not. The bytes go to a
    // scratch buffer and are dropped; empty slots in the list are skipped.
    size_t total = 0;
    for (Char* c : crowd.chars) {
        EntityRecord* record = c->Record();
        for (int32_t i = 0; i < record->variables.Count(); ++i) {
            NetVar* v = record->variables.At(i);
            uint8_t buffer[256];
            if (v && v->Mode() == kModeServerToClient) total += v->Pack(buffer, sizeof buffer);
        }
    }
    return total;
}

void CharPackOurs(benchmark::State& state) {
    auto crowd = std::make_unique<Crowd>();
    // The increment comes before the first use, so timing starts at 2, a new value after the
    // constructor's Tick(0). The reference counts from the same number.
    int value = 1;
    for (auto _ : state) {
        crowd->Tick(++value);
        benchmark::DoNotOptimize(crowd->sink.bytes.data());
    }
    state.counters["packed_bytes"] = static_cast<double>(crowd->sink.size);
}

void CharPackMemcmp(benchmark::State& state) {
    auto crowd = std::make_unique<Crowd>();
    crowd->Tick(2);
    const size_t packed = crowd->sink.size;
    const size_t stateSize = StateBytes(*crowd);
    // The blocks start out different, ones against zeros. After the first pass they match except
    // for the fields that the loop writes.
    std::vector<uint8_t> current(stateSize, 1), last(stateSize, 0), out(packed);
    // Each character's share of the state, where the tick writes the same
    // five fields as ours does: place, character place, two headings, actions.
    const size_t share = stateSize / kChars;
    int value = 1;
    for (auto _ : state) {
        ++value;
        const float f = static_cast<float>(value);
        const GVector place{f, 0, f};
        const float heading = f * 0.001f, aim = f * 0.002f;
        const int32_t actions = value & 0x3F;
        for (int i = 0; i < kChars; ++i) {
            uint8_t* at = current.data() + i * share;
            // Two places of 12 bytes, two headings and the actions fill bytes 0 to 35, so a
            // character's share has to be at least 36 bytes for the last one to stay inside the
            // block.
            std::memcpy(at, &place, sizeof place);
            std::memcpy(at + 12, &place, sizeof place);
            std::memcpy(at + 24, &heading, sizeof heading);
            std::memcpy(at + 28, &aim, sizeof aim);
            std::memcpy(at + 32, &actions, sizeof actions);
        }
        // One comparison answers for all thirty characters, where the engine checks record by
        // record.
        const bool changed = std::memcmp(current.data(), last.data(), stateSize) != 0;
        std::memcpy(last.data(), current.data(), stateSize);
        // The smaller size keeps the copy inside both blocks: out holds packed bytes and current
        // holds stateSize. The bytes copied are simply the front of the state, as many as a packed
        // tick has.
        if (changed) std::memcpy(out.data(), current.data(), std::min(packed, stateSize));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["packed_bytes"] = static_cast<double>(packed);
}

} // namespace

// One iteration is one tick for all thirty characters, so divide by 30 for the cost of one.
BENCHMARK(CharPackOurs)->Name("char_pack_30/ours");
BENCHMARK(CharPackMemcmp)->Name("char_pack_30/memcmp");
BENCHMARK_MAIN();
