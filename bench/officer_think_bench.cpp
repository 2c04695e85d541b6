// The officers' decision pass of the AI manager: ten officers in six teams in
// the test building over the three-room cell map, the element of each side
// stacking at an office door from the start, then a pair of each side falling
// in behind its walking leader, for 1,000 passes; beside every move order and
// resumed search of that run, noted as it was made and replayed with the same
// arguments: what the teams and the command states add to the path work they
// ask for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "OfficerThinkRun.h"
#include "ai/core/AISlices.h"
#include "ai/nav/CubeCellMap.h"

namespace {

constexpr int kPasses = OfficerThinkRun::kPasses;

// The run's world, opened and closed by hand outside a test run.
class ThinkWorld : public OfficerThinkRun {
public:
    void TestBody() override {}
    bool Open() {
        SetUp();
        return Populate();
    }
    void Close() { TearDown(); }
    AI_Entity& Manager() { return *manager; }
    using OfficerThinkRun::Between;
};

// One path call of the run: a move order with all its arguments, or a resumed search.
struct PathCall {
    int pass;
    int officer;
    bool resume;
    GridPoint from, to, look, via1, via2;
    float time;
    uint8_t crouch, hurry;
    int avoid; // index into the recording's avoid lists
};

struct Recording {
    std::vector<PathCall> calls;
    std::vector<std::unique_ptr<PathPointArray>> avoids;
};

using Clock = std::chrono::steady_clock;

// The run being recorded: the manager and the pass, while its officers think.
AI_Entity* gRecorded = nullptr;
Recording* gRecording = nullptr;
int gPass = 0;

int OfficerIndex(const AI_Entity& m, const void* who, bool path) {
    for (int i = 0; i < m.officerCount; ++i)
        if (who == (path ? static_cast<const void*>(&m.officers[i].mover.path) : &m.officers[i])) return i;
    return -1;
}

void NoteMove(AICharacter& who, const GridPoint& to, float time, const GridPoint& look, const GridPoint& via1,
              const GridPoint& via2, uint8_t crouch, uint8_t hurry, const PathPointArray& avoid) {
    if (!gRecorded) return;
    const int i = OfficerIndex(*gRecorded, &who, false);
    if (i < 0) return;
    auto copy = std::make_unique<PathPointArray>(std::max(avoid.Capacity(), 1));
    copy->CopyFrom(avoid);
    gRecording->avoids.push_back(std::move(copy));
    gRecording->calls.push_back(
        {gPass, i, false, who.position, to, look, via1, via2, time, crouch, hurry, int(gRecording->avoids.size()) - 1});
}

void NoteResume(AIPath& path) {
    if (!gRecorded) return;
    const int i = OfficerIndex(*gRecorded, &path, true);
    if (i < 0) return;
    gRecording->calls.push_back({gPass, i, true, gRecorded->officers[i].position, {}, {}, {}, {}, 0.0f, 0, 0, -1});
}

// The recording run: our own run, with every move order and resumed search of
// the officers' decision passes noted as it is made.
Recording Record() {
    Recording rec;
    ThinkWorld world;
    if (!world.Open()) return rec;
    AI_Entity& m = world.Manager();
    gRecording = &rec;
    SetMoveOrderObserver(NoteMove);
    SetPathContinueObserver(NoteResume);
    for (int pass = 0; pass < kPasses; ++pass) {
        gPass = pass;
        gRecorded = &m;
        m.ThinkTeamsAndOfficers();
        gRecorded = nullptr;
        world.Between(pass);
    }
    SetMoveOrderObserver(nullptr);
    SetPathContinueObserver(nullptr);
    gRecording = nullptr;
    world.Close();
    return rec;
}

void ThinkOurs(benchmark::State& state) {
    for (auto _ : state) {
        ThinkWorld world;
        if (!world.Open()) {
            state.SkipWithError("the manager did not bind its ten officers");
            return;
        }
        AI_Entity& m = world.Manager();
        Clock::duration spent{};
        for (int pass = 0; pass < kPasses; ++pass) {
            const auto start = Clock::now();
            m.ThinkTeamsAndOfficers();
            spent += Clock::now() - start;
            world.Between(pass);
        }
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        world.Close();
    }
}

void ThinkReplay(benchmark::State& state) {
    static const Recording rec = Record();
    const std::vector<PathCall>& calls = rec.calls;
    if (calls.empty()) {
        state.SkipWithError("the recording run made no path calls");
        return;
    }
    for (auto _ : state) {
        ThinkWorld world;
        if (!world.Open()) {
            state.SkipWithError("the manager did not bind its ten officers");
            return;
        }
        AI_Entity& m = world.Manager();
        Clock::duration spent{};
        size_t next = 0;
        for (int pass = 0; pass < kPasses; ++pass) {
            const auto start = Clock::now();
            // The searches stop at the pass's time budget, as in our run.
            if (gCubeCellMap) gCubeCellMap->searchDeadline = SliceDeadline(TheAISlices().officerBudget);
            for (; next < calls.size() && calls[next].pass == pass; ++next) {
                const PathCall& c = calls[next];
                AIOfficer& o = m.officers[c.officer];
                o.position = c.from;
                if (c.resume)
                    o.mover.path.Continue();
                else
                    o.MoveTo(c.to, c.time, c.look, c.via1, c.via2, c.crouch, c.hurry, *rec.avoids[size_t(c.avoid)]);
            }
            spent += Clock::now() - start;
            m.now += testworld::kFrame;
        }
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        world.Close();
    }
}

} // namespace

BENCHMARK(ThinkOurs)->Name("officer_think/ours")->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(ThinkReplay)->Name("officer_think/replay")->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
