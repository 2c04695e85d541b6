// Move orders, the drive that turns a waypoint into a command for the
// character, and the path following of the body tick.
#include <cmath>
#include <memory>

#include "MotionTestSupport.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/Compass.h"
#include "ai/nav/GridDistance64.h"
#include "platform/clock.h"
#include "game/entity/EntityLookup.h"

namespace {

class MovementTest : public MotionWorldTest {
protected:
    void SetUp() override {
        MotionWorldTest::SetUp();
        map.searchDeadline = plat::GetTickCount() + 100000000u;
    }
    // A brain bound to a new character standing at the grid point's world image.
    template <class Brain> void Bind(Brain& b, const char* body, int type, int8_t kind, const GridPoint& at) {
        GVector w;
        GridToWorld(at, w);
        Char* c = Spawn(body, type, w.x, w.z);
        ASSERT_NE(c, nullptr);
        b.Init(c, kind, 0);
        b.position = GridOf(*c);
    }
    // The bits the move-to controller wrote for the command just given.
    static int32_t SpeedBits(const Char& c) { return c.mActions.value & 0x30; }
    static bool Crouched(const Char& c) { return (c.mActions.value & kActCrouch) != 0; }
    static int32_t LeanBits(const Char& c) { return c.mActions.value & (kActLLean | kActRLean | kActNoLean); }

    PathPointArray none{20};
    const GridPoint unset{};
};

TEST_F(MovementTest, AMoveOrderPlansAPathOrSaysWhyNot) {
    AISuspect b;
    Bind(b, "BG1", 3, kBrainSuspect, G(20, 24, 24));
    // Closer than MinMoveDistance to the stand point the order starts from: no path, the timer free.
    GridPoint start = b.position;
    ASSERT_TRUE(map.ResolveDestination(b.position, start));
    ASSERT_TRUE(b.MoveTo(G(start.x + 4, start.y, start.z), 1.0f, unset, unset, unset, 0, 0, none));
    EXPECT_STREQ(b.moveStatus, "No Move");
    EXPECT_EQ(b.mover.path.state, 0);
    EXPECT_EQ(b.mover.timer.mode, AITimer::kFree);
    EXPECT_FLOAT_EQ(b.mover.timer.since, 1.0f);

    // An unset destination: no path, and the timer is left alone.
    b.mover.timer.SetUntil(9.0f);
    EXPECT_FALSE(b.MoveTo(unset, 2.0f, unset, unset, unset, 0, 0, none));
    EXPECT_STREQ(b.moveStatus, "No Path");
    EXPECT_EQ(b.mover.timer.mode, AITimer::kBlocked);
    EXPECT_FLOAT_EQ(b.mover.timer.until, 9.0f);

    // Outside every cell.
    EXPECT_FALSE(b.MoveTo(G(-300, 24, -300), 2.0f, unset, unset, unset, 0, 0, none));
    EXPECT_STREQ(b.moveStatus, "No Path");

    // Into the office: a path, its end the destination.
    const GridPoint office = Node(2).point;
    ASSERT_TRUE(b.MoveTo(office, 3.0f, office, unset, unset, 1, 0, none));
    EXPECT_STREQ(b.moveStatus, "New Move Order");
    ASSERT_TRUE(b.mover.HasReadyPath()) << b.mover.path.state;
    EXPECT_EQ(b.mover.crouch, 1);
    EXPECT_TRUE(GridPointsMatch(*b.GetTargetPoint(), office));
    EXPECT_EQ(b.standing, 0);
    GridPoint first;
    b.mover.GetWaypoint(first);
    const int state = b.mover.path.state;

    // The same order again changes nothing: no new search, the same waypoint, the timer as it was.
    b.mover.timer.since = 3.5f;
    ASSERT_TRUE(b.MoveTo(office, 4.0f, office, unset, unset, 1, 0, none));
    EXPECT_EQ(b.mover.path.state, state);
    EXPECT_FLOAT_EQ(b.mover.timer.since, 3.5f);
    GridPoint again;
    b.mover.GetWaypoint(again);
    EXPECT_TRUE(GridPointsMatch(first, again));
}

TEST_F(MovementTest, AnOrderWhilePassingALegTwoWaypointPlansFromIt) {
    AISuspect b;
    Bind(b, "BG1", 3, kBrainSuspect, G(20, 24, 24));
    ASSERT_TRUE(b.MoveTo(Node(3).point, 1.0f, unset, unset, unset, 0, 0, none));
    for (int i = 0; i < 40 && b.mover.path.state == 1; ++i) b.mover.path.AdvanceWaypoint();
    ASSERT_EQ(b.mover.path.state, 2) << "the node route between the cells";
    GridPoint w;
    ASSERT_TRUE(b.mover.path.GetCurrentWaypoint(w));
    b.position = G(w.x - 10, w.y, w.z); // within twice CharacterProximity
    ASSERT_TRUE(b.MoveTo(Node(2).point, 2.0f, unset, unset, unset, 0, 0, none));
    EXPECT_TRUE(GridPointsMatch(b.mover.path.start, w));

    // Far from it, the search starts where the character is.
    AISuspect c;
    Bind(c, "BG1", 3, kBrainSuspect, G(20, 24, 24));
    ASSERT_TRUE(c.MoveTo(Node(3).point, 1.0f, unset, unset, unset, 0, 0, none));
    for (int i = 0; i < 40 && c.mover.path.state == 1; ++i) c.mover.path.AdvanceWaypoint();
    ASSERT_TRUE(c.mover.path.GetCurrentWaypoint(w));
    c.position = G(w.x - 60, w.y, w.z);
    ASSERT_TRUE(c.MoveTo(Node(2).point, 2.0f, unset, unset, unset, 0, 0, none));
    EXPECT_FALSE(GridPointsMatch(c.mover.path.start, w));
}

TEST(MoverTest, SetSideTakesOnlyOffsetsFromMinusTwoToTwo) {
    struct Case {
        int8_t offset;
        int32_t side;
    } cases[] = {{-2, 1}, {-1, 1}, {0, 0}, {1, 2}, {2, 2}, {3, 2}, {-3, 2}, {100, 2}};
    for (const Case& c : cases) {
        AIMover m;
        m.leanSide = 2; // offsets outside -2..2 leave it as it was
        m.SetSide(c.offset);
        EXPECT_EQ(m.leanSide, c.side) << int(c.offset);
    }
}

TEST_F(MovementTest, ThePaceRisesWithHurryFleeingAShooterAndFallingBehindTheLeader) {
    auto manager = std::make_unique<AI_Entity>();
    struct Case {
        const char* what;
        bool officer, hurry, shooter, farBehind;
        int32_t bits;
    } cases[] = {
        {"suspect", false, false, false, false, 0x00},  {"suspect hurrying", false, true, false, false, 0x10},
        {"suspect shot at", false, false, true, false, 0x10}, {"both", false, true, true, false, 0x30},
        {"officer, stealthy side", true, false, false, false, 0x00},
        {"officer far behind", true, false, false, true, 0x10},
        {"officer hurrying far behind", true, true, false, true, 0x30},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AIOfficer& leader = manager->officers[0];
        leader.position = k.farBehind ? G(400, 24, 24) : G(30, 24, 24);
        manager->officerCount = 1;
        manager->sideLeader1 = 0;
        std::unique_ptr<AICharacter> brain;
        if (k.officer)
            brain = std::make_unique<AIOfficer>();
        else
            brain = std::make_unique<AISuspect>();
        AICharacter& b = *brain;
        GVector w;
        GridToWorld(G(10, 24, 24), w);
        Char* c = Spawn(k.officer ? "VSK" : "BG1", k.officer ? 1 : 3, w.x, w.z);
        b.Init(c, k.officer ? kBrainOfficer : kBrainSuspect, 0);
        b.position = GridOf(*c);
        // A long way to go: into the store.
        ASSERT_TRUE(b.MoveTo(Node(3).point, 1.0f, unset, unset, unset, 0, k.hurry, none));
        b.shooterKnown = k.shooter ? 1 : 0;
        b.mover.Drive(b, G(60, 24, 24), unset, 1.0f, false, true, false);
        EXPECT_EQ(SpeedBits(*c), k.bits);
        EXPECT_EQ(b.mover.timer.mode, AITimer::kWaiting) << "moving, without a message";
    }
}

TEST_F(MovementTest, CrouchAndLeanAreSentOnlyNearThePathsEnd) {
    struct Case {
        int32_t endX; // the path's end; the character stands at x 10
        bool crouched;
        int32_t lean;
    } cases[] = {{30, true, kActRLean}, {90, false, kActNoLean}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.endX);
        AISuspect b;
        Bind(b, "BG1", 3, kBrainSuspect, G(10, 24, 24));
        ASSERT_TRUE(b.MoveTo(G(k.endX, 24, 24), 1.0f, unset, unset, unset, 1, 0, none));
        b.mover.SetSide(-1); // right
        Char& c = *b.character;
        b.mover.Drive(b, G(k.endX, 24, 24), unset, 1.0f, false, true, false);
        EXPECT_EQ(Crouched(c), k.crouched);
        EXPECT_EQ(LeanBits(c), k.lean);
        // Crouching must also be allowed by the caller.
        b.mover.Drive(b, G(k.endX, 24, 24), unset, 1.0f, false, false, false);
        EXPECT_FALSE(Crouched(c));
    }
    // An unset waypoint leaves everything as it was.
    AISuspect idle;
    Bind(idle, "BG1", 3, kBrainSuspect, G(10, 24, 40));
    idle.mover.timer.SetFree(2.0f);
    idle.mover.Drive(idle, unset, unset, 3.0f, true, true, false);
    EXPECT_EQ(idle.mover.timer.mode, AITimer::kFree);
    EXPECT_EQ(idle.mover.awaitsReply, 0);
}

TEST_F(MovementTest, AWaypointReachedWhileBlockedIsDrivenAgainAfterTheBlock) {
    AISuspect b;
    Bind(b, "BG1", 3, kBrainSuspect, G(10, 24, 24));
    ASSERT_TRUE(b.MoveTo(Node(2).point, 1.0f, unset, unset, unset, 0, 0, none));
    GridPoint w, next, following;
    b.mover.GetWaypoint(w);
    ASSERT_TRUE(w.IsSet());
    b.mover.timer.SetUntil(5.0f);
    EXPECT_FALSE(b.mover.NextWaypoint(4.0f, w, next, following)) << "standing on it, but blocked";
    EXPECT_FALSE(b.mover.NextWaypoint(5.0f, w, next, following));
    ASSERT_TRUE(b.mover.NextWaypoint(5.1f, w, next, following));
    EXPECT_TRUE(GridPointsMatch(next, w)) << "the same waypoint again, not the next";
    EXPECT_EQ(b.mover.timer.mode, AITimer::kFree);
    // Free now: reaching it advances to one at least MinMoveDistance away.
    ASSERT_TRUE(b.mover.NextWaypoint(5.2f, w, next, following));
    EXPECT_FALSE(GridPointsMatch(next, w));
    EXPECT_GE(PathDistanceSq64(w, next), int64_t(25));
    // No path: no waypoint and the timer idle.
    b.mover.path.ClearRoute();
    EXPECT_FALSE(b.mover.NextWaypoint(6.0f, w, next, following));
    EXPECT_EQ(b.mover.timer.mode, AITimer::kIdle);
}

TEST_F(MovementTest, APlayersCharacterIsTrackedButNeverDriven) {
    AISuspect b;
    Bind(b, "VSK", 1, kBrainOfficer, G(10, 24, 24));
    Char& c = *b.character;
    c.mIsClientControlled.value = 1;
    ASSERT_TRUE(b.MoveTo(Node(2).point, 1.0f, unset, unset, unset, 0, 0, none));
    c.mPos.value = c.mCharPos.value = {60.2f, 36.0f, 36.2f};
    b.UpdateMovement(1.0f, 0);
    EXPECT_TRUE(GridPointsMatch(b.position, GridOf(c)));
    EXPECT_EQ(b.cell, 0);
    EXPECT_TRUE(GridPointsMatch(b.mover.path.goal, b.position)) << "its path's end follows it";
    EXPECT_FALSE(c.MoveToController().IsActive());
    EXPECT_EQ(b.mover.awaitsReply, 0);
}

// The tick takes position's coordinates from the character every time, also
// when the character has not moved and something else wrote the coordinates in
// between; the distance scratch is not the conversion's to touch.
TEST_F(MovementTest, EachTickTakesThePositionFromTheCharacterAndKeepsTheDistanceScratch) {
    AISuspect b;
    Bind(b, "VSK", 1, kBrainOfficer, G(10, 24, 24));
    Char& c = *b.character;
    c.mIsClientControlled.value = 1; // tracked only: nothing else moves it
    struct Step {
        GVector at;
        bool overwrite; // position written by someone else before the tick
    } steps[] = {
        {{60.2f, 36.0f, 36.2f}, false}, {{60.2f, 36.0f, 36.2f}, true}, {{61.0f, 36.0f, 36.2f}, false},
        {{60.2f, 36.0f, 36.2f}, true},  {{-0.0f, 36.0f, 36.2f}, false}, {{0.0f, 36.0f, 36.2f}, true},
    };
    float time = 1.0f;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.at.x << " overwrite " << s.overwrite);
        c.mPos.value = c.mCharPos.value = s.at;
        if (s.overwrite) b.position = G(1, 2, 3);
        b.position.distSq = 777;
        b.UpdateMovement(time += 0.5f, 0);
        GridPoint expected;
        WorldToGrid(s.at, expected);
        EXPECT_EQ(b.position.x, expected.x);
        EXPECT_EQ(b.position.y, expected.y);
        EXPECT_EQ(b.position.z, expected.z);
        EXPECT_EQ(b.position.distSq, 777u);
    }
}

TEST_F(MovementTest, NobodySettlesInsideAnOpeningDoorsSwing) {
    FakeDoor& door = *nav->doors[0];
    door.origin = {108.5f, 0.0f, 36.0f};
    door.length = 22.0f;
    door.swingNormal = {-1, 0, 0}; // it swings into the lobby
    struct Case {
        uint8_t state;
        uint8_t standing;
    } cases[] = {{3, 0}, {4, 0}, {1, 1}, {2, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.state));
        door.state = k.state;
        door.flags = k.state == 2 ? 0x40 : 0;
        AISuspect b;
        Bind(b, "BG1", 3, kBrainSuspect, G(63, 24, 24));
        float east = 0.0f;
        DirToAngle(2, east);
        b.character->mAimHeading.value = east;
        b.UpdateMovement(1.0f, 0);
        EXPECT_EQ(b.standing, k.standing);
    }
}

class BlockerTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        manager = std::make_unique<AI_Entity>();
        manager->suspectCount = 2;
        Bind(A(), "BG1", 3, kBrainSuspect, G(20, 24, 24));
        Bind(B(), "BG1", 3, kBrainSuspect, G(30, 24, 24));
        B().index = 1;
        // A walks east, toward B; its first tick took it past the waypoint where it stands.
        ASSERT_TRUE(A().MoveTo(G(60, 24, 24), 1.0f, unset, unset, unset, 0, 0, none));
        FirstTick(A());
    }
    void FirstTick(AICharacter& b) {
        GridPoint next, following;
        ASSERT_TRUE(b.mover.NextWaypoint(1.0f, b.position, next, following));
        b.mover.timer.mode = AITimer::kWaiting;
        b.mover.timer.since = 1.0f;
    }
    AISuspect& A() { return manager->suspects[0]; }
    AISuspect& B() { return manager->suspects[1]; }
    std::unique_ptr<AI_Entity> manager;
};

TEST_F(BlockerTest, ABlockerWalkingAwayMeansAShortHold) {
    ASSERT_TRUE(B().MoveTo(G(66, 24, 40), 1.0f, unset, unset, unset, 0, 0, none));
    FirstTick(B());
    ASSERT_EQ(A().FindBlockingCharacter(gAITuning.CharacterClearance - 4), &B());
    ASSERT_TRUE(B().IsMovingAway(A().position));
    EXPECT_TRUE(A().ContinueMove(1.1f));
    EXPECT_EQ(A().mover.timer.mode, AITimer::kBlocked);
    EXPECT_FLOAT_EQ(A().mover.timer.until, 1.3f);
    EXPECT_STREQ(A().moveStatus, "Delaying");
}

TEST_F(BlockerTest, ABlockerThatStaysMeansADetourAroundItsStepPoint) {
    ASSERT_FALSE(B().IsMovingAway(A().position));
    ASSERT_TRUE(A().ContinueMove(1.1f));
    EXPECT_STREQ(A().moveStatus, "Moving Around");
    EXPECT_EQ(A().moveFlags[3], 1);
    const PathPointArray& avoid = A().mover.path.avoid;
    ASSERT_GE(avoid.Count(), 1);
    GridPoint q;
    B().GetStepPoint(q);
    const int at = avoid.IndexOf(q);
    ASSERT_GE(at, 0);
    EXPECT_EQ(avoid.At(at).rank, 8);
}

TEST_F(BlockerTest, AFailedDetourRestoresThePathAndBeingStuckReplansAroundTheWaypoint) {
    GridPoint before;
    A().mover.GetWaypoint(before);
    const int state = A().mover.path.state;
    A().position = G(-300, 24, -300); // no path from here
    GridPoint q;
    B().GetStepPoint(q);
    EXPECT_FALSE(A().MoveAround(q, 8, 1.1f));
    EXPECT_EQ(A().mover.path.state, state);
    GridPoint after;
    A().mover.GetWaypoint(after);
    EXPECT_TRUE(GridPointsMatch(before, after));
    EXPECT_EQ(A().moveFlags[3], 0);

    // Stuck: no blocker, no progress for DelayedTime, far from the waypoint.
    B().character->mState.value = kCharDowned;
    A().position = G(20, 24, 24);
    A().mover.timer.mode = AITimer::kWaiting;
    A().mover.timer.since = 1.0f;
    GridPoint w;
    A().mover.GetWaypoint(w);
    ASSERT_GE(PathDistanceSq64(A().position, w), int64_t(13 * 13));
    EXPECT_FALSE(A().ContinueMove(2.0f));
    const PathPointArray& avoid = A().mover.path.avoid;
    ASSERT_EQ(avoid.Count(), 1);
    EXPECT_TRUE(GridPointsMatch(avoid.At(0).point, w));
    EXPECT_EQ(avoid.At(0).rank, 1);
    EXPECT_FLOAT_EQ(A().mover.timer.since, 2.0f);
    // Near the waypoint it counts as reached instead.
    A().mover.timer.mode = AITimer::kWaiting;
    A().mover.timer.since = 2.0f;
    A().mover.GetWaypoint(w);
    A().position = G(w.x - 4, w.y, w.z);
    EXPECT_TRUE(A().ContinueMove(3.0f));
    EXPECT_EQ(A().mover.timer.mode, AITimer::kFree);
}

TEST_F(MovementTest, ASuspectWalksFromTheLobbyThroughTheOpenDoorIntoTheOfficeAndStands) {
    FakeDoor& door = *nav->doors[0];
    door.state = 2;
    door.flags = 0x40;
    AISuspect b;
    Bind(b, "BG1", 3, kBrainSuspect, G(24, 24, 24));
    const GridPoint goal = Node(2).point;
    ASSERT_TRUE(b.MoveTo(goal, now, unset, unset, unset, 0, 0, none));
    int frames = 0;
    for (; frames < 500 && !b.standing; ++frames) Tick({&b});
    ASSERT_EQ(b.standing, 1) << b.moveStatus << " after " << frames << " frames";
    EXPECT_EQ(b.cell, 1) << "in the office";
    EXPECT_LT(HorizontalDistanceSq64(b.position, goal), int64_t(12 * 12));
    EXPECT_EQ(b.mover.timer.mode, AITimer::kIdle);
}

} // namespace

namespace {

TEST_F(MovementTest, AnswersFreeTheirTimersAndADeferredReplanDoesNotPause) {
    auto manager = std::make_unique<AI_Entity>();
    AISuspect& b = manager->suspects[0];
    manager->suspectCount = 1;
    Bind(b, "BG1", 3, kBrainSuspect, G(20, 24, 24));
    ASSERT_TRUE(b.MoveTo(Node(2).point, 1.0f, unset, unset, unset, 0, 0, none));
    b.mover.Drive(b, Node(2).point, unset, 1.0f, true, true, false);
    ASSERT_EQ(b.mover.timer.mode, AITimer::kWaiting);
    ASSERT_NE(b.mover.timer.message, 0u);
    EXPECT_EQ(b.mover.awaitsReply, 1);
    // The move's answer frees the timer and runs the body tick at once.
    EXPECT_TRUE(b.OnMessageDone(b.mover.timer.message, 0, 1.5f));
    EXPECT_STREQ(b.moveStatus, "Moving");
    // The door use's answer clears the door in use.
    b.waitTimer.BeginWait(1.0f, 4711);
    b.waitEntity.Set(3, 9);
    EXPECT_TRUE(b.OnMessageDone(4711, 0, 2.0f));
    EXPECT_EQ(b.waitTimer.mode, AITimer::kFree);
    EXPECT_EQ(b.waitEntity.magic, 0);
    EXPECT_FALSE(b.OnMessageDone(999999, 0, 2.0f));

    // A deferred re-plan: the pause after it is delayOffset long, and that is 0.
    AISuspect& d = manager->suspects[0];
    d.mover.path.ClearRoute();
    d.mover.timer.Init();
    d.moveFlags[2] = 1;
    d.pendingDestination = Node(2).point;
    manager->now = 3.0f;
    d.UpdateMovement(3.0f, 0);
    EXPECT_EQ(d.moveFlags[2], 0);
    EXPECT_TRUE(d.mover.HasReadyPath());
    EXPECT_NE(d.mover.timer.mode, AITimer::kBlocked) << "no pause";
    // Delay itself: nothing for now, and nothing near a passage unless forced.
    d.Delay(3.0f, true);
    EXPECT_NE(d.mover.timer.mode, AITimer::kBlocked);
    d.position = Node(4).point; // the lobby's passage node
    d.Delay(3.5f, false);
    EXPECT_NE(d.mover.timer.mode, AITimer::kBlocked);
    d.Delay(3.5f, true);
    EXPECT_EQ(d.mover.timer.mode, AITimer::kBlocked);
    EXPECT_STREQ(d.moveStatus, "Delaying");
}

} // namespace
