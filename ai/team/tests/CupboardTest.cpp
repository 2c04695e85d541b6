// A cupboard in the store: a door inside one room that an officer clearing
// the room comes to. Within reach it is opened only once the officer's radio
// is free, and the one hiding behind it is challenged 1.5 s on.
#include "DoorTaskTestSupport.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/SidePointList.h"

namespace {

class CupboardTest : public DoorTaskTest {
protected:
    void SetUp() override {
        DoorTaskTest::SetUp();
        leader = &Officer(10, 10, 0);
        officer = &Officer(225, 30, 1);
        hider = &Place(3, 232, 58);
        Allocate();
        Seat(kTeamRed, {officer});
        officer->team = kTeamRed;
        At(app.gameTime);
        // The cupboard's door spans x 220..240 at z 50, hinged at its west end; it swings within the store.
        cupboard = AsDoor(SpawnServer("door", {{"TargetName", "cupboard"},
                                               {"Origin", "220 36 50"},
                                               {"Origin2", "240 36 50"},
                                               {"Thickness", "2"},
                                               {"MaxAngle", "90"}}));
        ASSERT_NE(cupboard, nullptr);
        auto navDoor = std::make_unique<EntityNavDoor>();
        navDoor->entity = cupboard;
        nav->boxes.push_back(FakeBox{{220, 0.2f, 49}, {240, 100, 51}, 128, navDoor.get()});
        nav->doors.push_back(std::move(navDoor));
        SetCondition(*hider, kCharHiding);
        WorldToGrid({230, 36, 50}, doorPoint);
        officer->clearPoint = PathPoint{};
        officer->clearPoint.point = doorPoint;
        officer->clearPoint.score = kFixedThreat;
    }

    AIOfficer* leader = nullptr;
    AIOfficer* officer = nullptr;
    AICharacter* hider = nullptr;
    door* cupboard = nullptr;
    GridPoint doorPoint;
};

TEST_F(CupboardTest, ACupboardWithinReachOpensOnlyOnceTheRadioIsFreeAndItsHiderIsChallengedLater) {
    ASSERT_EQ(cupboard->mState.value, kDoorShut);
    officer->speechTimer.SetUntil(app.gameTime + 5.0f);
    EXPECT_TRUE(officer->ClearCupboardDoor(app.gameTime)) << "the cupboard takes the turn";
    EXPECT_EQ(officer->waitEntity.GetServerEntity(), nullptr) << "not used while the radio is busy";
    EXPECT_EQ(hider->disturbanceCount, 0);

    officer->speechTimer.Init();
    const float now = app.gameTime;
    EXPECT_TRUE(officer->ClearCupboardDoor(now));
    EXPECT_EQ(officer->waitEntity.GetServerEntity(), cupboard) << "the officer uses the door";
    EXPECT_EQ(hider->disturbanceCount, 1) << "the one behind it is shouted at";
    EXPECT_FLOAT_EQ(hider->disturbanceTime, now + 1.5f);
}

} // namespace

namespace {

// The officer clearing the store starts across the room from the cupboard: he walks to it
// first, and opens it only once he stands within reach.
TEST_F(CupboardTest, ACupboardAcrossTheRoomIsWalkedToThenOpenedAndItsHiderChallenged) {
    MoveTo(*officer, 190, 5);
    const GridPoint start = officer->position;
    float openedAt = -1.0f;
    EXPECT_TRUE(officer->ClearCupboardDoor(app.gameTime));
    EXPECT_EQ(hider->disturbanceCount, 0) << "not from across the room";
    for (int frame = 0; frame < 250 && openedAt < 0.0f; ++frame) {
        Run(testworld::kFrame, {officer});
        if (officer->mover.IsSearching() || officer->IsFollowingPath()) continue;
        officer->ClearCupboardDoor(app.gameTime);
        if (officer->waitEntity.GetServerEntity() == cupboard) openedAt = app.gameTime;
    }
    ASSERT_GE(openedAt, 0.0f) << "the cupboard is reached and used";
    const int64_t walked = PlainDistanceSq64(start, officer->position);
    EXPECT_GT(walked, int64_t(gAITuning.MinMoveDistance) * gAITuning.MinMoveDistance) << "he walked there";
    GridPoint d;
    WorldToGrid(cupboard->GetPos(), d);
    const int64_t reach = 2 * gAITuning.MaxReachDistance;
    EXPECT_LE(PlainDistanceSq64(officer->position, d), reach * reach);
    EXPECT_EQ(hider->disturbanceCount, 1);
    EXPECT_FLOAT_EQ(hider->disturbanceTime, openedAt + 1.5f);
}

} // namespace
