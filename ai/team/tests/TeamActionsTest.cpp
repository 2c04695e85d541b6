// The team action: changing it, the per-update dispatch and its hold-off, the
// banging wait, the stall watch under an AI leader, the action log's names and
// the first member's point.
#include <cstring>

#include "TeamTestSupport.h"

namespace {

class TeamActionsTest : public TeamWorldTest {
protected:
    // Called by the tests that want a seated team; the one on the team's point needs it empty at
    // first and adds its own members. red1 is member 0, so the banger and the team's point in the
    // tests below are his.
    void MakeRed() {
        leader = &Officer(20, 30, 0);
        red1 = &Officer(40, 20, 1);
        red2 = &Officer(40, 40, 2);
        Allocate();
        Seat(kTeamRed, {red1, red2});
    }
    AIOfficer* leader = nullptr;
    AIOfficer* red1 = nullptr;
    AIOfficer* red2 = nullptr;
};

// The members' team field serves as a marker. Officers start with kNoTeam, and an action that
// reaches them writes kTeamRed, so a field still at kNoTeam shows that the call left the members
// alone. The marker is cleared by hand before the change to kActNone.
TEST_F(TeamActionsTest, TheSameActionOnlyMovesTheHoldOffAndNoneTouchesNoMember) {
    MakeRed();
    OfficerTeam& red = Team(kTeamRed);
    red.SetTeamAction(kActNone, 5.0f);
    EXPECT_FLOAT_EQ(red.nextUpdateTime, 5.0f);
    EXPECT_EQ(red1->team, kNoTeam) << "no state re-affirmed for the same action";

    red.SetTeamAction(kActMove, 6.0f);
    EXPECT_EQ(red1->team, kTeamRed);
    EXPECT_EQ(red2->team, kTeamRed);
    red1->team = red2->team = kNoTeam;
    red.SetTeamAction(kActNone, 7.0f);
    EXPECT_EQ(red.action, kActNone);
    EXPECT_EQ(red1->team, kNoTeam);
    EXPECT_EQ(red2->team, kNoTeam);
}

TEST_F(TeamActionsTest, ANewActionLetsGoOfTheCharactersTheMembersDealtWith) {
    MakeRed();
    AICharacter& held = Place(3, 60, 30);
    AICharacter& ordered = Place(3, 70, 30);
    OfficerTeam& red = Team(kTeamRed);
    struct Case {
        int32_t action;
        AICharacter* aimedAt;
        bool letGo;
    } cases[] = {
        {kActCoverExits, &held, true},
        {kActMove, &ordered, false}, // the order's own target
        {kActRestrain, &held, false},
    };
    // With this set, the move order is aimed at the same character red1 is dealing with, so its
    // flags must survive. The restrain order spares the held one although it is not the order's
    // target.
    red.targetBrain = &ordered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Back to none, so that each case counts as a new action; repeating the same one would
        // only move the hold-off.
        red.action = kActNone;
        red1->actionTarget = c.aimedAt;
        c.aimedAt->disturbed = 1;
        c.aimedAt->compliedSaid = 1;
        red.SetTeamAction(c.action, 1.0f);
        EXPECT_EQ(c.aimedAt->disturbed, c.letGo ? 0 : 1);
        EXPECT_EQ(c.aimedAt->compliedSaid, c.letGo ? 0 : 1);
    }
}

TEST_F(TeamActionsTest, AnUpdateBeforeItsTimeDoesNothingAtAll) {
    MakeRed();
    OfficerTeam& red = Team(kTeamRed);
    const GridPoint start = red.point;
    red.nextUpdateTime = 10.0f;
    // red1 is moved so that a refresh of the point would show. At 9.9 the point stays, and at 10.0
    // the update runs: the time itself is already late enough.
    MoveTo(*red1, 60, 20);
    red.Update(9.9f);
    EXPECT_EQ(red.point.x, start.x) << "not even the point is refreshed";
    EXPECT_FLOAT_EQ(red.lastUpdateTime, 0.0f);
    red.Update(10.0f);
    EXPECT_EQ(red.point.x, red1->position.x);
    EXPECT_FLOAT_EQ(red.lastUpdateTime, 10.0f);
}

TEST_F(TeamActionsTest, TheBangingWaitFollowsTheDevices) {
    MakeRed();
    OfficerTeam& red = Team(kTeamRed);
    // A member that has acted keeps the ten-second fallback to covering the exits out of this
    // test, even at its late times.
    red1->actedThisTurn = 1; // no stall
    struct Case {
        const char* name;
        uint8_t bang, gas;
        float sinceSeen;
        bool goesOn;
    } cases[] = {
        {"neither: at once", 0, 0, 0.0f, true},
        {"bang: 0.3 s", 1, 0, 0.29f, false},
        {"bang: after 0.3 s", 1, 0, 0.31f, true},
        {"gas: 2.3 s", 0, 1, 2.29f, false},
        {"gas: after 2.3 s", 0, 1, 2.31f, true},
        {"both: as gas", 1, 1, 2.29f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        red.action = kActBanging;
        // Member 0 is the banger, and InPosition means that he has finished throwing, so only the
        // devices decide the wait.
        red.banger = 0;
        red1->commandState = CmdState::InPosition;
        red.bang = c.bang, red.gas = c.gas;
        // Counted from 5.0, the gas case still waits at 7.29 and goes on at 7.31. The times stay
        // 0.01 off the limit, where float rounding could decide either way.
        red.bangTime = 5.0f;
        At(5.0f + c.sinceSeen);
        red.Update(5.0f + c.sinceSeen);
        // In a quiet team game the team pies the room next.
        EXPECT_EQ(red.action, c.goesOn ? kActMovingToPie : kActBanging);
    }

    // The banger still throwing keeps the wait going from now.
    red.action = kActBanging;
    // With a bang alone the wait from 5.0 would be long over at 20.0, but a banger still in
    // BangRoom moves its start to the present.
    red.bang = 1, red.gas = 0;
    red1->commandState = CmdState::BangRoom;
    At(20.0f);
    red.Update(20.0f);
    EXPECT_FLOAT_EQ(red.bangTime, 20.0f);
    EXPECT_EQ(red.action, kActBanging);

    // A player's banger throws when he likes: the team waits for the next order.
    red1->commandState = CmdState::InPosition;
    // 40 seconds after the last start of the wait even the gas time has long passed, so it is the
    // player as banger that holds the team.
    red1->character->mIsClientControlled.value = 1;
    At(60.0f);
    red.Update(60.0f);
    EXPECT_EQ(red.action, kActBanging);
}

TEST_F(TeamActionsTest, TenQuietSecondsUnderAnAILeaderFallBackToCoveringTheExits) {
    MakeRed();
    OfficerTeam& red = Team(kTeamRed);
    ASSERT_NE(manager->status, nullptr);
    struct Case {
        const char* name;
        bool playerLeads, memberActed;
        float at;
        bool fallsBack;
    } cases[] = {
        {"10 s: not yet", false, false, 10.0f, false},
        {"past 10 s", false, false, 10.1f, true},
        {"a member acted", false, true, 10.1f, false},
        {"a player leads", true, false, 30.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        red.action = kActMoveToCover;
        // Each case counts its quiet time from 0, and the limit is strict: 10.0 is not enough,
        // 10.1 is. The hold-off is cleared too, since a change of action in an earlier case may
        // have moved it past this update.
        red.stallTime = 0.0f;
        red.nextUpdateTime = 0.0f;
        leader->character->mIsClientControlled.value = c.playerLeads ? 1 : 0;
        red1->actedThisTurn = c.memberActed ? 1 : 0;
        // The status entity starts with command 18, so the check can tell a fallback that also
        // reached it, which leaves 1, from one that changed only the team's action.
        manager->status->SetTeamCommand({0, 0, 0}, 18, EntityHandle(), kTeamRed, 0);
        At(c.at);
        red.Update(c.at);
        EXPECT_EQ(red.action, c.fallsBack ? kActCoverExits : kActMoveToCover);
        EXPECT_EQ(manager->status->GetCommand(kTeamRed), c.fallsBack ? 1 : 18);
        if (c.memberActed) {
            // A member's action does more than prevent the fallback this once: it starts the ten
            // seconds again from now.
            EXPECT_FLOAT_EQ(red.stallTime, c.at);
        }
    }
}

TEST_F(TeamActionsTest, ANewOrderAfterAQuietSpellIsNotGivenUpAtOnce) {
    MakeRed();
    OfficerTeam& red = Team(kTeamRed);
    // The clock is 30 seconds old when the order comes, so the update at 30.0 would give it up if
    // a new action did not start the clock again. From 30.0 on, 40.1 is the first time tried past
    // the ten seconds.
    red.stallTime = 0.0f;
    At(30.0f);
    red.SetTeamAction(kActMoveToCover, 30.0f);
    red.Update(30.0f);
    EXPECT_EQ(red.action, kActMoveToCover);
    At(40.1f);
    red.Update(40.1f);
    EXPECT_EQ(red.action, kActCoverExits) << "ten quiet seconds after the order";
}

TEST_F(TeamActionsTest, TheActionLogNamesEveryActionWithinItsBuffer) {
    char text[32];
    for (int32_t a = -1; a <= 30; ++a) {
        SCOPED_TRACE(a);
        OfficerTeam::FormatActionName(a, text, sizeof text);
        // Names exist for 0 to 18 and for 27; the loop goes beyond both ends, so -1 must come out
        // as "Unknown -1". The check for named actions looks only at the start of the text.
        const bool unnamed = a < 0 || (a >= 19 && a <= 26) || a >= 28;
        if (unnamed)
            EXPECT_EQ(std::string(text), "Unknown " + std::to_string(a));
        else
            EXPECT_EQ(std::string(text).rfind("Unknown", 0), std::string::npos);
    }
    OfficerTeam::FormatActionName(kActMoveToPosition, text, sizeof text);
    EXPECT_STREQ(text, "Move to Position");
    OfficerTeam::FormatActionName(kActSecureWeapons, text, sizeof text);
    EXPECT_STREQ(text, "Securing Weapons");
    char small[6];
    // Filled with x, so the closing zero has to come from the call. Six bytes leave room for five
    // characters, and as mirroring has no name of its own, its "Unknown" is cut to "Unkno".
    std::memset(small, 'x', sizeof small);
    OfficerTeam::FormatActionName(kActMirroring, small, sizeof small);
    EXPECT_STREQ(small, "Unkno");
}

TEST_F(TeamActionsTest, TheFirstMemberGivesTheTeamItsPoint) {
    AIOfficer& a = Officer(40, 20, 1);
    AIOfficer& b = Officer(60, 40, 2);
    OfficerTeam& red = Team(kTeamRed);
    // Placing officers gives the team no point; only AddMember does. The two differ in both x and
    // z, so a point taken over from the second member would show in either check.
    ASSERT_FALSE(red.point.IsSet());
    red.AddMember(&a, 0);
    red.AddMember(&b, 1);
    EXPECT_EQ(red.point.x, a.position.x);
    EXPECT_EQ(red.point.z, a.position.z);
    EXPECT_EQ(red.MemberCount(), 2);
}

} // namespace
