// The AI manager's making: brains bound by character type, the teams seated
// by role and placed at their start, the side leaders, and a mission whose
// cell map does not load.
#include <string>

#include "ManagerTestSupport.h"
#include "game/data/PluginRegistry.h"

namespace {

// Checks what the AI manager builds out of the characters it finds when it is made. A test places
// its people by world point and then spawns the manager through MakeManager, so whatever should be
// bound, seated or counted has to stand in the world first. The results are read from the
// manager's brain arrays and teams, from its status entity, from the cleared marks in the shared
// cell map and from the recorder that the teams write their start orders to. Tests that loop over
// a table call StartOver before each case, because the world, the map and the recorder outlive a
// single manager.
class ManagerTest : public ManagerWorldTest {};

TEST_F(ManagerTest, TheManagerAndItsStatusEntityAreMadeByTheirNamesAndIds) {
    // The ids are looked up before a manager exists, so they come from the plugin registry and not
    // from a spawned entity.
    EXPECT_EQ(FindPluginID(kPluginEntity, "AI_Entity", nullptr), 10000u);
    EXPECT_EQ(FindPluginID(kPluginEntity, "AISender", nullptr), 10030u);
    Officer(0, 0, 20, 30);
    ASSERT_NE(MakeManager(), nullptr);
    EXPECT_EQ(TheAIManager(), manager);
    EXPECT_EQ(TheAIManagerService(), manager);
    EXPECT_EQ(manager->GetClassId(), 10000);
    ASSERT_NE(manager->status, nullptr);
    EXPECT_STREQ(manager->status->GetClassName(), "AISender");
    EXPECT_STREQ(manager->status->GetName(), "AISender");
    EXPECT_EQ(manager->status->Record()->variables.Count(), kAISenderFields);
}

TEST_F(ManagerTest, BrokenOfficerNumbersAreFatalMapErrors) {
    Officer(12, 1, 20, 30);
    EXPECT_EQ(FatalManagerText(), "Invalid officer # 12 defined in the map.");
    // The constructor stopped halfway and its memory is gone, so the global accessor must not
    // still name that object.
    EXPECT_EQ(TheAIManager(), nullptr);
}

TEST_F(ManagerTest, TwoActiveOfficersOfOnePositionAreAFatalMapError) {
    Officer(3, 1, 20, 30);
    // The two roles differ, so the clash is over the position alone.
    Officer(3, 2, 40, 30);
    EXPECT_EQ(FatalManagerText(), "Duplicate officers at position 3 found.");
}

TEST_F(ManagerTest, AnOfficerWhoseFirstHolderIsDownMayShareItsPosition) {
    Char* first = Officer(3, 1, 20, 30);
    // The state is set before the manager is made, since that is when the holders of a position
    // are compared.
    first->mState.value = kCharDowned;
    Char* second = Officer(3, 2, 40, 30);
    ASSERT_NE(MakeManager(), nullptr);
    EXPECT_EQ(manager->officers[3].character, second);
    // The count runs to one past the highest position in use, 3 + 1 = 4, although positions 0 to 2
    // are empty.
    EXPECT_EQ(manager->officerCount, 4);
}

TEST_F(ManagerTest, BeyondFiftySuspectsOrFiftyCiviliansNobodyGetsABrain) {
    Officer(0, 0, 20, 30);
    std::vector<Char*> suspects, civilians;
    for (int i = 0; i < kMaxSuspects + 1; ++i) suspects.push_back(Suspect(130, 30));
    // Types 4 and 2 alternate. Both must yield civilian brains, or the count of civilians would
    // stop at about half its limit.
    for (int i = 0; i < kMaxCivilians + 1; ++i) civilians.push_back(Civilian(200, 30, i % 2 ? 2 : 4));
    ASSERT_NE(MakeManager(), nullptr);
    EXPECT_EQ(manager->suspectCount, kMaxSuspects);
    EXPECT_EQ(manager->civilianCount, kMaxCivilians);
    // Slots follow the order of spawning, so index 49 is the last suspect with a brain and index
    // 50 the first without one.
    EXPECT_EQ(manager->FindAICharacter(suspects[49]), &manager->suspects[49]);
    EXPECT_EQ(manager->FindAICharacter(suspects[50]), nullptr);
    EXPECT_EQ(manager->FindAICharacter(civilians[50]), nullptr);
    // 50 suspects and 50 civilians make 100. The officer is not counted, nor are the two people
    // left without a brain.
    EXPECT_EQ(manager->othersCount[0], 100);
    EXPECT_EQ(manager->othersCount[1], 100);
    EXPECT_EQ(manager->suspects[7].kind, kBrainSuspect);
    EXPECT_EQ(manager->suspects[7].index, 7);
    EXPECT_EQ(manager->civilians[7].kind, kBrainCivilian);
}

TEST_F(ManagerTest, OfficersTakeTheirTeamSeatsByRole) {
    // Roles 0 and 5 lead their sides and join no team.
    const int roles[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The x values run from 10 to 82, so the ten officers share the lobby. Position equals role
    // here, which lets the lists below be read as either.
    for (int id = 0; id < 10; ++id) Officer(id, roles[id], 10.0f + id * 8, 30);
    ASSERT_NE(MakeManager(), nullptr);
    auto members = [&](int team) {
        std::vector<int> ids;
        // Empty seats give null and are skipped, so a list keeps the seat order but does not show
        // gaps.
        for (int s = 0; s < kTeamSeats; ++s)
            if (AIOfficer* o = manager->teams[team]->Member(s)) ids.push_back(o->index);
        return ids;
    };
    EXPECT_EQ(members(kTeamRed), (std::vector<int>{1, 2}));
    EXPECT_EQ(members(kTeamBlue), (std::vector<int>{3, 4}));
    // Officers 1 to 4 sit in two teams at once, their pair and the element that joins both pairs.
    EXPECT_EQ(members(kTeamElement), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(members(kTeamOrange), (std::vector<int>{6, 7}));
    EXPECT_EQ(members(kTeamGreen), (std::vector<int>{8, 9}));
    EXPECT_EQ(members(kTeamElement2), (std::vector<int>{6, 7, 8, 9}));
    EXPECT_EQ(manager->sideLeader1, 0);
    EXPECT_EQ(manager->sideLeader2, 5);
    EXPECT_EQ(manager->officerCount, 10);
}

TEST_F(ManagerTest, WithoutAnOfficerOfRoleZeroOfficerZeroLeadsTheFirstSide) {
    Officer(0, 1, 20, 30);
    Officer(1, 2, 30, 30);
    ASSERT_NE(MakeManager(), nullptr);
    EXPECT_EQ(manager->sideLeader1, 0);
    // The second side has no such fallback: without an officer of role 5 its leader stays -1.
    EXPECT_EQ(manager->sideLeader2, -1);
}

TEST_F(ManagerTest, TeamsStartValidOnlyWhenTheirPartnersPlaceIsKnown) {
    // Blue is valid beside red but not alone, and green likewise needs orange. The first element
    // is valid in all four cases, even where neither red nor blue exists, and the second one in
    // the two cases that have an officer of role 5.
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> officers; // role, x
        int red, blue, element, orange, green, element2;
    } cases[] = {
        {"red and blue", {{0, 20}, {1, 30}, {3, 40}}, 1, 1, 1, 0, 0, 0},
        {"blue alone", {{0, 20}, {3, 40}}, 0, 0, 1, 0, 0, 0},
        {"orange and green", {{0, 20}, {5, 50}, {6, 60}, {8, 70}}, 0, 0, 1, 1, 1, 1},
        {"green alone", {{0, 20}, {5, 50}, {8, 70}}, 0, 0, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Positions restart at 0 in each case, so officers left from the last one would end the
        // making with a duplicate position.
        StartOver();
        int id = 0;
        // The position is the place in the list, not the role: in the first case the officer of
        // role 3 holds position 2.
        for (auto [role, x] : c.officers) Officer(id++, role, x, 30);
        ASSERT_NE(MakeManager(), nullptr);
        // The status entity is on the list that StartOver deletes, so this reference must not
        // outlive the case.
        AISender& s = *manager->status;
        EXPECT_EQ(s.IsTeamValid(kTeamRed), c.red != 0);
        EXPECT_EQ(s.IsTeamValid(kTeamBlue), c.blue != 0);
        EXPECT_EQ(s.IsTeamValid(kTeamElement), c.element != 0);
        EXPECT_EQ(s.IsTeamValid(kTeamOrange), c.orange != 0);
        EXPECT_EQ(s.IsTeamValid(kTeamGreen), c.green != 0);
        EXPECT_EQ(s.IsTeamValid(kTeamElement2), c.element2 != 0);
    }
}

TEST_F(ManagerTest, TheStartCellsAreClearedForTheLeadersCamp) {
    Officer(0, 0, 20, 30);
    Officer(1, 1, 30, 30);
    Officer(2, 3, 150, 30);
    ASSERT_NE(MakeManager(), nullptr);
    EXPECT_TRUE(map.GetCubeCell(0).IsCleared(1)) << "Red's lobby, for the officers' camp";
    EXPECT_TRUE(map.GetCubeCell(1).IsCleared(1)) << "Blue's office";
    // Clearing is kept per camp: the lobby is cleared for camp 1 and stays uncleared for camp 0.
    EXPECT_FALSE(map.GetCubeCell(0).IsCleared(0));
    EXPECT_FALSE(map.GetCubeCell(2).IsCleared(1));
}

TEST_F(ManagerTest, RedAndBlueInOneCellStackTheElementAtTheNearestDoor) {
    Rooms();
    Officer(0, 0, 20, 30);
    Officer(1, 1, 60, 30);
    Officer(2, 3, 70, 30);
    ASSERT_NE(MakeManager(), nullptr);
    // Red at x 60 and blue at x 70 are both in the lobby, so one order goes to the element instead
    // of one to each pair.
    ASSERT_EQ(startOrders.orders.size(), 1u);
    const auto& order = startOrders.orders[0];
    EXPECT_EQ(order.kind, "stack");
    EXPECT_EQ(order.team, kTeamElement);
    EXPECT_EQ(order.cell, 1) << "the office beyond the lobby's door";
    // The lobby ends at x 107 and the office begins at 110, so a point between 90 and 130 lies at
    // the door joining them.
    EXPECT_GT(order.point.x, 90.0f);
    EXPECT_LT(order.point.x, 130.0f);
}

TEST_F(ManagerTest, StartOrdersFollowTheGameTypeAndTheTeamsCells) {
    struct Case {
        const char* name;
        int gameType;
        float blueX;
        std::vector<std::pair<std::string, int>> orders;
    } cases[] = {
        {"free-for-all covers", 1, 70, {{"cover", kTeamElement}}},
        {"team deathmatch stacks", 2, 70, {{"stack", kTeamElement}}},
        {"apart: each pair on its own", 0, 150, {{"stack", kTeamRed}, {"stack", kTeamBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOver();
        // This has to follow StartOver, which puts the game type back to 0.
        queries.gameType = c.gameType;
        Rooms();
        Officer(0, 0, 20, 30);
        Officer(1, 1, 60, 30);
        // At x 70 blue shares the lobby with red, at x 150 it stands in the office.
        Officer(2, 3, c.blueX, 30);
        ASSERT_NE(MakeManager(), nullptr);
        std::vector<std::pair<std::string, int>> got;
        for (auto& o : startOrders.orders) got.emplace_back(o.kind, o.team);
        // Comparing whole lists also fixes the sequence, red's order before blue's, and rules out
        // extra orders.
        EXPECT_EQ(got, c.orders);
    }
}

TEST_F(ManagerTest, FindAICharacterAnswersOnlyForAPresentBoundChar) {
    Officer(0, 0, 20, 30);
    Char* s = Suspect(140, 30);
    // Type 5 gets no brain, although this character is in the world before the manager is made.
    Char* stranger = AsChar(SpawnServer("BG1", {{"TargetName", "x"}, {"Type", "5"}}));
    ASSERT_NE(MakeManager(), nullptr);
    EXPECT_EQ(manager->FindAICharacter(nullptr), nullptr);
    EXPECT_EQ(manager->FindAICharacter(stranger), nullptr);
    EXPECT_EQ(manager->FindAICharacter(s), &manager->suspects[0]);
    EXPECT_TRUE(manager->HasBrain(*s));
    s->Evacuate(nullptr);
    EXPECT_EQ(manager->FindAICharacter(s), nullptr) << "bound, but no longer present";
    EXPECT_FALSE(manager->HasBrain(*s));
}

TEST_F(ManagerTest, ADueMessageGoesToTheBrainWaitingForIt) {
    Officer(0, 0, 20, 30);
    Civilian(200, 30);
    Char* gone = Civilian(210, 30);
    ASSERT_NE(MakeManager(), nullptr);
    AICivilian& waiting = manager->civilians[0];
    waiting.speechTimer.BeginWait(1.0f, 77);
    manager->civilians[1].speechTimer.BeginWait(1.0f, 78);
    // It dies after the making, so it has a brain and a matching timer, and its state alone keeps
    // the message from it.
    gone->mState.value = kCharDead;
    EntityMessage due;
    due.code = 1;
    due.argument = 76;
    EXPECT_FALSE(manager->OnDelayedMessage(due)) << "nobody waits for it";
    due.argument = 78;
    EXPECT_FALSE(manager->OnDelayedMessage(due)) << "only active characters are asked";
    // The argument is matched with the number given to BeginWait, and the match frees that timer.
    due.argument = 77;
    EXPECT_TRUE(manager->OnDelayedMessage(due));
    EXPECT_EQ(waiting.speechTimer.mode, AITimer::kFree);
}

TEST_F(ManagerTest, AMapWhoseCellMapDoesNotLoadLeavesAnInertManager) {
    // The fixture's own map is taken away, so the manager has to get one for a map name that
    // cannot be loaded.
    gCubeCellMap = nullptr;
    nav->mapName = "missing";
    InstallNavigationDatabaseMaker();
    Officer(0, 0, 20, 30);
    Suspect(140, 30);
    ASSERT_NE(MakeManager(), nullptr);
    // The maker is global and would reach later tests, so it is removed before the checks.
    SetCubeCellMapMaker(nullptr);
    EXPECT_FALSE(manager->IsLive());
    EXPECT_EQ(manager->status, nullptr);
    EXPECT_EQ(manager->officerCount, 0);
    EXPECT_EQ(manager->suspectCount, 0);
    app.gameTime = 3.0f;
    for (int frame = 0; frame < 8; ++frame) manager->UpdateAI(0.04f);
    // Even an inert manager takes over the game time, while the slices keep the fresh values from
    // SetUp.
    EXPECT_FLOAT_EQ(manager->now, 3.0f);
    EXPECT_EQ(TheAISlices().sightFrame, AISliceState{}.sightFrame) << "no pass ran";
    EXPECT_FALSE(manager->OnDelayedMessage(EntityMessage{}));
    EXPECT_EQ(manager->FindAICharacter(nullptr), nullptr);
}

} // namespace
