// One client frame of a running disco ball at the highest detail inside the
// demo building (fifty facets, ten patches lit where the reflected rays meet
// the walls) beside its ten surface traces called directly.
#include <benchmark/benchmark.h>

#include "DemoBuilding.h"

#include <vector>

#include "game/data/Random.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/Trace.h"
#include "game/level/Fan.h"

namespace {

struct Segment {
    GVector a, b;
    uint32_t flags;
};

class DemoWorld : public WorldCollision {
public:
    GSolidHit RayCast(const GVector& start, const GVector& end, float limit, uint32_t mask) override {
        if (recording) segments.push_back({start, end, mask});
        GSolidHit hit;
        world->RayCast(hit, start, end, limit, mask);
        return hit;
    }
    GWSolid* world = nullptr;
    bool recording = false;
    std::vector<Segment> segments;
};

struct Fixture {
    DemoBuilding demo;
    DemoWorld world;
    EntityRecord* record = nullptr;
    discoball* ball = nullptr;
    float startAngle = 0, startVelocity = 0;

    Fixture() {
        world.world = demo.world;
        SetWorldCollision(&world);
        record = new EntityRecord;
        record->side = EntityRecord::kClientSide;
        {
            CurrentRecordScope scope(record);
            ball = new discoball;
            record->entity = ball;
        }
        const GVector centre = demo.Centre(60.0f);
        ball->mOrigin.value = ball->mPos.value = centre;
        ball->Run();
        // Two spots above the ball, on either side.
        ball->mNumRefLights.value = 2;
        ball->mRefLightPos[0].value = {centre.x - 40, centre.y + 30, centre.z};
        ball->mRefLightPos[1].value = {centre.x + 40, centre.y + 30, centre.z};
        ball->mRefLightColor[0].value = {1, 0.4f, 0.4f};
        ball->mRefLightColor[1].value = {0.4f, 0.4f, 1};
        GameSrand(5);
        ball->ClientStart();
        // One frame's traces, for the direct side; ours turns the ball back to
        // this frame's start each time, so that it makes those same traces.
        startAngle = ball->mAngle.value;
        startVelocity = ball->mAngleVel.value;
        world.recording = true;
        ball->UpdateRenderObject(0.04f);
        world.recording = false;
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void DiscoOurs(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        f.ball->SetAngle(f.startAngle);
        f.ball->mAngleVel.value = f.startVelocity;
        f.ball->UpdateRenderObject(0.04f);
    }
    state.counters["traces"] = static_cast<double>(f.world.segments.size());
}

void DiscoDirectTraces(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        for (const Segment& s : f.world.segments) {
            TraceResult hit;
            benchmark::DoNotOptimize(TraceSurface(hit, s.a, s.b, f.ball, kTraceWorld | s.flags, 0));
        }
    }
    state.counters["traces"] = static_cast<double>(f.world.segments.size());
}

} // namespace

BENCHMARK(DiscoOurs)->Name("discoball_frame_detail2/ours");
BENCHMARK(DiscoDirectTraces)->Name("discoball_frame_detail2/direct_traces");
BENCHMARK_MAIN();
