// The team's formation behind the side leader, the cover order, the answers
// to a shooter and to a downed officer, and the points dealt to the members.
#include <algorithm>
#include <string>
#include <vector>

#include "TeamTestSupport.h"
#include "ai/nav/Compass.h"

namespace {

// Drives one officer team by direct calls, with no frames run in between: a test places officers,
// calls a team method with a hand-picked time, and reads back what it left in the team, its
// members and the radio's keys. Moving the leader between calls while choosing the time lets
// distance, room and elapsed time be tried separately. All tests but the shooter's start from
// MakeRed. State carries over from call to call within a test, so each loop puts back what the
// previous case changed before it looks again.
class TeamFollowTest : public TeamWorldTest {
protected:
    // The side leader (officer 0) and Red's two members, standing in the office.
    void MakeRed() {
        // The officers are placed first, then Allocate runs, and the team is filled last; the
        // tests that place their own people keep the same order.
        leader = &Officer(150, 30, 0);
        red1 = &Officer(140, 20, 1);
        red2 = &Officer(140, 40, 2);
        Allocate();
        Team(kTeamRed).AddMember(red1, 0);
        Team(kTeamRed).AddMember(red2, 1);
    }
    // The members following; a regroup puts them back into state 29.
    void Following() {
        // Needed before each new check that follows a regroup: the members would otherwise still
        // be in FollowTo, and Regrouped would report the old regroup as a new one.
        for (AIOfficer* m : {red1, red2})
            m->commandState = CmdState::Following;
    }
    // Red1 alone stands for the whole team here. MakeRed must have run, since the pointers are
    // null until then.
    bool Regrouped() const { return red1->commandState == CmdState::FollowTo; }

    AIOfficer* leader = nullptr;
    AIOfficer* red1 = nullptr;
    AIOfficer* red2 = nullptr;
};

TEST_F(TeamFollowTest, AFallInOrderGetsOneReplyAndRegroupsAreSilent) {
    MakeRed();
    OfficerTeam& red = Team(kTeamRed);
    red.BeginFallIn(10.0f, 0, 1);
    EXPECT_EQ(red.action, kActFollow);
    EXPECT_EQ(radio.Count("FALL_IN_REPLY"), 1u);
    EXPECT_FLOAT_EQ(red.fallInTime, 10.0f);
    for (AIOfficer* m : {red1, red2}) {
        EXPECT_EQ(m->commandState, CmdState::FollowTo);
        EXPECT_EQ(m->team, kTeamRed);
        EXPECT_TRUE(m->followPoint.IsSet());
    }
    // Two members sent to one grid point would still pass the checks above, so the places are
    // compared with each other.
    EXPECT_FALSE(GridPointsMatch(red.memberPlaces[0].place, red.memberPlaces[1].place)) << "a place each";
    radio.keys.clear();
    // With fresh speech timers, the silence expected below comes from the last argument being 0,
    // not from a member having just spoken.
    for (AIOfficer* m : {red1, red2})
        m->speechTimer.Init();
    red.BeginFallIn(20.0f, 0, 0);
    EXPECT_EQ(radio.Count("FALL_IN_REPLY"), 0u);
}

TEST_F(TeamFollowTest, TheFormationFollowsAfterTwelveUnitsByCellOrTime) {
    MakeRed();
    OfficerTeam& red = Team(kTeamRed);
    red.BeginFallIn(10.0f, 0, 0);
    // 10 units (15 world) within the office: nothing.
    Following();
    // World units are 1.5 to a grid unit, so 150 to 165 is 10 units, short of the twelve.
    MoveTo(*leader, 165, 30);
    red.UpdateFollow(11.0f);
    EXPECT_FALSE(Regrouped());
    // 13 units more, still in the office: not before 3 s after the last regroup.
    MoveTo(*leader, 165, 50);
    // The distance is now enough, as 15 and 20 world units from the fall-in make 25, or about 16.7
    // grid units. Only the time holds the team back: 12.0 is 2 s after the fall-in at 10.0, while
    // 13.5 is 3.5 s after it.
    red.UpdateFollow(12.0f);
    EXPECT_FALSE(Regrouped());
    red.UpdateFollow(13.5f);
    EXPECT_TRUE(Regrouped());
    // 13 units into the store: at once, and the store counts as cleared.
    Following();
    const uint16_t store = 2;
    ASSERT_FALSE(map.GetCubeCell(store).IsCleared(1));
    // A short step of 5 world units, about 3.3 grid units, inside the twelve.
    MoveTo(*leader, 170, 50);
    red.UpdateFollow(13.6f);
    EXPECT_FALSE(Regrouped());
    MoveTo(*leader, 190, 50);
    // Only 0.2 s after the regroup at 13.5, so the 3 s wait cannot have run out; entering another
    // room is what lets the team move.
    red.UpdateFollow(13.7f);
    EXPECT_TRUE(Regrouped());
    EXPECT_TRUE(map.GetCubeCell(store).IsCleared(1));
}

TEST_F(TeamFollowTest, ALeaderWhoTurnsBackFlipsTheFormation) {
    MakeRed();
    OfficerTeam& red = Team(kTeamRed);
    float heading = 0.0f;
    DirToAngle(2, heading);
    struct Case {
        uint8_t formation, expected;
    } cases[] = {{4, 6}, {0, 2}};
    float t = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formation);
        MoveTo(*leader, 150, 30);
        // The time advances before it is passed, so the fall-ins come at 20 and 30.
        red.BeginFallIn(t += 10.0f, 0, 0);
        // His goal lies ahead (+z) of where he now stands: walking there is walking back.
        red.leaderGoal = MakeGridPoint(leader->position.x, leader->position.y, leader->position.z + 60);
        // Set after the fall-in, so that UpdateFollow sees these values whatever the fall-in
        // stored.
        red.leaderHeading = c.formation;
        leader->character->mCharHeading.value = heading;
        MoveTo(*leader, 150, 55);
        // Half a second after the fall-in and 25 world units on: the flip does not wait for the 3
        // s.
        red.UpdateFollow(t + 0.5f);
        EXPECT_EQ(red.leaderHeading, c.expected);
    }
}

TEST_F(TeamFollowTest, ARogueLeaderIsNotFollowed) {
    MakeRed();
    OfficerTeam& red = Team(kTeamRed);
    red.BeginFallIn(10.0f, 0, 0);
    manager->rogueOfficer = leader;
    Following();
    // Far enough, into the store and 10 s after the fall-in, a move that would otherwise regroup
    // the team; the rogue mark alone prevents it.
    MoveTo(*leader, 190, 50);
    red.UpdateFollow(20.0f);
    EXPECT_FALSE(Regrouped());
    manager->rogueOfficer = nullptr;
}

TEST_F(TeamFollowTest, ACoverOrderNearTheCurrentPointChangesNothing) {
    MakeRed();
    OfficerTeam& red = Team(kTeamRed);
    const GridPoint p = MakeGridPoint(100, 0, 20);
    red.BeginMoveToCover(p, nullptr, 10.0f);
    EXPECT_EQ(red.action, kActMoveToCover);
    EXPECT_EQ(red1->commandState, CmdState::PrepareCover);
    struct Case {
        int32_t dx;
        bool again;
    } cases[] = {{12, false}, {13, true}};
    // The ignored order has to come first. Both cases pass 20.0, and once an accepted order has
    // stored it in nextUpdateTime, a later ignored one would look accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        // Both cases measure from p: an offset of 12 still counts as the same point, 13 as a new
        // one.
        red.coverPoint = p;
        red1->commandState = CmdState::Covering;
        red.BeginMoveToCover(MakeGridPoint(p.x + c.dx, p.y, p.z), nullptr, 20.0f);
        EXPECT_EQ(red.nextUpdateTime == 20.0f, c.again);
        EXPECT_EQ(red1->commandState == CmdState::PrepareCover, c.again);
    }
    // With a threat the members hunt it instead.
    AIOfficer& threat = *leader;
    red.BeginMoveToCover(MakeGridPoint(0, 0, 0), &threat, 30.0f);
    EXPECT_EQ(red1->huntRequested, 1);
    EXPECT_EQ(red1->huntTarget, &threat);
}

TEST_F(TeamFollowTest, AnIdleElementSendsTheNearerPairAfterAShooter) {
    Officer(20, 20, 0);
    AIOfficer& red = Officer(30, 20, 1);
    AIOfficer& blue = Officer(40, 20, 3);
    AIOfficer& orange = Officer(30, 50, 6);
    AIOfficer& green = Officer(40, 50, 8);
    AICharacter& shooter = Place(3, 60, 40);
    Allocate();
    Team(kTeamRed).AddMember(&red, 0);
    Team(kTeamBlue).AddMember(&blue, 0);
    Team(kTeamOrange).AddMember(&orange, 0);
    Team(kTeamGreen).AddMember(&green, 0);
    const GridPoint p = shooter.position;
    struct Case {
        const char* name;
        int32_t element;
        int32_t firstOffset, secondOffset; // team points at these x distances from the shooter
        AIOfficer* hunter;
    } cases[] = {
        {"red nearer", kTeamElement, 10, 11, &red},
        {"a tie goes to blue", kTeamElement, 10, 10, &blue},
        {"blue nearer", kTeamElement, 12, 10, &blue},
        {"orange nearer", kTeamElement2, 10, 11, &orange},
        {"a tie goes to green", kTeamElement2, 10, 10, &green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool second = c.element == kTeamElement2;
        for (AIOfficer* o : {&red, &blue, &orange, &green})
            o->huntRequested = 0;
        // The two points lie on opposite sides of the shooter, so distances decide and not the
        // sign of the offset. With 12 and 10 the second team is nearer; with 10 and 10 it also
        // wins the tie. Where the officers themselves stand does not change between cases.
        Team(second ? kTeamOrange : kTeamRed).point = MakeGridPoint(p.x + c.firstOffset, p.y, p.z);
        Team(second ? kTeamGreen : kTeamBlue).point = MakeGridPoint(p.x - c.secondOffset, p.y, p.z);
        // Zeroed for each case so that the 1 expected below comes from this call.
        manager->sideDynamic[0] = manager->sideDynamic[1] = 0;
        Team(c.element).OnShooterEngaged(&shooter, 1, 0);
        EXPECT_EQ(manager->sideDynamic[second ? 1 : 0], 1);
        // All four are checked, so a hunt given to the other pair or the other element fails too.
        for (AIOfficer* o : {&red, &blue, &orange, &green})
            EXPECT_EQ(o->huntRequested, o == c.hunter ? 1 : 0);
        EXPECT_EQ(c.hunter->huntTarget, &shooter);
    }
    // An officer who shoots only makes the side dynamic.
    red.huntRequested = 0;
    Team(kTeamBlue).OnShooterEngaged(&green, 1, 0);
    EXPECT_EQ(red.huntRequested, 0);
}

TEST_F(TeamFollowTest, OfficerDownIsSaidOncePerOfficerInTeamGamesOnly) {
    MakeRed();
    AICharacter& shooter = Place(3, 170, 30);
    Allocate();
    manager->now = 50.0f;
    struct Case {
        int32_t gameType;
        size_t lines;
    } cases[] = {{1, 0}, {kGameCoop, 1}};
    // The silent game type runs first with the same downed officer, which also shows that an
    // unspoken report does not use up his one announcement.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameType);
        state.setup.gameType = c.gameType;
        radio.keys.clear();
        Team(kTeamRed).OnOfficerDown(&shooter, red2);
        EXPECT_EQ(radio.Count("OFFICER_DOWN"), c.lines);
    }
    // Rules out the speech timers as the cause of the silence, leaving only the earlier
    // announcement.
    for (AIOfficer* o : {leader, red1, red2})
        o->speechTimer.Init();
    radio.keys.clear();
    Team(kTeamRed).OnOfficerDown(&shooter, red2);
    EXPECT_EQ(radio.Count("OFFICER_DOWN"), 0u) << "already announced";
}

TEST_F(TeamFollowTest, PointsAreDealtOnlyToAsManyMembersAsThereAre) {
    MakeRed();
    OfficerTeam& team = Team(kTeamRed);
    PathPointArray points(20);
    // Red1 stands exactly on the third point, and the first is nearer to him than the second
    // (about 13 units against 42). He still gets the second: two members share only the first two
    // points, and red2 is already on the first.
    const GridPoint at[3] = {red2->position, MakeGridPoint(red2->position.x + 40, red2->position.y, red2->position.z),
                             red1->position};
    for (int i = 0; i < 3; ++i) {
        PathPoint p;
        p.point = p.point2 = at[i];
        // The rank sets the order in the sorted array, so at[0] is the first point dealt.
        p.rank = i;
        points.InsertSorted(p);
    }
    GridPoint out;
    team.PickPointForMember(red1, points, out);
    EXPECT_TRUE(GridPointsMatch(out, at[1])) << "red2 takes the first point, red1 the second; the third is left";
    team.PickPointForMember(leader, points, out);
    EXPECT_TRUE(GridPointsMatch(out, at[0])) << "not a member: the first point";
}

} // namespace
