// The officers' decision pass of the AI manager: ten officers in six teams in
// the test building over the three-room cell map, the element of each side
// stacking at an office door from the start, then a pair of each side falling
// in behind its walking leader, for 1,000 passes; beside the same move orders
// and search steps replayed from a recording of that run: what the teams and
// the command states add to the path work they ask for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ManagerTestSupport.h"
#include "ai/team/OfficerTeam.h"

namespace {

constexpr int kPasses = 1000;

// The managers' test world, opened and closed by hand outside a test run,
// with the teams' real behaviour.
class ThinkWorld : public ManagerWorldTest {
public:
    void TestBody() override {}
    bool Open() {
        SetUp();
        startOrders.Uninstall();
        InstallOfficerTeams();
        Rooms();
        for (int i = 0; i < 5; ++i)
            Officer(i, i, 12.0f + 18 * i, i % 2 ? 20.0f : 50.0f);
        for (int i = 5; i < 10; ++i)
            Officer(i, i, 200.0f + 10 * (i - 5), i % 2 ? 20.0f : 50.0f);
        MakeManager();
        if (!manager || !manager->IsLive() || manager->officerCount != 10) return false;
        // The side leaders are players, as in a game: no stall watch, and they walk as told.
        for (int leader : {0, 5})
            manager->officers[leader].character->mIsClientControlled.value = 1;
        return true;
    }
    void Close() { TearDown(); }
    AI_Entity& Manager() { return *manager; }

    // Between passes, untimed: the orders of the run, the leaders walking, and
    // one frame of the building with every walking officer carried along.
    void Between(int pass) {
        AI_Entity& m = *manager;
        if (pass == kPasses / 3) {
            m.OrderFallIn(kTeamRed, 0.0f);
            m.OrderFallIn(kTeamGreen, 0.0f);
        }
        if (pass >= kPasses / 3) {
            const float swing = float((pass / 100) % 2 ? -1 : 1) * 0.6f;
            for (int leader : {0, 5}) {
                Char* c = m.officers[leader].character;
                c->mPos.value.z = std::min(60.0f, std::max(10.0f, c->mPos.value.z + swing));
            }
        }
        for (int i = 0; i < m.officerCount; ++i) {
            Char* c = m.officers[i].character;
            if (!c || c->MoveToController().GetMode() != CharMoveTo::kWalking) continue;
            const GVector& d = c->MoveToController().GetDirection();
            const float step = kWalkSpeed * testworld::kFrame;
            c->mPos.value = {c->mPos.value.x + d.x * step, c->mPos.value.y, c->mPos.value.z + d.z * step};
        }
        Step();
        m.now = app.gameTime;
    }
};

// One path call of the run: a move order (as the mover kept it) or a search step.
struct PathCall {
    int pass;
    int officer;
    bool resume;
    GridPoint from, to, look;
    uint8_t crouch, hurry;
};

using Clock = std::chrono::steady_clock;

// The recording run: the manager's pass made by hand, entry by entry, noting
// each officer's new move orders and resumed searches.
std::vector<PathCall> Record() {
    std::vector<PathCall> calls;
    ThinkWorld world;
    if (!world.Open()) return calls;
    AI_Entity& m = world.Manager();
    auto orderOf = [](const AIOfficer& o) { return std::make_pair(o.mover.orderFrom, o.mover.orderTo); };
    auto same = [](const GridPoint& a, const GridPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    for (int pass = 0; pass < kPasses; ++pass) {
        auto watch = [&](auto&& step) {
            std::pair<GridPoint, GridPoint> before[kMaxOfficers];
            GridPoint at[kMaxOfficers];
            bool searching[kMaxOfficers];
            for (int i = 0; i < m.officerCount; ++i) {
                before[i] = orderOf(m.officers[i]);
                at[i] = m.officers[i].position;
                searching[i] = m.officers[i].mover.IsSearching();
            }
            step();
            for (int i = 0; i < m.officerCount; ++i) {
                const AIOfficer& o = m.officers[i];
                if (searching[i]) calls.push_back({pass, i, true, at[i], {}, {}, 0, 0});
                const auto after = orderOf(o);
                if (!same(after.first, before[i].first) || !same(after.second, before[i].second))
                    calls.push_back({pass, i, false, after.first, after.second, o.mover.lookPoint, o.mover.crouch,
                                     o.mover.hurry});
            }
        };
        for (int t = 0; t < kTeamCount; ++t)
            watch([&] { m.teams[t]->Update(m.now); });
        for (int i = 0; i < m.officerCount; ++i) {
            AIOfficer& o = m.officers[i];
            if (o.IsPlaced() && o.IsActive()) watch([&] { o.ChooseBehaviour(m.now); });
        }
        watch([&] { world.Between(pass); });
    }
    world.Close();
    return calls;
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
    static const std::vector<PathCall> calls = Record();
    if (calls.empty()) {
        state.SkipWithError("the recording run made no path calls");
        return;
    }
    const PathPointArray none(0);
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
            for (; next < calls.size() && calls[next].pass == pass; ++next) {
                const PathCall& c = calls[next];
                AIOfficer& o = m.officers[c.officer];
                o.position = c.from;
                if (c.resume) {
                    if (o.mover.IsSearching()) o.mover.path.Continue();
                } else {
                    o.MoveTo(c.to, m.now, c.look, GridPoint{}, GridPoint{}, c.crouch, c.hurry, none);
                }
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
