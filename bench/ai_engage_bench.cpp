// Engagement planning: 20 armed characters (5 officers, 15 suspects) of the
// test building each re-plan an engagement and a fight from cover against the
// nearest enemy, beside the raw traces those plans issued, recorded once and
// replayed through the same game trace: what the planning adds to its traces.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ManagerTestSupport.h"
#include "ai/nav/NavWorld.h"
#include "game/entity/Trace.h"

namespace {

struct Segment {
    GVector start, end;
    GameEntity* ignore;
    uint32_t flags;
};

// The game's own trace through the test building and its characters (the
// fixture's rooms serve only the cell map), noting every segment while it records.
class RecordingWorld : public FakeNavWorld {
public:
    NavTraceResult Trace(const GVector& s, const GVector& e, GameEntity* ignore, uint32_t flags) override {
        if (recording) segments.push_back({s, e, ignore, flags});
        return Raw(s, e, ignore, flags);
    }
    static NavTraceResult Raw(const GVector& s, const GVector& e, GameEntity* ignore, uint32_t flags) {
        TraceResult r;
        ::Trace(r, s, e, ignore, flags, 0);
        NavTraceResult out;
        out.distance = r.distance;
        out.surface = r.surface1;
        out.hitEntity = r.hitEntity;
        return out;
    }
    bool recording = false;
    std::vector<Segment> segments;
};

class EngageWorld : public ManagerWorldTest {
public:
    void TestBody() override {}
    void Open() {
        SetUp();
        // The same rooms and walls, in a world that records.
        auto recorder = std::make_unique<RecordingWorld>();
        FakeNavWorld* old = nav.release();
        recorder->boxes = std::move(old->boxes);
        recorder->rooms = std::move(old->rooms);
        recorder->doors = std::move(old->doors);
        recorder->waypoints = std::move(old->waypoints);
        recorder->threats = std::move(old->threats);
        recorder->mapName = old->mapName;
        delete old;
        SetNavWorld(recorder.get());
        world = recorder.get();
        nav = std::move(recorder);
        for (int i = 0; i < 5; ++i) Officer(i, i, 10.0f + 18 * i, 10.0f + 10 * i);
        for (int i = 0; i < 15; ++i) Suspect(115.0f + 11 * (i % 6), 12.0f + 22 * (i / 6) + (i % 2) * 6);
        MakeManager();
    }
    void Close() { TearDown(); }
    AI_Entity* Manager() { return manager; }
    RecordingWorld* world = nullptr;
};

// The nearest brain of the other side.
AICombatant* Enemy(AI_Entity& m, AICombatant& b) {
    AICombatant* best = nullptr;
    int64_t bestD = 0;
    auto consider = [&](AICombatant& o) {
        if (!o.position.IsSet()) return;
        const int64_t dx = o.position.x - b.position.x, dz = o.position.z - b.position.z;
        const int64_t d = dx * dx + dz * dz;
        if (!best || d < bestD) best = &o, bestD = d;
    };
    if (b.kind == kBrainOfficer)
        for (int i = 0; i < m.suspectCount; ++i) consider(m.suspects[i]);
    else
        for (int i = 0; i < m.officerCount; ++i) consider(m.officers[i]);
    return best;
}

struct Plans {
    Plans() {
        world.Open();
        m = world.Manager();
        if (!m || !m->IsLive() || m->officerCount != 5 || m->suspectCount != 15) {
            m = nullptr;
            return;
        }
        for (int i = 0; i < m->officerCount; ++i) armed.push_back(&m->officers[i]);
        for (int i = 0; i < m->suspectCount; ++i) armed.push_back(&m->suspects[i]);
        for (AICombatant* b : armed) {
            ArmWithLoadedGun(*b);
            enemies.push_back(Enemy(*m, *b));
        }
        world.world->recording = true;
        Run();
        world.world->recording = false;
    }
    ~Plans() { world.Close(); }

    // Every character plans afresh: an engagement, then a fight from cover.
    void Run() {
        const float now = m->now;
        for (size_t i = 0; i < armed.size(); ++i) {
            AICombatant& b = *armed[i];
            AICombatant* e = enemies[i];
            if (!e) continue;
            b.ResetItemAction();
            b.enemyPoint.Clear();
            b.engagedThisTurn = 0;
            b.EngageTarget(e, e->position, now, 0, 0);
            b.ResetItemAction();
            b.enemyPoint.Clear();
            b.engagedThisTurn = 0;
            b.TakeCoverAndFight(e->position, now, e, 1, 0);
        }
    }
    EngageWorld world;
    AI_Entity* m = nullptr;
    std::vector<AICombatant*> armed;
    std::vector<AICombatant*> enemies;
};

void EngageOurs(benchmark::State& state) {
    Plans plans;
    if (!plans.m) {
        state.SkipWithError("the manager did not bind its 20 characters");
        return;
    }
    for (auto _ : state) plans.Run();
    int armed = 0;
    for (AICombatant* b : plans.armed) armed += b->hasWeapon;
    state.counters["armed"] = armed;
    state.counters["traces"] = static_cast<double>(plans.world.world->segments.size());
}

void EngageTraces(benchmark::State& state) {
    Plans plans;
    if (!plans.m) {
        state.SkipWithError("the manager did not bind its 20 characters");
        return;
    }
    RecordingWorld& w = *plans.world.world;
    for (auto _ : state) {
        int clear = 0;
        for (const Segment& s : w.segments)
            clear += RecordingWorld::Raw(s.start, s.end, s.ignore, s.flags).distance == 1e8f ? 1 : 0;
        benchmark::DoNotOptimize(clear);
    }
}

} // namespace

BENCHMARK(EngageOurs)->Name("ai_engage/ours");
BENCHMARK(EngageTraces)->Name("ai_engage/traces");
BENCHMARK_MAIN();
