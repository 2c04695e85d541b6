// The officer teams under the AI manager as the server spawns it, with its
// status entity and its delayed messages: the door reports a second after
// the door was opened or found locked, and a search that ends in a cleared
// room going on to the loose weapons.
#include "DoorTaskTestSupport.h"
#include "ManagerTestSupport.h"
#include "ai/nav/SidePointList.h"
#include "game/data/GunDataTable.h"

namespace {

class SpawnedManagerTest : public ManagerWorldTest {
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

TEST_F(SpawnedManagerTest, AnOpenedDoorIsReportedASecondLater) {
    door* d = SpawnOfficeDoor(false, *nav, [this](const char* c, Keys k) { return SpawnServer(c, k); });
    OpenAndWait(d);
    EXPECT_EQ(radio.Count("STK_INT_DOROPEN"), 1u);
    EXPECT_EQ(radio.Count("STK_INT_DOR_LCK"), 0u);
}

TEST_F(SpawnedManagerTest, ALockedDoorIsReportedASecondLater) {
    door* d = SpawnOfficeDoor(true, *nav, [this](const char* c, Keys k) { return SpawnServer(c, k); });
    OpenAndWait(d);
    EXPECT_EQ(radio.Count("STK_INT_DOR_LCK"), 1u);
    EXPECT_EQ(radio.Count("STK_INT_DOROPEN"), 0u);
}

TEST_F(SpawnedManagerTest, AHostageTakerHearsTheDemandAndOneOfTheTwoRefusesItOneAndAHalfSecondsLater) {
    Officer(0, 0, 20, 60);
    Officer(1, 1, 100, 36);
    Suspect(60, 40);
    Civilian(66, 40, 4);
    ASSERT_NE(MakeManager(), nullptr);
    ASSERT_TRUE(manager->IsLive());
    app.gameTime = 3.0f;
    manager->now = app.gameTime;
    AISuspect& taker = manager->suspects[0];
    taker.hostage = &manager->civilians[0];
    AIOfficer& o = manager->officers[1];
    // From the fourth shout on the demand comes in two draws of three.
    for (int tries = 0; tries < 20 && radio.Count("HOST_RELEASE") == 0; ++tries) {
        taker.disturbanceCount = 4;
        o.speechTimer.Init();
        o.Challenge(&taker, app.gameTime);
    }
    ASSERT_EQ(radio.Count("HOST_RELEASE"), 1u);
    Frames(35);
    EXPECT_EQ(radio.VoiceCount("HOST_RELEASE_NO"), 0u) << "not before 1.5 s";
    Frames(5);
    EXPECT_EQ(radio.VoiceCount("HOST_RELEASE_NO"), 1u);
}

TEST_F(SpawnedManagerTest, ACoopSearchEndingInACleanRoomGoesOnToTheWeaponsWithoutNone) {
    Officer(0, 0, 20, 60);
    Officer(1, 1, 140, 36);
    ASSERT_NE(MakeManager(), nullptr);
    app.gameTime = 3.0f;
    manager->now = app.gameTime;
    AITeam& red = *manager->teams[kTeamRed];
    AIOfficer& o = manager->officers[1];
    o.SetCommandState(CmdState::InPosition, kTeamRed);
    // The office leads on into the store: no dead end, nobody busy with a light.
    const uint16_t office = map.FindCellByName("office");
    GridPoint entry, last;
    WorldToGrid({90, 36, 36}, entry);
    WorldToGrid({150, 36, 36}, last);
    red.entryPoint = entry, red.targetPoint = last, red.targetCell = office;
    SidePointList& list = map.GetCubeCell(office).SidePoints(1);
    list.points.SetCount(0);
    list.Insert(last, 3.0, true);
    // A gun lying in the room keeps the securing going (without one it would end at once).
    ASSERT_NE(SpawnServer("Gun", {{"Origin", "170 1 50"}, {"weapon", std::to_string(GetGunIndex("mp5"))}}), nullptr);
    for (const int32_t command : {15, 12}) {
        SCOPED_TRACE(command);
        manager->status->SetTeamCommand({150, 36, 36}, command, EntityHandle{}, kTeamRed, 1);
        red.action = kActClearing;
        o.SetCommandState(CmdState::InPosition, kTeamRed);
        list.points.At(0).visited = 0;
        red.targetPoint = last;
        red.CheckRoomCleared(last, &o);
        const bool search = command == 15;
        EXPECT_EQ(manager->status->GetCommand(kTeamRed), search ? 15 : 1) << "\"None\" only outside a search";
        EXPECT_EQ(red.action == kActSecureWeapons, search) << "the search goes on to the weapons";
        if (search) {
            EXPECT_EQ(red.banger, 0) << "the member in position secures them";
        }
    }
}

} // namespace
