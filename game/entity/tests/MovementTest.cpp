/*
 * Moves fake actors on a server or client and checks where they were swept, how they were pushed
 * and which touches were recorded. A move is cut into steps of half the radius, each step is swept
 * against the world and other actors, and the actor is then placed once. Sweeps record pairs in a
 * server or client list, and the server's collision pass turns the recorded pairs into touch
 * calls. The fakes log each kind of call in a separate list, so the tests can tell a push, a
 * separation and a placement apart.
 */
#include <cmath>

#include "ActorFakes.h"
#include "engine/DebugPrint.h"
#include "game/entity/Movement.h"

namespace {

class MovementTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        // The pair lists are reached through global functions and outlive the fixture, so pairs
        // left by an earlier test would hide or add touches.
        ServerTouchPairs().Clear();
        ClientTouchPairs().Clear();
        // The sink captures this fixture, so TearDown has to remove it before the fixture goes
        // away.
        SetDebugSink([this](const char* line) { debug.emplace_back(line); });
    }
    void TearDown() override {
        SetDebugSink(nullptr);
        ActorTest::TearDown();
    }
    std::vector<std::string> debug;
};

} // namespace

TEST_F(MovementTest, ServerMoveSweepsOnlyForRealMovesAndStepsLongOnes) {
    struct Case {
        const char* what;
        float distance;
        int32_t render;
        bool turned;
        int sweeps;
    };
    // The radius is 2, so a step is 1 unit: a distance of 3 takes three sweeps and 3.5 takes four.
    // Render value 2 is the skin, which is swept on a tiny move only if it also turned.
    const Case cases[] = {
        {"tiny move, not a skin", 0.03f, 1, true, 0},
        {"tiny move, a skin that did not turn", 0.03f, 2, false, 0},
        {"tiny move, a skin that turned", 0.03f, 2, true, 1},
        {"exactly half the radius", 1.0f, 1, false, 1},
        {"three half radii: stepped", 3.0f, 1, false, 3},
        {"a little over: one more step", 3.5f, 1, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts alone, otherwise the actor of the case before would be in the way at
        // the same place.
        ClearServerActors();
        FakeActor* a = AddServerActor({0, 0, 0}, 2.0f);
        a->render = c.render;
        a->angle = {0, c.turned ? 0.5f : 0.0f, 0};
        ServerMoveEntity(*a, {c.distance, 0, 0});
        EXPECT_EQ(static_cast<int>(a->sweptAt.size()), c.sweeps);
        // The last sweep is left out because it may be a shorter step: for 3.5 the first three are
        // at 1, 2 and 3.
        for (size_t i = 0; i + 1 < a->sweptAt.size(); ++i)
            EXPECT_NEAR(a->sweptAt[i].x, (i + 1) * 1.0f, 1e-4) << "steps of half the radius";
        // The steps are only tried out; a single move call carries the whole distance.
        ASSERT_EQ(a->movedBy.size(), 1u);
        EXPECT_NEAR(a->movedBy[0].x, c.distance, 1e-4) << "placed at the target by its own move";
    }
}

TEST_F(MovementTest, ServerMoveWithoutCollisionOnlyPlaces) {
    FakeActor* a = AddServerActor({0, 0, 0}, 2.0f);
    // With both kinds of collision off, the ten units need no steps at all.
    a->collideWorld = a->collideActors = false;
    ServerMoveEntity(*a, {10, 0, 0});
    EXPECT_TRUE(a->sweptAt.empty());
    ASSERT_EQ(a->movedBy.size(), 1u);
    EXPECT_EQ(a->movedBy[0].x, 10.0f);
}

TEST_F(MovementTest, ServerJumpOverFortyEightUnitsRestartsFromThePositionBefore) {
    FakeActor* a = AddServerActor({100, 0, 0}, 2.0f);
    a->lastPos = {0, 0, 0};
    // From the last position this is 101 units, which counts as a jump, so lastPos becomes the
    // current 100 and a single unit is left to sweep.
    ServerMoveEntity(*a, {101, 0, 0});
    EXPECT_EQ(a->lastPos.x, 100.0f);
    EXPECT_EQ(a->sweptAt.size(), 1u) << "one half-radius step from the old position, not 50 from the last tick's";

    FakeActor* b = AddServerActor({40, 0, 0}, 2.0f);
    b->lastPos = {0, 0, 0};
    ServerMoveEntity(*b, {47, 0, 0});
    EXPECT_EQ(b->lastPos.x, 0.0f) << "47 units is no jump";
    // Below the jump limit the sweep covers the whole way from lastPos, 47 steps of 1, and not
    // just the 7 units from the current position.
    EXPECT_EQ(b->sweptAt.size(), 47u);
}

TEST_F(MovementTest, StepsStopAtTheWall) {
    world.wallX = 5.0f;
    FakeActor* a = AddServerActor({0, 0, 0}, 2.0f);
    ServerMoveEntity(*a, {20, 0, 0});
    ASSERT_EQ(a->movedBy.size(), 1u);
    // The wall at 5 minus the radius of 2 leaves the centre at 3 at most, although 20 was asked
    // for.
    EXPECT_LE(a->movedBy[0].x, 3.0f + 0.01f) << "never through the wall";
    EXPECT_FALSE(a->pushes.empty());
    // A null first entity stands for the world.
    EXPECT_TRUE(ServerTouchPairs().IsTouchPairRecorded(nullptr, *a));
}

TEST_F(MovementTest, MasslessActorsNeitherPushNorArePushedButLeaveTheWorld) {
    world.wallX = 0.8f;
    FakeActor* ghost = AddServerActor({0, 0, 0});
    ghost->mass = 0;
    FakeActor* other = AddServerActor({0.5f, 0, 0});
    ServerSweepCollide(*ghost, 0, 0);
    EXPECT_TRUE(ghost->pushedAwayFrom.empty());
    EXPECT_TRUE(other->separations.empty());
    // Having no mass switches off only the pushing between actors. The pair is still recorded, so
    // touch calls can still follow.
    EXPECT_TRUE(ServerTouchPairs().IsTouchPairRecorded(other, *ghost)) << "the touch is still recorded";
    ASSERT_FALSE(ghost->pushes.empty()) << "pushed out of the world";
    EXPECT_LT(ghost->pos.x, 0.5f);

    // The first sweep's pair is removed so that the sweep in the other direction starts afresh.
    // That direction must not push either, although this actor does have mass.
    ServerTouchPairs().Clear();
    ServerSweepCollide(*other, 0, 0);
    EXPECT_TRUE(other->pushedAwayFrom.empty());
    EXPECT_TRUE(ghost->separations.empty());
}

TEST_F(MovementTest, LighterActorSeparatesThenGivesWay) {
    FakeActor* a = AddServerActor({0, 0, 0});
    FakeActor* b = AddServerActor({0.5f, 0, 0});
    // Neither mass is set here, so both actors have the fake's default. The swept one makes the
    // other separate once and then moves away itself until the centres are at least 2 apart.
    ServerSweepCollide(*a, 0, 0);
    ASSERT_EQ(b->separations.size(), 1u);
    EXPECT_EQ(b->separations[0], a);
    ASSERT_FALSE(a->pushedAwayFrom.empty());
    EXPECT_EQ(a->pushedAwayFrom[0], b);
    EXPECT_GE(std::fabs(a->pos.x - b->pos.x), 2.0f);
}

TEST_F(MovementTest, PushSharesByMass) {
    struct Case {
        float mA, mB, shareA, shareB;
    };
    // Two actors of 100 or more do not move each other, and one below 100 gives way completely to
    // one of 100. When both are below, the expected share of the heavier is half the mass ratio:
    // for 25 and 50 that is 25 / 50 / 2 = 0.25, and the lighter takes the other 0.75. A massless
    // actor takes the whole share, even against 0.0005.
    const Case cases[] = {
        {100, 100, 0, 0},       {150, 300, 0, 0}, {50, 100, 1, 0},    {100, 50, 0, 1}, {25, 50, 0.75f, 0.25f},
        {50, 25, 0.25f, 0.75f}, {0, 50, 1, 0},    {0, 0.0005f, 1, 0}, {50, 0, 0, 1},   {40, 40, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        FakeActor* a = AddServerActor({0, 0, 0});
        FakeActor* b = AddServerActor({0, 0, 0});
        a->mass = c.mA;
        b->mass = c.mB;
        // Starting at -1, which is no possible share, shows that both results are written.
        float sa = -1, sb = -1;
        ComputePushShares(*a, *b, sa, sb);
        EXPECT_FLOAT_EQ(sa, c.shareA) << c.mA << " vs " << c.mB;
        EXPECT_FLOAT_EQ(sb, c.shareB) << c.mA << " vs " << c.mB;
    }
}

TEST_F(MovementTest, CollisionPassDeliversRecordedTouchesUpToTheCap) {
    std::vector<FakeActor*> walls;
    // Fills the list with world pairs. The actors stand far out and 10 units apart, so they touch
    // neither each other nor the two actors added below.
    for (int i = 0; i < TouchPairList::kMaxPairs; ++i) {
        walls.push_back(AddServerActor({1000.0f + 10 * i, 0, 0}));
        ASSERT_TRUE(ServerTouchPairs().Record(nullptr, *walls.back()));
    }
    FakeActor* a = AddServerActor({0, 0, 0});
    FakeActor* b = AddServerActor({0.5f, 0, 0});
    a->lastPos = {-1, 0, 0}; // moved this tick
    EXPECT_FALSE(ServerTouchPairs().Record(a, *b)) << "the 129th pair";
    // The pass sweeps a and finds it overlapping b, but the list has no room left for that pair,
    // so neither gets a touch. The pairs already in the list are each delivered once, and the list
    // is emptied afterwards.
    ServerCollisionPass();
    EXPECT_TRUE(a->touches.empty());
    EXPECT_TRUE(b->touches.empty());
    for (FakeActor* w : walls)
        EXPECT_EQ(w->worldTouches, 1);
    EXPECT_EQ(ServerTouchPairs().Count(), 0);
}

TEST_F(MovementTest, TouchPairsAreFoundInEitherOrderUntilCleared) {
    std::vector<FakeActor*> actors;
    for (int i = 0; i < 25; ++i)
        actors.push_back(AddServerActor({10.0f * i, 0, 0}));
    // A full list: the world with every actor, then pairs of actors an odd number apart.
    TouchPairList pairs;
    // The null entries are the world. It can only come first, because the second entity is passed
    // by reference.
    std::vector<std::pair<GameEntity*, GameEntity*>> recorded, absent;
    for (FakeActor* a : actors)
        recorded.emplace_back(nullptr, a);
    // The 25 world pairs leave room for 103 more. There are 156 pairs an odd number apart, so the
    // last 53 of them join the even ones in the absent list. Pairs close to the recorded ones are
    // thus looked up as well.
    for (int i = 0; i < 25; ++i)
        for (int j = i + 1; j < 25; ++j)
            ((j - i) % 2 && recorded.size() < TouchPairList::kMaxPairs ? recorded : absent)
                .emplace_back(actors[i], actors[j]);
    for (const auto& [first, second] : recorded)
        ASSERT_TRUE(pairs.Record(first, *second));
    ASSERT_EQ(pairs.Count(), TouchPairList::kMaxPairs);
    for (const auto& [first, second] : recorded) {
        EXPECT_TRUE(pairs.IsTouchPairRecorded(first, *second));
        // World pairs are skipped here, as a null entity cannot be passed as the second argument.
        if (first) {
            EXPECT_TRUE(pairs.IsTouchPairRecorded(second, *first)) << "either order";
        }
        EXPECT_FALSE(pairs.Record(first, *second)) << "already there";
    }
    for (const auto& [first, second] : absent)
        EXPECT_FALSE(pairs.IsTouchPairRecorded(first, *second));

    pairs.Clear();
    EXPECT_EQ(pairs.Count(), 0);
    EXPECT_FALSE(pairs.IsTouchPairRecorded(nullptr, *actors[1]));
    EXPECT_TRUE(pairs.Record(nullptr, *actors[1]));
    // The same slot under another serial is another entity.
    EXPECT_TRUE(pairs.Record(actors[3], *actors[2]));
    actors[2]->Record()->serial = static_cast<uint16_t>(actors[2]->Record()->serial + 1000);
    EXPECT_FALSE(pairs.IsTouchPairRecorded(actors[2], *actors[3]));
}

TEST_F(MovementTest, CollisionPassSweepsMovedActorsAndTouchesBothWays) {
    FakeActor* still = AddServerActor({50, 0, 0});
    FakeActor* a = AddServerActor({0, 0, 0});
    FakeActor* b = AddServerActor({0.5f, 0, 0});
    b->collideWorld = false;
    // Only a has a last position that differs from its place, so only a is swept. That one sweep
    // is enough for both actors to be told of the touch.
    a->lastPos = {-1, 0, 0};
    ServerCollisionPass();
    EXPECT_TRUE(still->sweptAt.empty()) << "an actor that did not move is not swept";
    ASSERT_EQ(a->touches.size(), 1u);
    EXPECT_EQ(a->touches[0], b);
    ASSERT_EQ(b->touches.size(), 1u);
    EXPECT_EQ(b->touches[0], a);

    // A pair whose entity has gone is not delivered.
    ServerTouchPairs().Record(a, *b);
    // The pair is recorded first and its entity taken from the server's list afterwards, so the
    // pass meets a pair it can no longer resolve. The count of one from the earlier pass must not
    // grow.
    server.main.RemoveAt(server.main.IndexOf(b->Record()));
    ClearServerActors();
    ServerCollisionPass();
    EXPECT_EQ(a->touches.size(), 1u);
}

TEST_F(MovementTest, RecursionIsCappedWithANote) {
    FakeActor* light = AddServerActor({0, 0, 0});
    FakeActor* heavy = AddServerActor({0.5f, 0, 0});
    // At 150 the heavy actor does not give way, so the light one has to do all the moving.
    heavy->mass = 150;
    // A pinned actor stays where it is when pushed, so each new check finds the same overlap and
    // goes one level deeper until the limit stops it.
    light->pinned = true; // never gets clear
    ServerSweepCollide(*light, 0, 0);
    EXPECT_GT(light->pushedAwayFrom.size(), 4u);
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug[0], "Limiting collision detection recursion to 5");

    debug.clear();
    // The client functions need the client game to be set first; the server half above does
    // without it.
    SetEntityClientGame(&client);
    FakeActor* c1 = AddClientActor({0, 0, 0});
    AddClientActor({0.5f, 0, 0})->mass = 150;
    c1->pinned = true;
    ClientSweepCollide(*c1, 0, 0);
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug[0], "Limiting client collision detection recursion to 5");
}

TEST_F(MovementTest, ClientMoveMeasuresThisMoveAndPlacesAbsolutely) {
    SetEntityClientGame(&client);
    world.wallX = 1.5f;
    FakeActor* a = AddClientActor({0, 0, 0}, 2.0f);
    // So far a distance would count as a jump on the server. The client ignores it and starts from
    // the current position, 0.
    a->lastPos = {-500, 0, 0};
    ClientMoveEntity(*a, {0.01f, 0, 0}, false);
    EXPECT_EQ(a->lastPos.x, 0.0f) << "the last position is where this move began";
    EXPECT_TRUE(a->sweptAt.empty()) << "a tiny move without force does not sweep";
    // The third argument forces the sweep for a move that is otherwise too small. The wall at 1.5
    // is already inside the radius of 2, so that sweep is sure to make contact.
    ClientMoveEntity(*a, {0.01f, 0, 0}, true);
    EXPECT_FALSE(a->sweptAt.empty()) << "forced";
    EXPECT_GT(a->placedPushes, 0) << "world contact pushes through the placing variant";
    EXPECT_EQ(ClientTouchPairs().Count(), 0) << "no world pairs on the client";
    // Both calls place the actor, including the one that did not sweep, and they do it by absolute
    // position and not by a distance.
    EXPECT_EQ(a->movedTo.size(), 2u);
    EXPECT_TRUE(a->movedBy.empty());
}

TEST_F(MovementTest, ClientSweepPushesAwayAndRecordsOnlyActorPairs) {
    SetEntityClientGame(&client);
    FakeActor* a = AddClientActor({0, 0, 0});
    FakeActor* b = AddClientActor({0.5f, 0, 0});
    // A sweep would not pair an actor with itself, so this entry can disappear only because the
    // list was emptied.
    ClientTouchPairs().Record(b, *b);
    ClientSweepCollide(*a, 0, 0);
    EXPECT_FALSE(ClientTouchPairs().IsTouchPairRecorded(b, *b)) << "emptied at the start";
    EXPECT_EQ(a->placedPushes, 1);
    EXPECT_TRUE(b->separations.empty()) << "the other actor is not separated on a client";
    // The swept actor covers the whole separation alone, since the other one is left where it is.
    EXPECT_GE(std::fabs(a->pos.x - b->pos.x), 2.0f);
}

TEST_F(MovementTest, PushOutOfWorld) {
    world.wallX = 10.0f;
    GVector point{0, 0, 0};
    // The result is 0 for a box that was already free, 1 for one that was pushed free and 2 for
    // one still touching when the pushes run out.
    EXPECT_EQ(PushBoxOutOfWorld({0, 0, 0}, 1.0f, 1, 1, 0xFF, point), 0);
    EXPECT_EQ(PushBoxOutOfWorld({9.5f, 0, 0}, 1.0f, 1, 1, 0xFF, point), 1);
    // The wall at 10 minus the size of 1 and a gap of 0.001 gives 8.999. The gap keeps the new
    // position from touching the wall again.
    EXPECT_NEAR(point.x, 8.999f, 1e-4);
    EXPECT_EQ(PushSphereOutOfWorld({9.5f, 2, 0}, 1.0f, point), 1);
    EXPECT_NEAR(point.x, 8.999f, 1e-4);
    EXPECT_EQ(point.y, 2.0f);
    world.alwaysTouch = true;
    EXPECT_EQ(PushBoxOutOfWorld({0, 0, 0}, 1.0f, 1, 1, 0xFF, point), 2);
    // The counter runs over all the box calls: one test for the free box, two for the pushed one
    // (a hit, then clear) and four for the one that never gets free. The sphere call adds none.
    EXPECT_EQ(world.boxTests, 1 + 2 + 4) << "four pushes at most";
}

TEST_F(MovementTest, OpenHeadingOnFlatGround) {
    FakeActor* ch = AddServerActor({0, 0, 0}, 0.5f);
    ch->heading = 1.0f;
    // A pitch of 9 is outside any expected result, so the check below shows that it was written.
    float pitch = 9;
    const float heading = FindOpenHeading(*ch, {0, 0, 0}, 0.5f, 1, 1, pitch);
    EXPECT_NEAR(heading, 1.0f, 1e-4) << "a clear walk ends the search at once";
    EXPECT_NEAR(pitch, 0.0f, 1e-6);

    // The ground rises 3 units for each unit of distance, about 72 degrees, so the limit has to
    // act. An upward slope gives a negative pitch.
    ch->ground = [](const GVector& p) { return p.Length() * 3; }; // a steep slope up
    FindOpenHeading(*ch, {0, 0, 0}, 0.5f, 1, 1, pitch);
    EXPECT_NEAR(pitch, -0.7853982f, 1e-6) << "limited to 45 degrees";
}

TEST_F(MovementTest, OpenHeadingTurnsAwayFromAWallAhead) {
    // Facing +x with a wall just ahead: the blocked heading walks least, but
    // the open heading is the one wanted.
    world.wallX = 1.5f;
    FakeActor* ch = AddServerActor({0, 0, 0}, 1.0f);
    // A heading of a quarter turn faces +x, so the sine of a heading tells how far it points
    // towards the wall: 1 is straight at it and 0.5 is 30 degrees.
    ch->heading = 1.5707964f;
    float pitch = 9;
    const float heading = FindOpenHeading(*ch, {0, 0, 0}, 1.0f, 1, 1, pitch);
    EXPECT_LT(std::sin(heading), 0.5f) << "at most 30 degrees towards the wall: " << heading;
    EXPECT_NEAR(pitch, 0.0f, 1e-6);

    // Facing away from it, the character keeps its heading.
    ch->heading = -1.5707964f;
    const float away = FindOpenHeading(*ch, {0, 0, 0}, 1.0f, 1, 1, pitch);
    // Comparing the sine accepts the same direction even if the heading comes back a full turn
    // away.
    EXPECT_NEAR(std::sin(away), -1.0f, 1e-4) << away;
}
