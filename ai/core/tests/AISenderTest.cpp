// The AI status entity: its fields and their order on the wire, the teams'
// getters and setters, and the side modes a client may send.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EntityTestSupport.h"
#include "ai/core/AISender.h"
#include "game/app/MissionQueries.h"
#include "game/entity/EntityClassInfo.h"

namespace {

// Each test works on one status entity spawned by the fixture's server: it writes through the team
// setters, then reads back through the getters or the network variables behind them. Teams run
// from 0 to 5 as Red, Blue, Element, Orange, Green, Element2, so the first three form one side and
// the last three the other.
class AISenderTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        // The server is registered before the status is spawned, and TearDown takes it out again
        // before the base fixture is torn down.
        SetEntityServerGame(&server);
        sender = static_cast<AISender*>(server.Spawn("AISender", {{"TargetName", "AISender"}}));
        ASSERT_NE(sender, nullptr);
    }
    void TearDown() override {
        SetEntityServerGame(nullptr);
        EntityTest::TearDown();
    }
    GameEntity* Thing(const char* name) { return server.Spawn("actor", {{"TargetName", name}}); }
    // A handle naming the entity (kept by the fixture; handles do not copy).
    const EntityHandle& HandleOf(GameEntity* e) {
        // Each handle has its own allocation, so a reference returned earlier stays valid when the
        // vector grows.
        handles.emplace_back(std::make_unique<EntityHandle>());
        handles.back()->SetFromEntity(e);
        return *handles.back();
    }
    std::vector<std::unique_ptr<EntityHandle>> handles;
    AISender* sender = nullptr;
};

TEST_F(AISenderTest, TheFieldsAreNumberedInTheOrderOfTheirGroups) {
    const char* teams[] = {"Red", "Blue", "Element", "Orange", "Green", "Element2"};
    // The list is built in wire order: four groups of six teams make 24, six leader fields 30,
    // three more groups 48 and the four modes 52. A field added to the entity needs its place here
    // too.
    std::vector<std::string> names;
    for (const char* group : {"LastCell", "LastDoor", "LastPoint", "Valid"})
        for (const char* t : teams) names.push_back(std::string(t) + group);
    for (const char* v : {"Leader1Suspect", "Leader1Hostage", "Leader1Civilian", "Leader2Suspect", "Leader2Hostage",
                          "Leader2Civilian"})
        names.push_back(v);
    for (const char* group : {"Command", "CommandPoint", "Character"})
        for (const char* t : teams) names.push_back(std::string(t) + group);
    for (const char* v : {"DynamicMode1", "AIDynamicMode1", "DynamicMode2", "AIDynamicMode2"}) names.push_back(v);
    ASSERT_EQ(names.size(), size_t(kAISenderFields));

    const EntityClassInfo* info = sender->GetClassInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->classId, 10030);
    ASSERT_EQ(info->fieldCount, kAISenderFields);
    const NetVarList& vars = sender->Record()->variables;
    for (int i = 0; i < kAISenderFields; ++i) {
        SCOPED_TRACE(names[i]);
        const FieldDescriptor* f = info->FindField(names[i].c_str());
        ASSERT_NE(f, nullptr);
        // Comparing addresses proves the position as well as the name: the field found must be the
        // one at index i.
        EXPECT_EQ(f, &info->fields[i]);
        NetVar* var = f->VariableOf(*sender);
        // The record's own list has to follow the same order, so that an index means the same
        // variable in both.
        EXPECT_EQ(vars.At(i), var);
        // Only the two modes chosen by players travel from client to server; every other field
        // goes the opposite way.
        const bool chosenMode = names[i] == "DynamicMode1" || names[i] == "DynamicMode2";
        EXPECT_EQ(var->Mode(), chosenMode ? kModeClientToServer : kModeServerToClient);
        EXPECT_TRUE(var->IsReliable());
    }
}

TEST_F(AISenderTest, AFreshStatusHasNoCommandsPlacesOrValidTeams) {
    for (int team = 0; team < 6; ++team) {
        SCOPED_TRACE(team);
        EXPECT_EQ(sender->GetCommand(team), kCommandNone);
        EXPECT_FALSE(sender->HasLastCell(static_cast<int8_t>(team)));
        EXPECT_EQ(sender->GetLastDoor(team), nullptr);
        EXPECT_FALSE(sender->IsTeamValid(team));
        const GVector p = sender->GetCommandPoint(static_cast<int8_t>(team));
        // A fresh point is zero. That differs from the 1e8 which a point receives once a command
        // of none is set.
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
    }
    // Single-player co-op with the setup's stealth choice on: both sides start in stealth.
    EXPECT_EQ(sender->GetDynamicMode(0), 0);
    EXPECT_EQ(sender->GetAIDynamicMode(1), 0);
}

// The application's change tracking, switched through the mission queries as the application does.
class TrackingQueries : public MissionQueries {
public:
    explicit TrackingQueries(TestApp& a) : app(a) {}
    // Notes each call before passing it on, so a test can check the order of the switches as well
    // as the state they leave.
    void SetChangeTracking(bool on) override {
        calls.push_back(on);
        app.changeTracking = on;
    }
    bool IsMultiplayer() override { return true; } // a free-for-all: both sides start dynamic
    int32_t GetGameType() override { return 1; }
    TestApp& app;
    std::vector<bool> calls;
};

TEST_F(AISenderTest, TheStartModesArePartOfTheFirstStateWhateverTheTracking) {
    TrackingQueries q(app);
    SetMissionQueries(&q);
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking);
        app.changeTracking = tracking;
        q.calls.clear();
        auto* spawned = static_cast<AISender*>(server.Spawn("AISender", {{"TargetName", "Spawned"}}));
        ASSERT_NE(spawned, nullptr);
        // Tracking is switched off first and then set back to what it was. When it was off
        // already, the list holds false twice, so switching it on regardless would fail.
        EXPECT_EQ(q.calls, (std::vector<bool>{false, tracking}));
        EXPECT_EQ(app.changeTracking, tracking) << "restored";
        for (NetVarU8* v :
             {&spawned->mDynamicMode1, &spawned->mAIDynamicMode1, &spawned->mDynamicMode2, &spawned->mAIDynamicMode2}) {
            EXPECT_EQ(v->value, 1);
            // The modes were written with tracking off, so they belong to the spawned state and
            // are not queued as a separate change.
            EXPECT_FALSE(v->IsQueued()) << "a start mode was queued as a change";
        }
    }
    // The queries object is a local, so the global pointer to it is cleared before it goes out of
    // scope.
    SetMissionQueries(nullptr);
}

TEST_F(AISenderTest, TeamNumbersOutsideTheSixReadTheElementAndWriteNothing) {
    const EntityHandle none;
    // Element gets values unlike those of a fresh team, so a read that falls back to it can be
    // told from one that finds nothing.
    sender->SetTeamCommand({1, 2, 3}, kCommandFallIn, none, kTeamElement, 0);
    sender->SetTeamValid(1, kTeamElement);
    for (int team : {7, -1, 200}) {
        SCOPED_TRACE(team);
        EXPECT_EQ(sender->GetCommand(team), kCommandFallIn);
        EXPECT_TRUE(sender->IsTeamValid(team));
        EXPECT_EQ(sender->GetCharacter(team), nullptr);
    }
    // 6 is the first number past the last team. The values differ from what Element holds, so a
    // write that strayed there would show below.
    sender->SetTeamCommand({4, 5, 6}, 21, none, 6, 1);
    sender->SetTeamValid(0, -1);
    sender->ClearTeamStatus(9);
    EXPECT_EQ(sender->GetCommand(kTeamElement), kCommandFallIn);
    EXPECT_TRUE(sender->IsTeamValid(kTeamElement));
}

TEST_F(AISenderTest, CommandsTakeTheirPointAndCharacterAndReachTheMembersWhenAsked) {
    GameEntity* door = Thing("door1");
    const EntityHandle& target = HandleOf(door);
    sender->SetTeamCommand({9, 8, 7}, kCommandNone, target, kTeamBlue, 0);
    EXPECT_EQ(sender->GetCommandPoint(kTeamBlue).x, 1e8f) << "no command has no point";
    // The character is kept even though the command is none; only the point is replaced.
    EXPECT_EQ(sender->GetCharacter(kTeamBlue), door);

    // With members set to 1, Element passes its command to Red and Blue, and Element2 to Orange
    // and Green. With 0 it stays with the team named, and Red has nobody to pass it to either way.
    struct Case {
        int8_t team;
        uint8_t members;
        std::vector<int> changed;
    } cases[] = {{kTeamElement, 1, {0, 1, 2}}, {kTeamElement, 0, {2}}, {kTeamElement2, 1, {3, 4, 5}},
                 {kTeamRed, 1, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.team) * 10 + c.members);
        // Besides dropping the last row's command, this sets each point to 1e8, which is what the
        // untouched teams must still show.
        for (int t = 0; t < 6; ++t) sender->SetTeamCommand({0, 0, 0}, kCommandNone, EntityHandle{}, int8_t(t), 0);
        sender->SetTeamCommand({1, 2, 3}, kCommandFallIn, target, c.team, c.members);
        for (int t = 0; t < 6; ++t) {
            const bool changed = std::find(c.changed.begin(), c.changed.end(), t) != c.changed.end();
            EXPECT_EQ(sender->GetCommand(t), changed ? kCommandFallIn : kCommandNone) << t;
            EXPECT_EQ(sender->GetCharacter(t), changed ? door : nullptr) << t;
            EXPECT_EQ(sender->GetCommandPoint(int8_t(t)).y, changed ? 2.0f : 1e8f) << t;
        }
    }
}

TEST_F(AISenderTest, ClearingATeamClearsItsPartnersWhileSettingOneSetsOnlyIt) {
    // Clearing Red or Blue clears both but spares Element, while clearing Element takes all three.
    // The second side behaves the same way: Orange leaves {0, 1, 2, 5} and Element2 leaves {0, 1,
    // 2}.
    struct Case {
        uint8_t valid;
        int8_t team;
        std::vector<int> after; // valid teams, starting from all valid
    } cases[] = {
        {0, kTeamRed, {2, 3, 4, 5}},     {0, kTeamBlue, {2, 3, 4, 5}},   {0, kTeamElement, {3, 4, 5}},
        {0, kTeamOrange, {0, 1, 2, 5}},  {0, kTeamGreen, {0, 1, 2, 5}},  {0, kTeamElement2, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.team));
        for (int8_t t = 0; t < 6; ++t) sender->SetTeamValid(1, t);
        sender->SetTeamValid(c.valid, c.team);
        for (int t = 0; t < 6; ++t)
            EXPECT_EQ(sender->IsTeamValid(t), std::find(c.after.begin(), c.after.end(), t) != c.after.end()) << t;
    }
    // Starting from no valid team shows the other direction: setting Red must not bring Blue or
    // Element with it.
    for (int8_t t = 0; t < 6; ++t) sender->SetTeamValid(0, t);
    sender->SetTeamValid(1, kTeamRed);
    for (int t = 0; t < 6; ++t) EXPECT_EQ(sender->IsTeamValid(t), t == kTeamRed) << t;
}

TEST_F(AISenderTest, GoingDynamicDropsOnlyTheQuietDoorCommandsOfThatSide) {
    const EntityHandle none;
    sender->SetTeamCommand({1, 1, 1}, kCommandTryDoor, none, kTeamRed, 0);
    sender->SetTeamCommand({2, 2, 2}, kCommandFallIn, none, kTeamBlue, 0);
    // The members argument is 0, so this command does not overwrite the ones just given to Red and
    // Blue.
    sender->SetTeamCommand({3, 3, 3}, kCommandMirror, none, kTeamElement, 0);
    sender->SetTeamCommand({4, 4, 4}, kCommandStack, none, kTeamOrange, 0);
    sender->GoDynamic(0);
    EXPECT_EQ(sender->GetCommand(kTeamRed), kCommandNone);
    EXPECT_EQ(sender->GetCommandPoint(kTeamRed).x, 1.0f) << "the point stays";
    EXPECT_EQ(sender->GetCommand(kTeamBlue), kCommandFallIn);
    EXPECT_EQ(sender->GetCommand(kTeamElement), kCommandNone);
    EXPECT_EQ(sender->GetCommand(kTeamOrange), kCommandStack) << "the other side is left alone";
    // Only the mode the AI reports is raised; the one chosen by the player keeps its value.
    EXPECT_EQ(sender->mAIDynamicMode1.value, 1);
    EXPECT_EQ(sender->mDynamicMode1.value, 0);
    EXPECT_EQ(sender->mAIDynamicMode2.value, 0);
}

TEST_F(AISenderTest, ARoleFollowsItsPairsCommandPointUntilThePairHasNone) {
    const EntityHandle none;
    // The x values mark whose point was returned: 2 is Element's, 5 Element2's and 6 Orange's.
    // Red, Blue and Green get no command here.
    sender->SetTeamCommand({2, 0, 0}, kCommandFallIn, none, kTeamElement, 0);
    sender->SetTeamCommand({5, 0, 0}, kCommandFallIn, none, kTeamElement2, 0);
    sender->SetTeamCommand({6, 0, 0}, kCommandFallIn, none, kTeamOrange, 0);
    // Roles 6 and 7 read Orange's 6, and 8 and 9 read Element2's 5. The others listed, including
    // the unknown 42, end at Element's 2.
    struct Case {
        int32_t role;
        float x;
    } cases[] = {{7, 6}, {6, 6}, {8, 5}, {9, 5}, {1, 2}, {3, 2}, {5, 2}, {0, 2}, {42, 2}};
    for (const Case& c : cases) EXPECT_EQ(sender->GetRoleCommandPoint(c.role).x, c.x) << c.role;
    sender->SetTeamCommand({0, 0, 0}, kCommandNone, none, kTeamOrange, 0);
    EXPECT_EQ(sender->GetRoleCommandPoint(7).x, 5.0f) << "Orange has no command: Element2's";
}

TEST_F(AISenderTest, TheEntityCommandsReachTheFieldsByName) {
    // 19 is the number behind kCommandFallIn, so the text goes through the field into the same
    // variable the getter reads.
    EXPECT_EQ(sender->RunCommandText("set RedCommand 19", nullptr), 1);
    EXPECT_EQ(sender->GetCommand(kTeamRed), kCommandFallIn);
    char text[32];
    // The name was given in lower case, so the lookup does not depend on case.
    ASSERT_EQ(GetFieldText(sender->GetClassInfo(), *sender, "redcommand", text, sizeof text), 1);
    EXPECT_STREQ(text, "19");
}

TEST_F(AISenderTest, TheLastLocationLeavesTheValidFlagAlone) {
    GameEntity* cell = Thing("lobby");
    GameEntity* door = Thing("door1");
    // Place and validity are stored separately: recording a cell, door and point does not make the
    // team valid.
    sender->SetLastLocation(HandleOf(cell), HandleOf(door), {1, 2, 3}, kTeamGreen);
    EXPECT_TRUE(sender->HasLastCell(kTeamGreen));
    EXPECT_EQ(sender->GetLastCell(kTeamGreen), cell);
    EXPECT_EQ(sender->GetLastDoor(kTeamGreen), door);
    EXPECT_EQ(sender->GetLastPoint(kTeamGreen).z, 3.0f);
    EXPECT_FALSE(sender->IsTeamValid(kTeamGreen));
    sender->ClearTeamStatus(kTeamGreen);
    EXPECT_FALSE(sender->HasLastCell(kTeamGreen));
    EXPECT_EQ(sender->GetLastPoint(kTeamGreen).z, 3.0f) << "the point stays";
}

// The server game whose client 2 leads side 1 and client 4 side 2.
class LeadersServer : public TestServer {
public:
    // Client 3 is a player who leads nobody, and an id not listed here has no player at all. The
    // two must be refused for different reasons.
    GameEntity* GetClientPlayerChar(int32_t id) override {
        if (id == 2) return &leader1;
        if (id == 4) return &leader2;
        if (id == 3) return &follower;
        return nullptr;
    }
    class RoleActor : public GameEntity {
    public:
        explicit RoleActor(int32_t role) : role_(role) {}
        int32_t GetCurCharRole() const override { return role_; }
        int32_t role_;
    };
    RoleActor leader1{0}, leader2{5}, follower{3};
};

TEST_F(AISenderTest, ASidesChosenModeIsTakenOnlyFromItsLeadersClientAndOnlyAsZeroOrOne) {
    LeadersServer leaders;
    // Replaces the fixture's server for this test only. The object is a local, so the fixture's
    // server is put back at the end.
    SetEntityServerGame(&leaders);
    // The rows build on each other, since a refused value gives way to the last one accepted. Side
    // 0 takes 1, then 0, so the 2 is turned back to 0. On side 1, client 2 sends the very value
    // already held and is still refused, because he leads the other side.
    struct Case {
        int32_t client;
        int side;
        uint8_t value;
        uint8_t kept;
        bool dropped;
    } cases[] = {
        {2, 0, 1, 1, false}, {2, 0, 0, 0, false}, {2, 0, 2, 0, true},  {3, 0, 1, 0, true},
        {4, 0, 1, 0, true},  {4, 1, 1, 1, false}, {2, 1, 1, 1, true},  {9, 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.client) + " side " + std::to_string(c.side) + " value " +
                     std::to_string(c.value));
        NetVarU8& var = c.side == 0 ? sender->mDynamicMode1 : sender->mDynamicMode2;
        // The entity as a whole lets any of these clients write; the decision about the value
        // falls in CheckClientWrite.
        EXPECT_TRUE(sender->AcceptsClientWrites(c.client));
        const size_t lines = app.console.size();
        var.value = c.value; // as the client's block unpacked it
        sender->CheckClientWrite(c.client, var);
        EXPECT_EQ(var.value, c.kept);
        // A refused write leaves a line on the console and an accepted one leaves none.
        EXPECT_EQ(app.console.size() > lines, c.dropped);
    }
    // Other fields of the entity are not the client's to write at all (the update reader refuses them).
    sender->mRedCommand.value = 28;
    sender->CheckClientWrite(9, sender->mRedCommand);
    EXPECT_EQ(sender->mRedCommand.value, 28);
    SetEntityServerGame(&server);
}

} // namespace
