// The door reports through the spawned AI manager: an officer who opens the
// office door, or finds it locked, says so on the radio a second later, when
// the manager's delayed message comes back to his speech timer.
#include "DoorTaskTestSupport.h"
#include "ManagerTestSupport.h"

namespace {

class DoorReportsTest : public ManagerWorldTest {
protected:
    void SetUp() override {
        ManagerWorldTest::SetUp();
        startOrders.Uninstall();
        InstallOfficerTeams();
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &radio;
        LoadAITuning([](const char*, int32_t byDefault) { return byDefault; });
        Rooms();
    }
    void TearDown() override {
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = nullptr;
        ManagerWorldTest::TearDown();
        // The base leaves the plain teams behind; the other tests of this binary want the officers' own.
        InstallOfficerTeams();
    }
    // The officer by the door, told to open it, and a second and a bit of the game.
    void OpenAndWait(door* d) {
        Officer(0, 0, 20, 60);
        Officer(1, 1, 100, 36);
        ASSERT_NE(MakeManager(), nullptr);
        ASSERT_TRUE(manager->IsLive());
        app.gameTime = 3.0f;
        manager->now = app.gameTime;
        AIOfficer& o = manager->officers[1];
        o.SetCommandState(CmdState::MovingToOpen, kTeamRed);
        o.waitEntity.SetFromEntity(d);
        o.RunOpenDoor(app.gameTime);
        Frames(20);
        EXPECT_TRUE(radio.keys.empty()) << "nothing before the second is over";
        Frames(10);
    }
    void Frames(int n) {
        for (int frame = 0; frame < n; ++frame) {
            Step();
            manager->now = app.gameTime;
        }
    }

    TeamRadio radio;
};

TEST_F(DoorReportsTest, AnOpenedDoorIsReportedASecondLater) {
    door* d = SpawnOfficeDoor(false, *nav, [this](const char* c, Keys k) { return SpawnServer(c, k); });
    OpenAndWait(d);
    EXPECT_EQ(radio.Count("STK_INT_DOROPEN"), 1u);
    EXPECT_EQ(radio.Count("STK_INT_DOR_LCK"), 0u);
}

TEST_F(DoorReportsTest, ALockedDoorIsReportedASecondLater) {
    door* d = SpawnOfficeDoor(true, *nav, [this](const char* c, Keys k) { return SpawnServer(c, k); });
    OpenAndWait(d);
    EXPECT_EQ(radio.Count("STK_INT_DOR_LCK"), 1u);
    EXPECT_EQ(radio.Count("STK_INT_DOROPEN"), 0u);
}

} // namespace
