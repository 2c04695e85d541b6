// The whole road of a quiet room entry in the three-room building with the
// real AI: the player's stack-up and clear orders for the office door go
// through the order dispatch as the HUD sends them, and the element stacks,
// tries the door, pies the doorway, clears the office point by point and
// reports it cleared once; and an element that nobody plays the leader of,
// led by the AI from room to room.
#include "DoorTaskTestSupport.h"
#include "ManagerTestSupport.h"
#include "ai/core/CommandTypes.h"
#include "ai/core/OrderDispatch.h"
#include "ai/team/ElementLeader.h"

namespace {

class ClearingRunTest : public ManagerWorldTest {
protected:
    void SetUp() override {
        ManagerWorldTest::SetUp();
        startOrders.Uninstall();
        InstallOfficerTeams();
        InstallTeamOrderDispatch();
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &radio;
        LoadAITuning([](const char*, int32_t byDefault) { return byDefault; });
        Rooms();
    }
    void TearDown() override {
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = nullptr;
        ManagerWorldTest::TearDown();
        InstallOfficerTeams();
    }
    // Frames of the game; the building's bodies have no walking rows, so walkers are carried.
    void Frames(int n) {
        for (int frame = 0; frame < n; ++frame) {
            for (Char* c : officers) {
                if (c->MoveToController().GetMode() != CharMoveTo::kWalking) continue;
                const GVector& d = c->MoveToController().GetDirection();
                const float step = kWalkSpeed * testworld::kFrame;
                c->mPos.value = {c->mPos.value.x + d.x * step, c->mPos.value.y, c->mPos.value.z + d.z * step};
            }
            Step();
            manager->now = app.gameTime;
            if (officeDoor && (doorStates.empty() || doorStates.back() != officeDoor->mState.value))
                doorStates.push_back(officeDoor->mState.value);
        }
    }
    // The order as the HUD's dispatch receives it from the leader, for the element.
    void Order(int32_t command, const GVector& point) {
        EntityHandle room, doorHandle;
        room.SetFromEntity(FindServer("cell", "office"));
        doorHandle.SetFromEntity(officeDoor);
        DispatchOrderFields(command, room, doorHandle, point, 0, 1, 1, officers[0]);
    }

    TeamRadio radio;
    door* officeDoor = nullptr;
    std::vector<Char*> officers;
    std::vector<uint8_t> doorStates;
};

TEST_F(ClearingRunTest, AQuietStackAndClearOpensTheOfficeDoorPiesItAndClearsTheOffice) {
    officeDoor = SpawnOfficeDoor(false, *nav, [this](const char* c, Keys k) { return SpawnServer(c, k); });
    const float places[5][2] = {{20, 60}, {40, 20}, {40, 50}, {60, 20}, {60, 50}};
    for (int id = 0; id < 5; ++id)
        officers.push_back(Officer(id, id, places[id][0], places[id][1]));
    ASSERT_NE(MakeManager(), nullptr);
    ASSERT_TRUE(manager->IsLive());
    officers[0]->mIsClientControlled.value = 1;
    app.gameTime = 3.0f;
    manager->now = app.gameTime;
    AITeam& element = *manager->teams[kTeamElement];
    const GVector doorAt{108.5f, 36.0f, 36.0f};

    Order(Cmd::Stack, doorAt);
    for (int i = 0; i < 30 && element.action != kActInPosition; ++i)
        Frames(25);
    ASSERT_EQ(element.action, kActInPosition) << "the element stands at the door";
    ASSERT_EQ(manager->sideDynamic[0], 0) << "a quiet entry";

    Order(Cmd::Clear, doorAt);
    const uint16_t office = map.FindCellByName("office");
    bool allClearing = false;
    for (int i = 0; i < 60 && radio.Count("CLEARED") == 0; ++i) {
        Frames(25);
        int clearing = 0;
        for (int s = 0; s < kTeamSeats; ++s)
            if (const AIOfficer* m = element.Member(s); m && m->commandState == CmdState::Clear) ++clearing;
        allClearing = allClearing || clearing == element.MemberCount();
    }
    std::string said;
    for (const std::string& k : radio.keys)
        said += k + " ";
    EXPECT_EQ(radio.Count("I_TRY_DOOR"), 1u) << said;
    EXPECT_GE(radio.Count("STK_INT_DOROPEN"), 1u) << said;
    EXPECT_GE(radio.Count("PIE_CLEAR"), 1u) << said;
    const std::vector<uint8_t> opening = {kDoorShut, kDoorOpening, kDoorOpen};
    EXPECT_EQ(std::vector<uint8_t>(doorStates.begin(), doorStates.begin() + std::min<size_t>(3, doorStates.size())),
              opening);
    EXPECT_TRUE(allClearing) << "every member clears at some turn";
    EXPECT_EQ(radio.Count("CLEARED"), 1u) << said;
    EXPECT_TRUE(map.GetCubeCell(office).IsCleared(1));
    EXPECT_TRUE(map.AreSidePointsDone(element.targetPoint, 1));
    // With the player leading there is no stall watch: the action waits for his next order or report.
    Frames(250);
    EXPECT_EQ(element.action, kActClearing);
    EXPECT_EQ(radio.Count("CLEARED"), 1u) << "once";
}

// Nobody plays the leader: he leads the element himself, room after room, at his own pace.
TEST_F(ClearingRunTest, AnAILedElementClearsTheOfficeThenTheStoreAndFallsIn) {
    InstallElementLeader();
    officeDoor = SpawnOfficeDoor(false, *nav, [this](const char* c, Keys k) { return SpawnServer(c, k); });
    const float places[5][2] = {{20, 36}, {40, 20}, {40, 50}, {60, 20}, {60, 50}};
    for (int id = 0; id < 5; ++id)
        officers.push_back(Officer(id, id, places[id][0], places[id][1]));
    ASSERT_NE(MakeManager(), nullptr);
    ASSERT_TRUE(manager->IsLive());
    app.gameTime = 3.0f;
    manager->now = app.gameTime;
    const uint16_t office = map.FindCellByName("office"), store = map.FindCellByName("store");
    float officeAt = -1, storeAt = -1, resetAt = -1;
    size_t officeLines = 0, storeLines = 0;
    for (int second = 0; second < 120 && resetAt < 0; ++second) {
        Frames(25);
        const bool o = map.GetCubeCell(office).IsCleared(1), s = map.GetCubeCell(store).IsCleared(1);
        if (o && officeAt < 0) officeAt = app.gameTime, officeLines = radio.keys.size();
        if (s && storeAt < 0) storeAt = app.gameTime, storeLines = radio.keys.size();
        if (officeAt >= 0 && storeAt >= 0 && !o && !s) resetAt = app.gameTime;
    }
    std::string said;
    for (const std::string& k : radio.keys)
        said += k + " ";
    ASSERT_GE(officeAt, 0.0f) << said;
    ASSERT_GE(storeAt, officeAt) << said;
    EXPECT_GE(resetAt, storeAt) << "with every room cleared the fall-in starts over\n" << said;
    EXPECT_LE(storeAt, 3.0f + 120.0f);
    // Each room's entry order is spoken before its report.
    const auto ordered = [&](size_t from, size_t to) {
        bool entry = false;
        for (size_t i = from; i < to; ++i) {
            const std::string& k = radio.keys[i];
            if (k.rfind("STK_INT", 0) == 0 || k.rfind("CLR_", 0) == 0) entry = true;
            if (k == "CLEARED") return entry;
        }
        return false;
    };
    EXPECT_TRUE(ordered(0, officeLines)) << said;
    EXPECT_TRUE(ordered(officeLines, storeLines)) << said;
    EXPECT_EQ(radio.Count("I_TRY_DOOR"), 1u) << "the shut office door only";
}

} // namespace
