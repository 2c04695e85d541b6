// One server tick of the event senders for one client: four sounds, two
// effects and a game event posted, then every sender's change check and
// packing, beside a memcmp of the same ring bytes and a copy of the same
// packed bytes.
#include <benchmark/benchmark.h>

#include "BenchServerGame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/GKeyValue.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/NetVarList.h"
#include "game/entity/tests/MemoryFiles.h"
#include "game/level/EventSenders.h"

namespace {

using Server = PackingServerGame;
using Sink = BenchPackSink;

// Builds the three senders in a small server game and drives whole ticks through them. The game
// tables and server game are installed as globals pointing at members of this struct, so one
// Senders should exist at a time.
struct Senders {
    Senders() {
        files.files->files["sounds.dat"] = "Sounds\n{\n silence silence.wav\n shot shot.wav 100 64 1800 0\n}\n";
        files.files->files["effects.dat"] = "Effects\n{\n default MultiEffects ()\n spark MultiEffects ()\n}\n";
        SetGameTables(&tables);
        SetEntityServerGame(&server);
        for (const char* name : {"SoundSender", "EffectSender", "GameEventSender"}) {
            auto* record = new EntityRecord;
            record->side = EntityRecord::kServerSide;
            // The serial is taken from the count before Add, so the three records get 1825, 1826
            // and 1827.
            record->serial = static_cast<uint16_t>(1825 + server.main.Count());
            {
                // The return value of CreatePlugin is dropped: the new entity reaches its record
                // through this scope, and record->entity is what the casts below read. Created
                // outside the scope, the entity would have no record to join.
                CurrentRecordScope scope(record);
                CreatePlugin(kPluginEntity, name, 0);
            }
            record->listIndex = static_cast<uint16_t>(server.main.Add(record));
        }
        // Positions 0, 1 and 2 follow the order of the class names in the loop above; reordering
        // the names would make these casts wrong.
        sound = static_cast<SoundSender*>(server.main.At(0)->entity);
        effect = static_cast<EffectSender*>(server.main.At(1)->entity);
        events = static_cast<GameEventSender*>(server.main.At(2)->entity);
        // One untimed tick, so the first posting and packing are done before a benchmark starts
        // its loop.
        Tick(0);
    }
    ~Senders() {
        // The globals are cleared while the members they point at still exist, since members are
        // destroyed after this body.
        SetEntityServerGame(nullptr);
        SetGameTables(nullptr);
    }
    void Post(int value) {
        const float f = static_cast<float>(value);
        for (int i = 0; i < 4; ++i) {
            // The tick's value goes into the position, so the events differ from tick to tick:
            // value 2 with i = 3 gives (2, 3, -2).
            const GVector at{f, static_cast<float>(i), -f};
            sound->PostSound(1, &at);
        }
        effect->PostEffect("spark", {f, 0, 0}, {0, 1, 0}, nullptr);
        effect->PostEffect("spark", {0, f, 0}, {0, 1, 0}, "count=3");
        events->Post(11);
    }
    void Tick(int value) {
        Post(value);
        // Packing adds to the sink, so resetting it here leaves size holding the bytes of this
        // tick alone.
        sink.size = 0;
        for (EntityRecord* record : server.changed)
            record->CheckChanged();
        // Checking, packing and clearing are separate passes over the same list; a change list
        // cleared before its record was packed would leave that record nothing to send.
        for (EntityRecord* record : server.changed)
            record->PackForClient(1, 0, sink);
        for (EntityRecord* record : server.changed)
            record->ClearChangedList();
        server.changed.clear();
    }
    InstalledFiles files;
    GameTables tables;
    Server server;
    SoundSender* sound = nullptr;
    EffectSender* effect = nullptr;
    GameEventSender* events = nullptr;
    Sink sink;
};

// The ring bytes of the three senders, as the reference compares them.
constexpr size_t RingBytes() {
    // Whole rings are counted, however many slots one tick fills.
    return SoundSender::kSlots * SoundEventVar::EventRecordSize() +
           EffectSender::kSlots * EffectEventVar::EventRecordSize() +
           GameEventSender::kSlots * GameEventVar::EventRecordSize();
}

void SenderPackOurs(benchmark::State& state) {
    auto senders = std::make_unique<Senders>();
    int value = 1;
    // Construction stays outside the loop; a timed pass covers the posting as well as the check
    // and packing.
    for (auto _ : state) {
        senders->Tick(++value);
        benchmark::DoNotOptimize(senders->sink.bytes.data());
    }
    state.counters["packed_bytes"] = static_cast<double>(senders->sink.size);
}

void SenderPackMemcmp(benchmark::State& state) {
    auto senders = std::make_unique<Senders>();
    // One real tick measures how many packed bytes the copy below has to match.
    senders->Tick(2);
    const size_t packed = senders->sink.size;
    const size_t ringSize = RingBytes();
    // The different fills make the first compare find a change.
    std::vector<uint8_t> current(ringSize, 1), last(ringSize, 0), out(packed);
    int value = 1;
    for (auto _ : state) {
        // The same posting, then the plain compare and copy in place of the change check and packing.
        senders->Post(++value);
        for (EntityRecord* record : senders->server.changed)
            record->ClearChangedList();
        senders->server.changed.clear();
        // A new value in the first bytes makes current differ from last, which holds the previous
        // pass's copy, so the copy branch is taken.
        std::memcpy(current.data(), &value, sizeof value);
        const bool changed = std::memcmp(current.data(), last.data(), ringSize) != 0;
        std::memcpy(last.data(), current.data(), ringSize);
        // The smaller size keeps the read inside current when the packed form is longer than the
        // rings.
        if (changed) std::memcpy(out.data(), current.data(), std::min(packed, ringSize));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["packed_bytes"] = static_cast<double>(packed);
}

} // namespace

BENCHMARK(SenderPackOurs)->Name("sender_pack/ours");
BENCHMARK(SenderPackMemcmp)->Name("sender_pack/memcmp");
BENCHMARK_MAIN();
