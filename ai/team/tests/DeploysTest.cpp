// The team's item orders on the red pair and a third officer in the lobby: a
// missing item refused by one member while nobody moves, the user's task and
// the others covering where he works, the restrain order leaving the members'
// moves alone, the gas order forgetting the user's old target, a player user
// left without a task, and the silent refusals of restrain and disable.
#include "DoorTaskTestSupport.h"

namespace {

// Each test gives an order through a Begin call on the red team and then reads the result
// directly: the team's action and itemUser, the members' commandState and the keys collected by
// the radio. No frames are run, so only what the order does at the moment it is given is checked.
// Seats 0, 1 and 2 match the indices in members, which lets itemUser be compared with them.
class DeploysTest : public DoorTaskTest {
protected:
    void SetUp() override {
        DoorTaskTest::SetUp();
        leader = &Officer(10, 10, 0);
        // The first member stands nearest the office door and the points below.
        members = {&Officer(95, 30, 1), &Officer(60, 40, 2), &Officer(30, 50, 3)};
        suspect = &Place(3, 90, 45);
        Allocate();
        Seat(kTeamRed, {members[0], members[1], members[2]});
        for (AIOfficer* m : members) {
            m->team = kTeamRed;
            m->commandState = CmdState::InPosition;
            // The counts go to zero so that a member can use one of these items only when the test
            // hands it to him. This is how a test decides who becomes the user, and why an order
            // without a Give is refused.
            for (const char* item : {"Semtex", "CSGas", "Flashbang"})
                Give(*m, item, 0);
        }
        officeDoor = OfficeDoor(false);
        WorldToGrid({90, 36, 20}, point);
    }
    OfficerTeam& Red() { return Team(kTeamRed); }
    // Every member but the seat held and covered (a cover state of its own).
    void ExpectOthersCover(int32_t userSeat) {
        for (int32_t s = 0; s < int32_t(members.size()); ++s) {
            if (s == userSeat) continue;
            SCOPED_TRACE(s);
            const int32_t st = members[size_t(s)]->commandState;
            // Both cover states pass, so the check does not depend on how far each man has got
            // with taking up his cover.
            EXPECT_TRUE(st == CmdState::PrepareCover || st == CmdState::Wait) << st;
        }
    }

    AIOfficer* leader = nullptr;
    std::vector<AIOfficer*> members;
    AICharacter* suspect = nullptr;
    door* officeDoor = nullptr;
    GridPoint point;
};

TEST_F(DeploysTest, AMissingItemIsRefusedByOneMemberAndNobodyMoves) {
    struct Case {
        const char* name;
        int32_t action;
        const char* refusal;
    } cases[] = {
        {"C2", kActDeployC2, "DEPLOY_NO_C2"},
        {"breaching round", kActDeploySlug, "DEPLOY_NO_1OZ"},
        {"flashbang", kActDeployBang, "DEPLOY_NO_BANG"},
        {"CS gas", kActDeployGas, "DEPLOY_NO_GAS"},
    };
    // SetUp empties only the three named items, so the breaching rounds need this check of their
    // own. If the first member carried them, the refusal expected below would have no ground.
    ASSERT_FALSE(members[0]->HasItemKind(7)) << "nobody carries breaching rounds";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Radio keys and member states carry over from one case to the next. Without this reset
        // the count of one refusal would include the earlier cases' lines.
        radio.keys.clear();
        for (AIOfficer* m : members)
            m->commandState = CmdState::InPosition;
        OfficerTeam& red = Red();
        switch (c.action) {
        case kActDeployC2: red.BeginDeployC2(officeDoor, app.gameTime); break;
        case kActDeploySlug: red.BeginDeploySlug(officeDoor, app.gameTime); break;
        case kActDeployBang: red.BeginDeployBang(point, app.gameTime); break;
        default: red.BeginDeployGas(point, app.gameTime); break;
        }
        EXPECT_EQ(red.action, c.action) << "the action stays, without a task";
        ASSERT_EQ(radio.keys.size(), 1u);
        EXPECT_EQ(radio.keys[0], c.refusal);
        // The check covers the whole team, since a refused order must start neither the user's
        // task nor the cover moves of the others.
        for (AIOfficer* m : members)
            EXPECT_EQ(m->commandState, CmdState::InPosition) << "nobody was sent anywhere";
    }
}

TEST_F(DeploysTest, TheC2UserWorksFromHisPlaceAndTheOthersCoverIt) {
    // Only seat 1 has a charge while seat 0 stands nearest the door, so itemUser 1 shows that
    // having the item counts before distance.
    Give(*members[1], "Semtex", 1);
    OfficerTeam& red = Red();
    red.BeginDeployC2(officeDoor, app.gameTime);
    EXPECT_EQ(red.action, kActDeployC2);
    EXPECT_EQ(red.itemUser, 1);
    AIOfficer& user = *members[1];
    EXPECT_EQ(user.commandState, CmdState::C2);
    ASSERT_TRUE(user.mover.orderTo.IsSet()) << "he walks to the door";
    EXPECT_TRUE(GridPointsMatch(red.entryPoint, user.mover.orderTo)) << "his working place";
    EXPECT_EQ(radio.Count("I_DEPLOY_C2"), 1u);
    EXPECT_EQ(red.targetEntity.GetServerEntity(), officeDoor);
    ExpectOthersCover(1);
}

TEST_F(DeploysTest, OnlyTheRestrainOrderLeavesTheMembersMovesAlone) {
    SetCondition(*suspect, kCharComplying);
    GridPoint far;
    WorldToGrid({20, 36, 10}, far);
    const PathPointArray none(0);
    for (const bool restrain : {true, false}) {
        SCOPED_TRACE(restrain ? "restrain" : "chemical light");
        AIOfficer& walker = *members[2];
        // The walk is rebuilt on each pass: the state, the order and the path are reset before
        // MoveTo, so the second pass cannot read a destination left by the first.
        walker.commandState = CmdState::MoveTo;
        walker.mover.orderTo.Clear();
        walker.mover.path.state = 0;
        ASSERT_TRUE(walker.MoveTo(far, app.gameTime, GridPoint{}, GridPoint{}, GridPoint{}, 0, 0, none));
        if (restrain)
            Red().BeginRestrain(suspect, app.gameTime);
        else
            Red().BeginDeployChem(point, app.gameTime);
        // On the restrain pass the walker must still be heading for far. On the chemical light
        // pass his order must have been replaced, because the cover move overwrites it.
        EXPECT_EQ(GridPointsMatch(walker.mover.orderTo, far), restrain);
        EXPECT_EQ(Red().itemUser, 0) << "the nearest member";
        EXPECT_EQ(radio.Count(restrain ? "I_RESTRAIN" : "I_DEPLOY_CHEM"), 1u);
        ExpectOthersCover(0);
    }
    // The chemical light order came last and has no person as its target, yet the suspect from the
    // restrain pass is still recorded.
    EXPECT_EQ(Red().targetBrain, suspect);
}

TEST_F(DeploysTest, AGasOrderForgetsWhomTheUserWasGassing) {
    // He needs gas in hand here, or the order would end in a refusal before it reached his
    // gasTarget.
    Give(*members[0], "CSGas", 2);
    members[0]->gasTarget = suspect;
    Red().BeginDeployGas(point, app.gameTime);
    EXPECT_EQ(members[0]->commandState, CmdState::Gas);
    EXPECT_EQ(members[0]->gasTarget, nullptr);
    EXPECT_EQ(radio.Count("I_DEPLOY_GAS"), 1u);
}

TEST_F(DeploysTest, APlayerUserGetsNoTaskButTheOthersStillCover) {
    // Seat 0 is still the nearest, so the player is chosen as itemUser like an officer would be.
    // His state stays at the InPosition given in SetUp, which shows that no task was put on him.
    members[0]->character->mIsClientControlled.value = 1;
    Red().BeginDeployChem(point, app.gameTime);
    EXPECT_EQ(Red().itemUser, 0);
    EXPECT_EQ(members[0]->commandState, CmdState::InPosition);
    EXPECT_TRUE(radio.keys.empty()) << "no acknowledgement";
    ExpectOthersCover(0);
}

TEST_F(DeploysTest, RestrainAndDisableWithNobodyAvailableAreRefusedSilently) {
    // With all three downed there is nobody to pick as the user, yet each order still records its
    // action on the team.
    for (AIOfficer* m : members)
        SetCondition(*m, kCharDowned);
    Red().BeginRestrain(suspect, app.gameTime);
    EXPECT_EQ(Red().action, kActRestrain);
    Red().BeginDisable(officeDoor, point, app.gameTime);
    EXPECT_EQ(Red().action, kActDisable);
    EXPECT_TRUE(radio.keys.empty());
}

} // namespace
