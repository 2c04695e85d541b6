// A full four-frame cycle of the AI manager with 20 characters (5 officers,
// 10 suspects, 5 civilians) in the test building over the three-room cell
// map, no pass cut by its budget, beside the same sight tests and body ticks
// made directly: what the manager's slices and tables add to their work.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "ManagerTestSupport.h"
#include "ai/core/AILineOfFire.h"

namespace {

// The managers' test world, opened and closed by hand outside a test run.
class FrameWorld : public ManagerWorldTest {
public:
    void TestBody() override {}
    void Open() {
        SetUp();
        for (int i = 0; i < 5; ++i) Officer(i, i, 10.0f + 20 * i, 10.0f + 8 * i);
        for (int i = 0; i < 10; ++i) Suspect(i < 5 ? 20.0f + 15 * i : 120.0f + 12 * (i - 5), i < 5 ? 60.0f : 30.0f);
        for (int i = 0; i < 5; ++i) Civilian(190.0f + 12 * i, 20.0f + 8 * i);
        MakeManager();
    }
    void Close() { TearDown(); }
    AI_Entity* Manager() { return manager; }
};

void Cycle(AI_Entity& m) {
    for (int f = 0; f < 4; ++f) m.UpdateAI(0.04f);
}

std::vector<std::pair<AICharacter*, AICharacter*>>* gRecorded = nullptr;

void Record(AICharacter& looker, AICharacter& target) {
    gRecorded->emplace_back(&looker, &target);
}

struct Frames {
    Frames() {
        world.Open();
        m = world.Manager();
        if (!m || !m->IsLive() || m->officerCount != 5 || m->suspectCount != 10 || m->civilianCount != 5) m = nullptr;
        if (!m) return;
        // One cycle first, so that both ways meet the same alerted lookers; a second
        // records which sight questions a cycle asks, for the direct way to ask them.
        Cycle(*m);
        gRecorded = &looks;
        SetLineOfSightObserver(Record);
        Cycle(*m);
        SetLineOfSightObserver(nullptr);
        gRecorded = nullptr;
    }
    ~Frames() { world.Close(); }
    FrameWorld world;
    AI_Entity* m = nullptr;
    std::vector<std::pair<AICharacter*, AICharacter*>> looks;
};

// The cycle's own sight questions, asked straight, then every brain's body tick.
void Direct(Frames& frames) {
    AI_Entity& m = *frames.m;
    int seen = 0;
    for (const auto& [looker, target] : frames.looks)
        seen += looker->CheckLineOfSight(*target) ? 1 : 0;
    for (int i = 0; i < m.officerCount; ++i) m.officers[i].UpdateMovement(m.now, 0);
    for (int i = 0; i < m.suspectCount; ++i) m.suspects[i].UpdateMovement(m.now, 0);
    for (int i = 0; i < m.civilianCount; ++i) m.civilians[i].UpdateMovement(m.now, 0);
    benchmark::DoNotOptimize(seen);
}

void FrameOurs(benchmark::State& state) {
    Frames frames;
    if (!frames.m) {
        state.SkipWithError("the manager did not bind its 20 characters");
        return;
    }
    for (auto _ : state) Cycle(*frames.m);
    // The same counter as its partner's: the table reporters want one set of columns for both.
    state.counters["looks"] = static_cast<double>(frames.looks.size());
}

void FrameDirect(benchmark::State& state) {
    Frames frames;
    if (!frames.m) {
        state.SkipWithError("the manager did not bind its 20 characters");
        return;
    }
    for (auto _ : state) Direct(frames);
    state.counters["looks"] = static_cast<double>(frames.looks.size());
}

} // namespace

BENCHMARK(FrameOurs)->Name("ai_frame/ours");
BENCHMARK(FrameDirect)->Name("ai_frame/direct");
BENCHMARK_MAIN();
