// The manager's pass over suspects and civilians: 50 of each spread over a
// map of 30 rooms (six by five, open to each other) with five officers among
// them, the pass's sight and decisions timed frame by frame while the whole
// cycle runs. The reference is the pass's own budget: its 99th percentile
// against the time the pass is given (a share by count plus the others'
// budget), plus 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "ManagerTestSupport.h"

namespace {

constexpr int kColumns = 6, kRows = 5, kEach = 50;
constexpr float kWidth = 256.0f / kColumns, kDepth = 256.0f / kRows;

// The hall of the test building cut into 30 rooms, side by side with no
// walls between them, one node at each room's middle.
void BuildRooms(FakeNavWorld& w) {
    w.mapName = "others_pass_rooms";
    w.AddBox({-40, -10, -40}, {296, 0.2f, 296}, 0);
    for (int i = 0; i < kColumns; ++i)
        for (int j = 0; j < kRows; ++j) {
            const float x0 = i * kWidth, z0 = j * kDepth;
            char name[16];
            std::snprintf(name, sizeof name, "room%d_%d", i, j);
            w.AddRoom(name, {x0, 0, z0}, {x0 + kWidth - 0.5f, 100, z0 + kDepth - 0.5f});
            w.AddWaypoint(name, {x0 + kWidth / 2 + 0.2f, 16.7f, z0 + kDepth / 2 + 0.2f});
        }
    w.AddBox({-10, 0, -6}, {266, 100, -1}, 128);
    w.AddBox({-10, 0, 257}, {266, 100, 262}, 128);
    w.AddBox({-6, 0, -10}, {-1, 100, 266}, 128);
    w.AddBox({257, 0, -10}, {262, 100, 266}, 128);
}

// The managers' test world over the 30-room map instead of the three rooms.
class OthersWorld : public ManagerWorldTest {
public:
    void TestBody() override {}
    bool Open() {
        SetUp();
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk_others_pass_bench";
        std::filesystem::create_directories(folder);
        plat::SetCurrentDirectory(folder.string());
        gCubeCellMap = nullptr;
        nav.reset();
        nav = std::make_unique<FakeNavWorld>();
        BuildRooms(*nav);
        rooms = std::make_unique<CubeCellMap>();
        if (!rooms->Load(true) || rooms->cellCount < kColumns * kRows) return false;
        gCubeCellMap = rooms.get();
        // Each room holds three or four people, suspects and civilians alternating.
        for (int k = 0; k < 2 * kEach; ++k) {
            const int room = k % (kColumns * kRows), slot = k / (kColumns * kRows);
            const float x = (room % kColumns) * kWidth + 10.0f + 8.0f * slot;
            const float z = (room / kColumns) * kDepth + 12.0f + 9.0f * (slot % 2);
            if (k % 2 == 0) Suspect(x, z);
            else Civilian(x, z);
        }
        // Five officers along the middle row give the suspects someone to fight and the civilians someone to fear.
        for (int i = 0; i < 5; ++i) Officer(i, i, 30.0f + kWidth * i, 2 * kDepth + 30.0f);
        MakeManager();
        return manager && manager->IsLive() && manager->suspectCount == kEach && manager->civilianCount == kEach;
    }
    void Close() {
        gCubeCellMap = nullptr;
        TearDown();
        rooms.reset();
    }
    AI_Entity* Manager() { return manager; }
    std::unique_ptr<CubeCellMap> rooms;
};

void OthersPass(benchmark::State& state) {
    OthersWorld world;
    if (!world.Open()) {
        state.SkipWithError("the 30-room map or its 100 characters did not come up");
        world.Close();
        return;
    }
    AI_Entity& m = *world.Manager();
    // A cycle first, so that the pass meets characters that have looked about.
    for (int f = 0; f < 4; ++f) m.UpdateAI(0.04f);
    std::vector<double> passes;
    for (auto _ : state) {
        state.PauseTiming();
        m.UpdateAI(0.04f);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        m.UpdateOtherSight();
        m.ThinkSuspectsAndCivilians();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        passes.push_back(ms);
    }
    std::sort(passes.begin(), passes.end());
    const AISliceState& slices = TheAISlices();
    const double budget = m.othersCount[1] / 8 + slices.othersBudget - 1;
    state.counters["p99_ms"] = passes.empty() ? 0.0 : passes[(passes.size() * 99) / 100];
    state.counters["budget_plus_1_ms"] = budget + 1;
    state.counters["others"] = m.othersCount[1];
    int deciding = 0;
    for (int i = 0; i < m.suspectCount; ++i) deciding += m.suspects[i].IsPlaced() && m.suspects[i].IsActive();
    for (int i = 0; i < m.civilianCount; ++i) deciding += m.civilians[i].IsPlaced() && m.civilians[i].IsActive();
    state.counters["deciding"] = deciding;
    world.Close();
}

} // namespace

BENCHMARK(OthersPass)->Name("ai_others_pass_100/ours")->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK_MAIN();
