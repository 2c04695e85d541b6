// The officer's own turn: what takes it over before its team's orders, for
// one turn only; the player's officer that only lends its eyes; the rogue
// hunt; the weapon light; and a path search that outlives its turn.
#include "EventsTestSupport.h"
#include "ai/nav/NavWorld.h"
#include "platform/clock.h"

namespace eventstest {
namespace {

class OfficerBrainTest : public EventsWorldTest {
protected:
    void SetUp() override {
        EventsWorldTest::SetUp();
        state.setup.gameType = 0;
        officer = &PlaceOfficer(20, 36, 1);
    }
    // Seen at the latest sight update (and so known).
    static void SeeNow(AICharacter& looker, AICharacter& target) {
        looker.vision.Note(&target, looker.vision.updateTime);
        ++looker.vision.inViewCount[target.kind - 1];
        ++looker.vision.knownCount[target.kind - 1];
    }
    // Gives the officer the MoveTo state with no move under way: a turn of
    // the command states turns it into Wait.
    void GiveMoveOrder() { officer->commandState = CmdState::MoveTo; }
    bool CommandStateRan() const { return officer->commandState == CmdState::Wait; }
    void Turn() {
        manager->now += 0.5f;
        officer->ChooseBehaviour(manager->now);
    }

    AIOfficer* officer = nullptr;
};

TEST_F(OfficerBrainTest, APlayersOfficerOnlyMakesWhatItSeesFeelWatched) {
    AICharacter& suspect = Place(3, 60, 36);
    AICharacter& civilian = Place(2, 70, 20);
    AICharacter& unseen = Place(3, 80, 50);
    Allocate();
    officer->character->mIsClientControlled.value = 1;
    SeeNow(*officer, suspect);
    SeeNow(*officer, civilian);
    GiveMoveOrder();
    Turn();
    EXPECT_GT(suspect.stress.Get(), 0);
    EXPECT_GT(civilian.stress.Get(), 0);
    EXPECT_EQ(unseen.stress.Get(), 0);
    EXPECT_EQ(officer->commandState, CmdState::MoveTo) << "no command state for a player's officer";
    EXPECT_EQ(officer->behaviourActive, 0);
}

TEST_F(OfficerBrainTest, ABehaviourHoldsTheCommandStateForItsTurnOnly) {
    AICharacter& shooter = Place(3, 60, 36);
    Allocate();
    officer->OnShotBy(&shooter, manager->now);
    GiveMoveOrder();
    Turn();
    EXPECT_STREQ(officer->stateName, "Covering Shooter");
    EXPECT_EQ(officer->behaviourActive, 1);
    EXPECT_EQ(officer->actedThisTurn, 1);
    EXPECT_EQ(officer->commandState, CmdState::MoveTo);
    // The shooter is forgotten after the stress delay; the next turn the orders go on.
    manager->now += gAITuning.StressDelay;
    Turn();
    EXPECT_EQ(officer->shooterKnown, 0);
    Turn();
    EXPECT_TRUE(CommandStateRan());
}

TEST_F(OfficerBrainTest, AShooterOfTheOwnSideOrAPlayersIsNeverCovered) {
    AIOfficer& partner = PlaceOfficer(40, 36, 2);
    AICharacter& playerSuspect = Place(3, 60, 36);
    playerSuspect.character->mIsClientControlled.value = 1;
    Allocate();
    for (AICharacter* shooter : {static_cast<AICharacter*>(&partner), &playerSuspect}) {
        officer->commandState = CmdState::MoveTo;
        officer->OnShotBy(shooter, manager->now);
        Turn();
        EXPECT_STRNE(officer->stateName, "Covering Shooter");
        EXPECT_TRUE(CommandStateRan());
    }
}

TEST_F(OfficerBrainTest, HuntingTheRogueDropsTheOrdersAndHoldsWhereTheOfficerStands) {
    AIOfficer& rogue = PlaceOfficer(60, 36, 3);
    rogue.character->mIsClientControlled.value = 1;
    Allocate();
    manager->rogueOfficer = &rogue;
    GiveMoveOrder();
    officer->holdPoint = MakeGridPoint(1, 2, 3);
    Turn();
    EXPECT_STREQ(officer->stateName, "Hunting Rogue");
    EXPECT_EQ(officer->commandState, CmdState::None);
    EXPECT_TRUE(GridPointsMatch(officer->holdPoint, officer->position));
    EXPECT_EQ(manager->sideDynamic[0], 1);
    // A rogue who is down is hunted no more.
    rogue.character->mState.value = kCharDowned;
    GiveMoveOrder();
    Turn();
    EXPECT_TRUE(CommandStateRan());
}

TEST_F(OfficerBrainTest, TargetShootingStillRunsTheCommandStateInTheSameTurn) {
    Allocate();
    // The choice ends at the target: the later alternatives (the last clears the
    // contact flag) are not reached, and the orders still run.
    officer->vision.pointOfInterest = MakeGridPoint(60, 24, 30);
    officer->contactReported = 1;
    GiveMoveOrder();
    Turn();
    EXPECT_EQ(officer->contactReported, 1);
    EXPECT_EQ(officer->behaviourActive, 0);
    EXPECT_TRUE(CommandStateRan());
    officer->vision.pointOfInterest.Clear();
    Turn();
    EXPECT_EQ(officer->contactReported, 0) << "nothing to do";
}

TEST_F(OfficerBrainTest, AHuntOrHeardGunfireTakesTheOfficerOver) {
    AICharacter& suspect = Place(3, 60, 36);
    Allocate();
    officer->huntRequested = 1;
    officer->huntTarget = &suspect;
    GiveMoveOrder();
    Turn();
    EXPECT_STREQ(officer->stateName, "Hunting");
    EXPECT_EQ(officer->huntRequested, 0);
    EXPECT_EQ(officer->commandState, CmdState::MoveTo);

    // Gunfire is hunted only from an idle state, while it is fresh and loud.
    struct Case {
        int32_t state;
        int16_t strength;
        float age;
        bool hunts;
    } cases[] = {
        {CmdState::Wait, 50, 0.0f, true},
        {CmdState::Wait, 49, 0.0f, false},
        {CmdState::Wait, 80, 4.5f, false},
        {CmdState::MoveTo, 80, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        officer->commandState = c.state;
        officer->SetStateName("");
        officer->heardSound = officer->gunfireHeard = 1;
        officer->soundPoint = suspect.position;
        officer->soundStrength = c.strength;
        officer->soundTime = manager->now + 0.5f - c.age;
        Turn();
        EXPECT_EQ(std::string(officer->stateName) == "Hunting Gunfire", c.hunts);
    }
}

TEST_F(OfficerBrainTest, TheLightStaysOnFiveSecondsAfterADarkRoom) {
    Allocate();
    auto* lobby = static_cast<FakeRoom*>(map.GetCubeCell(officer->cell).Primary());
    ASSERT_NE(lobby, nullptr);
    lobby->lightLevel = 1;
    Turn();
    EXPECT_EQ(officer->lightOn, 1);
    EXPECT_FLOAT_EQ(officer->lightUntil, manager->now + 5.0f);
    const float leftDark = manager->now;
    lobby->lightLevel = 0;
    manager->now = leftDark + 4.5f;
    officer->ChooseBehaviour(manager->now);
    EXPECT_EQ(officer->lightOn, 1);
    manager->now = leftDark + 5.5f;
    officer->ChooseBehaviour(manager->now);
    EXPECT_EQ(officer->lightOn, 0);
    EXPECT_FLOAT_EQ(officer->lightUntil, 0.0f);
}

TEST_F(OfficerBrainTest, ADownedOfficerAbandonsItsSearchAndAComplyingOneGoesOn) {
    Allocate();
    const PathPointArray avoid(20);
    int32_t x = 150;
    for (uint8_t condition : {kCharComplying, kCharDowned}) {
        SCOPED_TRACE(int(condition));
        officer->character->mState.value = kCharStanding;
        // A path into the store whose search met a spent deadline at once.
        map.searchDeadline = plat::GetTickCount();
        officer->MoveTo(MakeGridPoint(x += 6, 0, 30), manager->now, GridPoint{}, GridPoint{}, GridPoint{}, 0, 0, avoid);
        ASSERT_TRUE(officer->mover.IsSearching());
        map.searchDeadline = plat::GetTickCount() + 1000;
        officer->character->mState.value = condition;
        Turn();
        if (condition == kCharComplying)
            EXPECT_TRUE(officer->mover.HasReadyPath()) << officer->mover.path.state;
        else
            EXPECT_EQ(officer->mover.path.state, 0);
    }
}

} // namespace
} // namespace eventstest
