/*
 * Tests a trace along a segment that gives the nearest hit among the world and the actors. The
 * fakes record what they are asked, so the tests check the work done as well as the result: sphere
 * tests pick candidates from the actor list, then ray tests run in order of sphere entry until a
 * hit lies before the next sphere. Trace and TraceSurface answer one segment, TraceRun answers
 * several after one look-up, and the frame statistics count the rays of both sides. Tests that
 * change the client or server game set it back before they end.
 */
#include <cstring>

#include "ActorFakes.h"
#include "game/entity/FrameStats.h"

namespace {

// The low byte, 0x88, is the content mask; the flags above it choose what is traced.
constexpr uint32_t kWorldAndActors = kTraceWorld | kTraceActorBounds | 0x88;
const GVector kStart{0, 0, 0};
// The segment runs 100 units along z from the origin, so the z of an actor is its depth on the
// segment. Results hold squared distances: a hit at depth 20 reads 400.
const GVector kEnd{0, 0, 100};

class TraceTest : public ActorTest {
protected:
    // The squared distance z * z holds only for a trace that starts at the origin, as kStart does.
    GSolidHit WorldHitAt(float z) {
        GSolidHit hit;
        hit.point = {0, 0, z};
        hit.distanceSquared = z * z;
        hit.startSolid = 1;
        hit.contents = 0x88;
        hit.surfaceType = 3;
        hit.normal = {0, 0, -1};
        return hit;
    }
};

} // namespace

TEST_F(TraceTest, FlagsWithoutWorldOrActorsHitNothing) {
    AddServerActor({0, 0, 10});
    world.rayHit = WorldHitAt(5);
    TraceResult r;
    // A made-up address that is only compared, never followed. It shows that Trace clears a stale
    // entity instead of leaving it.
    r.hitEntity = reinterpret_cast<GameEntity*>(&r);
    // A content mask and the precise-bounds flag select nothing by themselves, so the world must
    // not even be asked.
    Trace(r, kStart, kEnd, nullptr, 0x88 | kTraceActorPreciseBounds, 0);
    // 1e8 is the distance of a result without a hit. Being squared, it stands for 10,000 units.
    EXPECT_EQ(r.distance, 1e8f);
    EXPECT_EQ(r.hitEntity, nullptr);
    EXPECT_EQ(r.surface0 | r.surface1 | r.surface2 | r.part, 0u);
    EXPECT_EQ(world.rays, 0);
}

TEST_F(TraceTest, WorldHitKeepsItsSurfaceAndMask) {
    world.rayHit = WorldHitAt(20);
    TraceResult r;
    // 0x1FF has one bit more than the content mask, which makes the cut to the low byte visible.
    Trace(r, kStart, kEnd, nullptr, kTraceWorld | 0x1FF, 0);
    EXPECT_EQ(world.lastMask, 0xFFu) << "only the low byte is the content mask";
    EXPECT_EQ(world.lastLimit, 1e8f);
    EXPECT_FLOAT_EQ(r.distance, 400.0f);
    EXPECT_EQ(r.point.z, 20.0f);
    // The three surface fields carry startSolid, contents and surfaceType of the world's hit, in
    // that order.
    EXPECT_EQ(r.surface0, 1u);
    EXPECT_EQ(r.surface1, 0x88u);
    EXPECT_EQ(r.surface2, 3u);
    EXPECT_EQ(r.normal.z, -1.0f);
    EXPECT_EQ(r.hitEntity, nullptr);
}

TEST_F(TraceTest, TracerIsNeverHitAndArgumentReachesActors) {
    FakeActor* self = AddServerActor({0, 0, 0});
    FakeActor* other = AddServerActor({0, 0, 30});
    TraceResult r;
    Trace(r, kStart, kEnd, self, kWorldAndActors, 77);
    // The tracer stands on the start point, in the way of its own trace. It has to be left out
    // before the sphere test, not after it.
    EXPECT_EQ(self->sphereTests + self->rayTests, 0);
    EXPECT_EQ(r.hitEntity, other);
    // The hit lies where the segment enters the sphere, one unit before the centre at 30, and 29
    // squared is 841.
    EXPECT_FLOAT_EQ(r.distance, 29.0f * 29.0f);
    EXPECT_EQ(r.part, 7u);
    EXPECT_EQ(other->lastArgument, 77u);

    // The actor moves without being listed again, so the next trace has to read its position anew.
    // The same result object is used, so the earlier hit must be cleared as well.
    other->pos = {50, 0, 0};
    Trace(r, kStart, kEnd, self, kWorldAndActors, 0);
    EXPECT_EQ(r.distance, 1e8f) << "only the tracer's own bounds lie on the segment";
    EXPECT_EQ(r.hitEntity, nullptr);
}

TEST_F(TraceTest, OnlyTheFirstFiftyActorsInListOrderAreConsidered) {
    std::vector<FakeActor*> actors;
    // Listed far to near, so the nearest ten lie beyond the cap.
    for (int i = 0; i < 60; ++i)
        actors.push_back(AddServerActor({0, 0, 95.0f - i}, 0.4f));
    TraceResult r;
    Trace(r, kStart, kEnd, nullptr, kWorldAndActors, 0);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(actors[i]->sphereTests, i < 50 ? 1 : 0) << i;
    // Actor 49 stands at 95 - 49 = 46. Actors 50 to 59, at 45 down to 36, are nearer but past the
    // cap, so the order of the list decides the answer here.
    EXPECT_EQ(r.hitEntity, actors[49]) << "the nearest of the fifty";
    EXPECT_EQ(actors[49]->rayTests, 1);
    // The hit on actor 49 is at 46 - 0.4 = 45.6, while the sphere of actor 48 begins only at 47 -
    // 0.4 = 46.6. Nothing in it could be nearer.
    EXPECT_EQ(actors[48]->rayTests, 0) << "a hit before the next sphere ends the pass";
}

TEST_F(TraceTest, WorldHitBeforeEverySphereStaysAsTheWorldGaveIt) {
    FakeActor* a = AddServerActor({0, 0, 30});
    world.rayHit = WorldHitAt(10);
    TraceResult r;
    Trace(r, kStart, kEnd, nullptr, kWorldAndActors, 0);
    // The sphere is entered at 29, behind the world's hit at 10. The sphere test has to run to
    // find that out, but the costlier ray test is then not needed.
    EXPECT_EQ(a->sphereTests, 1);
    EXPECT_EQ(a->rayTests, 0);
    EXPECT_FLOAT_EQ(r.distance, 100.0f);
    EXPECT_EQ(r.hitEntity, nullptr);
    EXPECT_EQ(r.surface1, 0x88u);
    EXPECT_EQ(r.part, 0u);
}

TEST_F(TraceTest, EarlyStopKeepsTheNearestHit) {
    // hitDepth counts from the entry into the sphere: z 10, radius 3 and depth 5 mean an entry at
    // 7 and a hit at 12. With solid false the segment meets the sphere but the ray test misses.
    struct Sphere {
        float z, radius;
        bool solid;
        float hitDepth;
    };
    struct Case {
        const char* what;
        std::vector<Sphere> spheres; // in list order
        // An index into spheres; a negative one would stand for no hit.
        int expectedHit;
        // Expected ray tests per sphere, in list order and not in the order of entry.
        std::vector<int> rayTests;
    };
    const Case cases[] = {
        {"apart: the second is not tested", {{10, 1, true, 0}, {20, 1, true, 0}}, 0, {1, 0}},
        {"listed far first: sorted by entry", {{20, 1, true, 0}, {10, 1, true, 0}}, 1, {0, 1}},
        {"a miss goes on to the next", {{10, 1, false, 0}, {20, 1, true, 0}}, 1, {1, 1}},
        {"overlapping, the hit before the next entry", {{10, 3, true, 0}, {11, 1, true, 0}}, 0, {1, 0}},
        {"overlapping, the next can be nearer", {{10, 3, true, 5}, {11, 1, true, 0}}, 1, {1, 1}},
        // A deep hit in a big sphere; a small miss between must not end the pass before the third.
        {"a nearer sphere behind a miss", {{40, 39, true, 30}, {2, 0.5f, false, 0}, {4, 0.5f, true, 0}}, 2, {1, 1, 1}},
    };
    // In the last row the entries are 1, 1.5 and 3.5. The first actor is hit at 31, the second is
    // missed, and the third is hit at 3.5. The stop rule must compare the nearest hit so far, 31,
    // with the next entry; a rule that stopped after the miss would keep the wrong actor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives through all rows, so actors of the row before would still be listed
        // and take part.
        ClearServerActors();
        std::vector<FakeActor*> actors;
        for (const Sphere& s : c.spheres) {
            actors.push_back(AddServerActor({0, 0, s.z}, s.radius));
            actors.back()->rayHit = s.solid;
            actors.back()->hitDepth = s.hitDepth;
        }
        TraceResult r;
        Trace(r, kStart, kEnd, nullptr, kWorldAndActors, 0);
        EXPECT_EQ(r.hitEntity, c.expectedHit < 0 ? nullptr : actors[c.expectedHit]);
        for (size_t i = 0; i < actors.size(); ++i)
            EXPECT_EQ(actors[i]->rayTests, c.rayTests[i]) << i;
    }
}

TEST_F(TraceTest, ActorListFollowsTheGamesAndTheTracer) {
    SetEntityClientGame(&client);
    FakeActor* onServer = AddServerActor({0, 0, 10});
    FakeActor* onClient = AddClientActor({0, 0, 20});
    FakeActor* clientTracer = AddClientActor({0, 0, -50});
    TraceResult r;
    // Without a tracer, Trace uses the server's actors as long as there is a server game.
    EXPECT_EQ(Trace(r, kStart, kEnd, nullptr, kWorldAndActors, 0).hitEntity, onServer);
    EXPECT_EQ(Trace(r, kStart, kEnd, clientTracer, kWorldAndActors, 0).hitEntity, onClient)
        << "a client tracer traces the client's actors";
    // TraceSurface goes to the client's actors even with a server game set and no tracer.
    EXPECT_EQ(TraceSurface(r, kStart, kEnd, nullptr, kWorldAndActors, 0).hitEntity, onClient);
    SetEntityServerGame(nullptr);
    // With no server game, Trace falls back to the client's list.
    EXPECT_EQ(Trace(r, kStart, kEnd, nullptr, kWorldAndActors, 0).hitEntity, onClient);
    SetEntityClientGame(nullptr);
    // With neither game there is no list to walk, and the result must drop the actor it held from
    // the trace before.
    EXPECT_EQ(Trace(r, kStart, kEnd, nullptr, kWorldAndActors, 0).hitEntity, nullptr);
    // Gives back the server game taken away above; the client game stays null.
    SetEntityServerGame(&server);
}

TEST_F(TraceTest, BothEntriesCountIntoTheFrameStatistics) {
    RestartFrameStats();
    TraceResult r;
    // Flags of 0 select nothing to trace, yet the call still counts as a ray.
    for (int i = 0; i < 3; ++i)
        Trace(r, kStart, kEnd, nullptr, 0, 0);
    TraceSurface(r, kStart, kEnd, nullptr, 0, 0);
    const FrameStats& stats = TheFrameStats();
    // Trace counts on the first counter and TraceSurface on the client one. All of it falls in one
    // frame since the restart, so this frame, total and peak agree.
    for (auto [counter, count] : {std::pair{kStatTraceRay, 3u}, std::pair{kStatClientTraceRay, 1u}}) {
        EXPECT_EQ(stats.counters[counter].thisFrame, count);
        EXPECT_EQ(stats.counters[counter].total, count);
        EXPECT_EQ(stats.counters[counter].peak, count);
    }
}

TEST_F(TraceTest, ACountRunHoldsBackItsRaysUntilTheOutermostEnds) {
    RestartFrameStats();
    const FrameStats& stats = TheFrameStats();
    {
        // While a run is open, CountTraceRay only collects; the statistics get the sum when the
        // outermost run goes out of scope. The argument picks the counter: true is the client's.
        TraceCountRun outer;
        CountTraceRay(false);
        {
            TraceCountRun inner;
            CountTraceRay(false);
            CountTraceRay(true);
        }
        EXPECT_EQ(stats.counters[kStatTraceRay].thisFrame, 0u) << "the inner run's end hands nothing over";
        TraceResult r;
        Trace(r, kStart, kEnd, nullptr, 0, 0);
        EXPECT_EQ(stats.counters[kStatTraceRay].thisFrame, 1u) << "a full trace counts at once";
    }
    // The outer run's end adds its held-back rays to the one already counted: 1 from the outer
    // scope, 1 from the inner and 1 full trace make 3, beside 1 for the client.
    for (auto [counter, count] : {std::pair{kStatTraceRay, 3u}, std::pair{kStatClientTraceRay, 1u}}) {
        EXPECT_EQ(stats.counters[counter].thisFrame, count);
        EXPECT_EQ(stats.counters[counter].total, count);
        EXPECT_EQ(stats.counters[counter].peak, count);
    }
    CountTraceRay(false);
    EXPECT_EQ(stats.counters[kStatTraceRay].thisFrame, 4u) << "no run open: counted at once";
}

TEST(TraceResultTest, SkinAndWorldHitsBeyondTheLimitKeepTheOldFields) {
    TraceResult r;
    r.point = {1, 2, 3};
    r.surface1 = 9;
    GSolidHit miss;
    // A default GSolidHit counts as a miss: the distance stands at 1e8 and the point keeps its old
    // value.
    r.SetFromWorldHit(miss);
    EXPECT_EQ(r.distance, 1e8f);
    EXPECT_EQ(r.point.y, 2.0f);
    // A skin hit brings a part but no surface, so surface1 must fall from 9 to 0 and not stay from
    // an earlier hit.
    r.SetFromSkinHit({4, 5, 6}, 16.0f, {0, 0, 1}, 3);
    EXPECT_EQ(r.point.x, 4.0f);
    EXPECT_EQ(r.part, 3u);
    EXPECT_EQ(r.surface1, 0u);
    r.Clear();
    EXPECT_EQ(r.distance, 1e8f);
    EXPECT_EQ(r.part, 0u);
}

TEST_F(TraceTest, WithoutActorsTheResultIsTheOneTheFullPassGives) {
    // The same trace with no actors and with one that the segment misses: the
    // quick world-only answer must match the full pass field by field, even
    // when the result held a hit before and the start point lies inside it.
    for (bool worldHit : {true, false}) {
        world.rayHit = worldHit ? WorldHitAt(20) : GSolidHit{};
        TraceResult quick, full;
        // Both results start with the same leftovers, so a field that only one of the two paths
        // resets shows up as a difference.
        for (TraceResult* r : {&quick, &full}) {
            r->point = kStart;
            r->normal = {1, 1, 1};
            r->surface0 = r->surface1 = r->surface2 = r->part = 9;
            r->hitEntity = reinterpret_cast<GameEntity*>(r);
        }
        // The start is passed as the result's own point. Writing the result before the start has
        // been read would move the start of the trace.
        Trace(quick, quick.point, kEnd, nullptr, kWorldAndActors, 0);
        // At x = 500 the actor is far off the segment. Its one sphere test proves that the second
        // trace took the full pass.
        FakeActor* aside = AddServerActor({500, 0, 50});
        Trace(full, full.point, kEnd, nullptr, kWorldAndActors, 0);
        EXPECT_EQ(aside->sphereTests, 1);
        // Comparing bytes is stricter than ==, which would take 0 and -0 as equal.
        EXPECT_EQ(std::memcmp(&quick.point, &full.point, sizeof quick.point), 0) << worldHit;
        EXPECT_EQ(std::memcmp(&quick.normal, &full.normal, sizeof quick.normal), 0) << worldHit;
        EXPECT_EQ(quick.distance, full.distance) << worldHit;
        EXPECT_EQ(quick.surface0, full.surface0);
        EXPECT_EQ(quick.surface1, full.surface1);
        EXPECT_EQ(quick.surface2, full.surface2);
        EXPECT_EQ(quick.part, full.part);
        EXPECT_EQ(quick.hitEntity, nullptr);
        EXPECT_EQ(full.hitEntity, nullptr);
        // The next round's quick trace needs an empty list again.
        ClearServerActors();
    }
}

TEST_F(TraceTest, ATraceRunAnswersAsTheSingleEntries) {
    // A run looks the world and the list up once; each of its traces must give
    // the single entry's result field by field, also when an end lies in the result.
    SetEntityClientGame(&client);
    struct Case {
        const char* what;
        bool clientActors;
        float actorZ; // 0: no actor
        float worldZ; // 0: no world hit
        bool tracerIsActor;
        bool startInResult;
    };
    // Worked rows: an actor at 200 lies past the segment's end at 100, so nothing is hit; the
    // tracer at 10 is passed over, so the world's hit at 20 is the answer.
    const Case cases[] = {
        {"no actors, world miss", false, 0, 0, false, false},
        {"no actors, world hit", false, 0, 20, false, false},
        {"actor before the world", false, 10, 20, false, false},
        {"world before the actor", false, 30, 20, false, false},
        {"actor missed by a world miss", false, 200, 0, false, false},
        {"the tracer is skipped", false, 10, 20, true, false},
        {"the start lies in the result", false, 10, 20, false, true},
        {"client actors", true, 10, 0, false, false},
        {"client actors, the start lies in the result", true, 10, 20, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearServerActors();
        FakeActor* actor = nullptr;
        if (c.actorZ != 0) actor = c.clientActors ? AddClientActor({0, 0, c.actorZ}) : AddServerActor({0, 0, c.actorZ});
        world.rayHit = c.worldZ != 0 ? WorldHitAt(c.worldZ) : GSolidHit{};
        GameEntity* tracer = c.tracerIsActor ? actor : nullptr;
        TraceResult single, run;
        for (TraceResult* r : {&single, &run}) {
            r->point = kStart;
            r->normal = {1, 1, 1};
            r->surface0 = r->surface1 = r->surface2 = r->part = 9;
            // Each result gets its own address here. If either path left the entity untouched, the
            // comparison of the two below would fail.
            r->hitEntity = reinterpret_cast<GameEntity*>(r);
        }
        const GVector start = kStart;
        // The single entry has to match the side of the run: TraceSurface for client actors, Trace
        // for the server's. The run is told its side by its first argument.
        if (c.clientActors)
            TraceSurface(single, c.startInResult ? single.point : start, kEnd, tracer, kWorldAndActors, 7);
        else
            Trace(single, c.startInResult ? single.point : start, kEnd, tracer, kWorldAndActors, 7);
        // Side, tracer and flags are fixed for the whole run; result, ends and argument are given
        // with each trace.
        TraceRun trace(c.clientActors, tracer, kWorldAndActors);
        trace(run, c.startInResult ? run.point : start, kEnd, 7);
        EXPECT_EQ(std::memcmp(&single.point, &run.point, sizeof run.point), 0);
        EXPECT_EQ(std::memcmp(&single.normal, &run.normal, sizeof run.normal), 0);
        EXPECT_EQ(single.distance, run.distance);
        EXPECT_EQ(single.surface0, run.surface0);
        EXPECT_EQ(single.surface1, run.surface1);
        EXPECT_EQ(single.surface2, run.surface2);
        EXPECT_EQ(single.part, run.part);
        EXPECT_EQ(single.hitEntity, run.hitEntity);
        if (actor && run.hitEntity == actor) {
            EXPECT_EQ(actor->lastArgument, 7u);
        }
    }
    ClearServerActors();
    SetEntityClientGame(nullptr);
}

TEST_F(TraceTest, ATraceRunCountsItsTracesOnItsSideWhenItEnds) {
    RestartFrameStats();
    TraceResult r;
    Trace(r, kStart, kEnd, nullptr, 0, 0);
    {
        // The run that is never called must add nothing when it ends.
        TraceRun server(false, nullptr, 0), client(true, nullptr, 0), unused(false, nullptr, 0);
        server(r, kStart, kEnd);
        server(r, kStart, kEnd);
        client(r, kStart, kEnd);
        // Only the single Trace before the block has been counted; the runs still hold their own
        // traces back.
        EXPECT_EQ(TheFrameStats().counters[kStatTraceRay].thisFrame, 1u);
    }
    Trace(r, kStart, kEnd, nullptr, 0, 0);
    const FrameStats& stats = TheFrameStats();
    // One trace before the block, two from the server run and one after make 4. The peak follows
    // to 4 as well, although part of the count arrived in a batch.
    EXPECT_EQ(stats.counters[kStatTraceRay].thisFrame, 4u);
    EXPECT_EQ(stats.counters[kStatTraceRay].total, 4u);
    EXPECT_EQ(stats.counters[kStatTraceRay].peak, 4u);
    EXPECT_EQ(stats.counters[kStatClientTraceRay].thisFrame, 1u);
    EXPECT_EQ(stats.counters[kStatClientTraceRay].peak, 1u);
}
