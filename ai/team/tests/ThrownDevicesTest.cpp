// The officer's throws at a point in the open hall: the throwing range and the
// approach, waiting on the way to a spot in range, the chemical light dropped
// on a settled aim, a fresh bang-room order starting over, and the gas task
// ending once its target complies.
#include "DoorTaskTestSupport.h"
#include "game/characters/CharBody.h"
#include "game/characters/CharSpine.h"

namespace {

class ThrownDevicesTest : public DoorTaskTest {
protected:
    void SetUp() override {
        DoorTaskTest::SetUp();
        leader = &Officer(10, 10, 0);
        thrower = &Officer(30, 8, 1);
        Allocate();
        Seat(kTeamRed, {thrower});
        // A range the lobby holds with a clear line.
        gAITuning.ThrowDistance = 50;
    }
    // A point of the hall at a grid offset from the thrower, at its height.
    GridPoint Offset(int32_t dx, int32_t dz) const {
        const GridPoint& p = thrower->position;
        return MakeGridPoint(p.x + dx, p.y, p.z + dz);
    }
    // Readied (the item in hand), standing, with the task under way.
    void Readied(int32_t actionState) {
        thrower->taskStarted = 1;
        thrower->itemActionState = actionState;
        thrower->useNow = 0;
        thrower->mover.path.state = 0;
        thrower->mover.orderTo.Clear();
    }
    void SettleAim(float offBy) {
        Char& c = *thrower->character;
        c.mAngle.value = 0.0f;
        c.mAimHeading.value = 0.2f;
        c.Body().Spine().mTwist.value = -0.2f + offBy;
    }

    AIOfficer* leader = nullptr;
    AIOfficer* thrower = nullptr;
};

TEST_F(ThrownDevicesTest, AtThrowingRangeTheOfficerThrowsAndOneUnitFartherItApproaches) {
    // 30² + 40² is 50² exactly.
    struct Case {
        int32_t dz;
        bool throws;
    } cases[] = {{40, true}, {41, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dz);
        const GridPoint p = Offset(30, c.dz);
        thrower->commandState = CmdState::Flashbang;
        Readied(AICombatant::kActionFlashbang);
        thrower->RunFlashbang(p, app.gameTime, kTeamRed);
        EXPECT_EQ(thrower->commandState, CmdState::Flashbang);
        EXPECT_EQ(thrower->mover.orderTo.IsSet(), !c.throws) << "a walk to a throwing spot";
        EXPECT_TRUE(GridPointsMatch(thrower->commandPoint, p));
    }
}

TEST_F(ThrownDevicesTest, AnOfficerOnItsWayToASpotInRangeNeitherReplansNorThrows) {
    const GridPoint p = Offset(50, 35);
    thrower->commandState = CmdState::Flashbang;
    Readied(AICombatant::kActionFlashbang);
    thrower->mover.path.state = 2;
    thrower->mover.path.goal = Offset(30, 20);
    thrower->RunFlashbang(p, app.gameTime, kTeamRed);
    EXPECT_FALSE(thrower->mover.orderTo.IsSet()) << "no new walk";
    EXPECT_EQ(thrower->useNow, 0) << "no throw";
    EXPECT_EQ(thrower->taskStarted, 1);

    // The bang-room throw has no such wait: it seeks a spot again.
    thrower->commandState = CmdState::BangRoom;
    thrower->RunBangRoom(p, app.gameTime, kTeamRed, 0);
    EXPECT_TRUE(thrower->mover.orderTo.IsSet());
}

TEST_F(ThrownDevicesTest, TheChemicalLightWaitsOnlyForTheAim) {
    const GridPoint p = Offset(20, 20);
    struct Case {
        const char* name;
        float offBy;
        uint8_t pathState;
        bool waits;
    } cases[] = {
        {"aim 0.15 rad off", 0.15f, 0, true},
        {"aim within 0.1 rad while walking", 0.05f, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        thrower->commandState = CmdState::Chemlight;
        Readied(0);
        thrower->mover.path.state = c.pathState;
        SettleAim(c.offBy);
        thrower->RunChemlight(p, app.gameTime, kTeamRed);
        // Past the wait with nothing in hand the task ends.
        EXPECT_EQ(thrower->commandState, c.waits ? CmdState::Chemlight : CmdState::InPosition);
    }
}

TEST_F(ThrownDevicesTest, ABangRoomOrderKeepsItsTaskOnlyWhenAlreadyBanging) {
    const GridPoint p = Offset(20, 20);
    for (const int32_t from : {int32_t(CmdState::BangRoom), int32_t(CmdState::InPosition)}) {
        SCOPED_TRACE(from);
        thrower->commandState = from;
        Readied(0);
        thrower->RunBangRoom(p, app.gameTime, kTeamRed, 1);
        EXPECT_EQ(thrower->bangUsesGas, 1);
        if (from == CmdState::BangRoom) {
            EXPECT_EQ(thrower->commandState, CmdState::InPosition) << "in range, the throw over: back";
        } else {
            EXPECT_EQ(thrower->commandState, CmdState::BangRoom);
            EXPECT_TRUE(thrower->mover.orderTo.IsSet()) << "started over with the approach";
        }
    }
}

TEST_F(ThrownDevicesTest, TheGasTaskEndsOnceItsTargetComplies) {
    AICharacter& target = Place(3, 60, 50);
    Allocate();
    OfficerTeam& red = Team(kTeamRed);
    red.action = kActDeployGas;
    const GridPoint p = Offset(15, 15);
    thrower->gasTarget = &target;
    thrower->commandState = CmdState::Gas;
    Readied(AICombatant::kActionGas);
    thrower->useNow = 1;
    thrower->RunGas(p, app.gameTime, kTeamRed);
    EXPECT_EQ(thrower->commandState, CmdState::Gas) << "the throw under way";
    SetCondition(target, kCharComplying);
    thrower->RunGas(p, app.gameTime, kTeamRed);
    EXPECT_EQ(thrower->commandState, CmdState::InPosition);
    EXPECT_EQ(thrower->gasTarget, nullptr);
    EXPECT_EQ(thrower->taskStarted, 0);
    EXPECT_EQ(red.action, kActCoverExits) << "the deploy is over";
}

} // namespace
