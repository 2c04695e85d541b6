// The manager's order handlers over the three-room building: which team
// operation each order starts and with what, the rooms' cleared flags, what
// the status entity publishes, the element and its pairs after a split, the
// reports about characters and those of a player's own officer, and orders
// whose handles name the wrong kind of entity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ManagerTestSupport.h"
#include "ai/core/CommandTypes.h"
#include "ai/core/OrderDispatch.h"
#include "ai/core/TeamOrder.h"
#include "ai/core/TeamOrderHandlers.h"
#include "game/data/PluginRegistry.h"

namespace {

// One log for all teams, in the order of the calls. Entries look like "T2 reset", and CallsOf
// picks out one team's by the prefix. It is global because the teams are made by a factory that
// knows nothing of the fixture.
std::vector<std::string> gCalls;

// An unset point becomes a word, so it cannot be mistaken for the coordinates 0,0,0 in an expected
// string.
std::string Text(const GridPoint& p) {
    return p.IsSet() ? std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) : "unset";
}

// A team that notes every operation the handlers call, and keeps the action and
// the points a real team's starters would set.
class NotingTeam : public AITeam {
public:
    using AITeam::AITeam;
    // Number() goes in front, so a test can tell an operation on the element from the same one on
    // a pair.
    void Note(const std::string& what) { gCalls.push_back("T" + std::to_string(Number()) + " " + what); }
    // Keeps what the handlers look at after a start: the entry point is published as the command
    // point, and the action, cell and target are what a hand-over to the other pair restarts. An
    // override that only noted its name would leave nothing to hand over.
    void Start(int32_t act, uint16_t cell, const GridPoint& at) {
        action = act;
        targetCell = cell;
        targetPoint = at;
        entryPoint = entryForStarts;
    }
    // Notes the call and then runs the real method, unlike the other overrides, because tests
    // check that a stopped team's action has become kActNone.
    void SetTeamAction(int32_t a, float time) override {
        Note("action " + std::to_string(a));
        AITeam::SetTeamAction(a, time);
    }
    // Only the note is made; this override does not clear the action, cell or points that an
    // earlier start left on the team.
    void ResetForNewOrder() override { Note("reset"); }
    void FallBackToCoverExits() override { Note("cover exits"); }
    void FinishItemAction() override { Note("finish item"); }
    void BeginCleared(float) override { Note("cleared"); }
    // The last number noted is announce: 1 when the team was ordered to stack, 0 when it takes the
    // stack over from the element.
    void BeginStack(uint16_t cell, const GridPoint& at, float time, uint8_t announce) override {
        Note("stack " + std::to_string(cell) + " " + std::to_string(time) + " " + std::to_string(announce));
        Start(kActMoveToPosition, cell, at);
    }
    void BeginTryDoor(uint16_t cell, const GridPoint& at, float) override {
        Note("try door " + std::to_string(cell));
        Start(kActMoveToOpen, cell, at);
    }
    void BeginClearRoom(uint16_t cell, const GridPoint& at, float, uint8_t bang, uint8_t gas) override {
        Note("clear " + std::to_string(cell) + " bang " + std::to_string(bang) + " gas " + std::to_string(gas));
        Start(kActMoveToClear, cell, at);
    }
    void BeginSidedClear(uint16_t cell, const GridPoint& at, float, uint8_t bang, uint8_t gas, int8_t side) override {
        Note("sided clear " + std::to_string(cell) + " bang " + std::to_string(bang) + " gas " + std::to_string(gas) +
             " side " + std::to_string(side));
        Start(kActMoveToClear, cell, at);
    }
    void BeginMirror(uint16_t cell, const GridPoint& at, float) override {
        Note("mirror " + std::to_string(cell));
        Start(kActMovingToMirror, cell, at);
    }
    // A fall in has no cell or target, so just the action is kept. A stack ordered earlier leaves
    // its cell and points on the team.
    void BeginFallIn(float time, uint8_t keep, uint8_t reply) override {
        Note("fall in " + std::to_string(time) + " " + std::to_string(keep) + " " + std::to_string(reply));
        action = kActFollow;
    }
    // From here on the starters note themselves without touching the team's state, so a test that
    // needs such an action in progress sets the field itself.
    void BeginMove(const GridPoint& at, float) override { Note("move " + Text(at)); }
    void BeginMoveToCover(const GridPoint& at, AICharacter* threat, float) override {
        Note(std::string("cover ") + Text(at) + (threat ? " threat" : ""));
    }
    // Notes whether a target arrived, not which one, so the expected text needs no address. The
    // device and door starters below do the same.
    void BeginRestrain(AICharacter* target, float) override { Note(target ? "restrain brain" : "restrain none"); }
    void BeginDisable(GameEntity* device, const GridPoint&, float) override { Note(device ? "disable" : "disable none"); }
    void BeginDeployChem(const GridPoint&, float) override { Note("chem"); }
    void BeginDeployBang(const GridPoint&, float) override { Note("bang"); }
    void BeginDeployGas(const GridPoint&, float) override { Note("gas"); }
    void BeginDeployC2(GameEntity* door, float) override { Note(door ? "c2" : "c2 none"); }
    void BeginDeploySlug(GameEntity* door, float) override { Note(door ? "slug" : "slug none"); }
    void OnMemberItemEvent(AIOfficer*, uint8_t mode, uint8_t role) override {
        Note("item event " + std::to_string(mode) + " " + std::to_string(role));
    }

    // The fixture fills this with a point on the lobby side of the doorway, and Start copies it to
    // entryPoint. A real team would work the point out for itself.
    GridPoint entryForStarts;
};

// A door of the fixture's doorway that is also a door entity of the game.
class EntityDoor : public FakeDoor {
public:
    // Null until a test sets entity, which stands for a doorway whose door has no counterpart in
    // the game.
    GameEntity* Entity() const override { return entity; }
    GameEntity* entity = nullptr;
};

// The game event sender: the events posted.
class EventSender : public GameEntity {
public:
    // Keeps the low eight bits, which hold the event number the tests compare, such as 9 or 17,
    // and drops the rest of the word.
    void PostEvent(uint32_t word) override { events.push_back(static_cast<int32_t>(word & 0xFF)); }
    std::vector<int32_t> events;
};

// The dialog player: the speech keys asked for, by either road.
class DialogLines : public GameEntity {
public:
    // Both this and QueueDialogLine add the verb to one list, so a test need not know which road
    // an answer took. The length returned is 0.
    float PlayCharacterDialog(GameEntity&, const char* verb, const char*, GameEntity*, uint8_t, uint8_t,
                              uint8_t) override {
        keys.emplace_back(verb);
        return 0.0f;
    }
    float QueueDialogLine(const char*, const char* verb, const char*, uint32_t, GameEntity*, uint8_t, uint8_t,
                          uint8_t, int32_t) override {
        keys.emplace_back(verb);
        return 0.0f;
    }
    std::vector<std::string> keys;
};

PluginRegistration<GameEntity, TestDoor> gDoorPlugin(kPluginEntity, "handlertest_door", 1921);
// An entity that is neither door, room nor character, for orders whose handles must be refused.
PluginRegistration<GameEntity, TestActor> gThingPlugin(kPluginEntity, "handlertest_thing", 1922);

class OrderHandlersTest : public ManagerWorldTest {
protected:
    // The order matters: the team factory, the standard entities, the characters, the rooms and
    // the door are all in place before the manager is made, and the cells are looked up after it.
    void SetUp() override {
        ManagerWorldTest::SetUp();
        gCalls.clear();
        // Must come before MakeManager. Team() and the loop below cast the manager's teams to
        // NotingTeam without a check, which is valid only if this factory made them.
        SetAITeamFactory([](int32_t number) -> std::unique_ptr<AITeam> { return std::make_unique<NotingTeam>(number); });
        server.standard[static_cast<int>(StandardEntity::kGameEventSender)] = &events;
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &dialog;
        player = Officer(0, 0, 20, 36);
        // Officers 1 to 4 stand in a row at x 25, 40, 55 and 70; the player above is officer 0.
        for (int id = 1; id <= 4; ++id)
            Officer(id, id, 10.0f + 15.0f * id, 20);
        suspect = Suspect(150, 36);
        hostage = Civilian(220, 36, 4);
        office = Room("office");
        store = Room("store");
        door = SpawnServer("handlertest_door", {{"TargetName", "office_door"}});
        spawned.push_back(door);
        ASSERT_NE(MakeManager(), nullptr);
        ASSERT_TRUE(manager->IsLive());
        ASSERT_EQ(TheTeamOrderHandlers(), manager);
        officeCell = map.FindCellByName("office");
        storeCell = map.FindCellByName("store");
        ASSERT_NE(officeCell, kNoCell);
        // Entry on the lobby side of the doorway, the target inside the office.
        WorldToGrid({100, 36, 36}, entry);
        // Every team gets the same entry point, so whichever one is ordered publishes a known
        // command point.
        for (auto& t : manager->teams)
            static_cast<NotingTeam&>(*t).entryForStarts = entry;
        // Cleared a second time, so that anything noted while the manager was being made does not
        // count in a test.
        gCalls.clear();
        // The navigation side's view of the office; its changes counter shows how often the
        // cleared flag was written.
        officeRoom = nav->rooms[1].get();
    }
    // Undoes the borrowed pointers: entityDoor, events and dialog are members of this object and
    // must not be reachable once it is gone. The boxes are restored while nav is still there,
    // before the base tears down, and the factory goes last.
    void TearDown() override {
        for (FakeBox& box : nav->boxes)
            if (box.door == &entityDoor) box.door = nav->doors[0].get();
        server.standard[static_cast<int>(StandardEntity::kGameEventSender)] = nullptr;
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = nullptr;
        ManagerWorldTest::TearDown();
        SetAITeamFactory(nullptr);
    }
    GameEntity* Room(const char* name) {
        GameEntity* e = SpawnServer("cell", {{"TargetName", name}});
        EXPECT_NE(e, nullptr);
        if (e) spawned.push_back(e);
        return e;
    }
    // Fills the caller's handle and returns it, so it can be used inside a call. A null entity
    // gives an empty handle. Two handles in one call need two variables, since the result is a
    // reference.
    static EntityHandle& Handle(EntityHandle& h, const GameEntity* e) {
        if (e) h.SetFromEntity(e);
        else h.Clear();
        return h;
    }
    // An order of the player's menu, through the dispatch as the host gets it.
    void Give(int32_t command, const GameEntity* target, const GameEntity* doorEntity, int red = 1, int blue = 1,
              GVector point = {140, 36, 36}) {
        // The player is the sender, and available is 0. With the default flags the order goes to
        // the element, and the default point lies inside the office.
        EntityHandle t, d;
        DispatchOrderFields(command, Handle(t, target), Handle(d, doorEntity), point, 0, red, blue, player);
    }
    NotingTeam& Team(int n) { return static_cast<NotingTeam&>(*manager->teams[n]); }
    std::vector<std::string> CallsOf(int team) const {
        std::vector<std::string> out;
        // The space after the number keeps "T1 " from also matching a team 10. The prefix is cut
        // off again, so "T2 reset" is returned as "reset".
        const std::string prefix = "T" + std::to_string(team) + " ";
        for (const std::string& c : gCalls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c.substr(prefix.size()));
        return out;
    }
    // The status entity's handles, compared by slot and serial.
    static bool Names(const EntityHandle& h, const GameEntity* e) {
        // For null, a serial of 0 is enough to mean empty; the slot is not looked at. For an
        // entity both must match, so an older user of the same slot does not pass.
        return e ? h.slot == e->Record()->listIndex && h.magic == e->Record()->serial : h.magic == 0;
    }
    bool LastDoorIs(int team, const GameEntity* e) {
        return Names(manager->status->GetLastDoorVar(static_cast<int8_t>(team)), e);
    }
    bool LastCellIs(int team, const GameEntity* e) {
        return Names(manager->status->GetLastCellVar(static_cast<int8_t>(team)), e);
    }

    EventSender events;
    DialogLines dialog;
    EntityDoor entityDoor;
    Char* player = nullptr;
    Char* suspect = nullptr;
    Char* hostage = nullptr;
    GameEntity* office = nullptr;
    GameEntity* store = nullptr;
    GameEntity* door = nullptr;
    FakeRoom* officeRoom = nullptr;
    uint16_t officeCell = kNoCell, storeCell = kNoCell;
    GridPoint entry;
};

TEST_F(OrderHandlersTest, ATeamOrderResetsTheTeamStartsItsActionAndPublishesIt) {
    Give(Cmd::Stack, office, door, 1, 0);
    // The reset has to come before the start, and the final 1 says that the stack is announced.
    EXPECT_EQ(CallsOf(kTeamRed), (std::vector<std::string>{"reset", "stack " + std::to_string(officeCell) + " " +
                                                                         std::to_string(manager->now) + " 1"}));
    AISender& s = *manager->status;
    EXPECT_EQ(s.GetCommand(kTeamRed), Cmd::Stack);
    EXPECT_TRUE(LastCellIs(kTeamRed, office));
    EXPECT_TRUE(LastDoorIs(kTeamRed, door));
    GVector entryWorld;
    // The expected value makes the same trip from grid to world as the published one, so rounding
    // to the grid cannot cause a difference. Give's own point has x 140 and lies inside the
    // office, so the two are not confused.
    GridToWorld(entry, entryWorld);
    EXPECT_EQ(s.GetCommandPoint(kTeamRed).x, entryWorld.x) << "the entry point is the command point";

    // Each order on its own team and with its own arguments.
    struct Case {
        int32_t command;
        int red, blue;
        std::string call;
    };
    const std::string office_ = std::to_string(officeCell);
    // Flags 0, 0 in the second row mean the element, just as 1, 1 do; the first row goes to blue
    // alone.
    const Case cases[] = {
        {Cmd::BreachBang, 0, 1, "clear " + office_ + " bang 1 gas 0"},
        {Cmd::GasClear, 0, 0, "clear " + office_ + " bang 0 gas 1"},
        {Cmd::SearchLeft, 1, 1, "sided clear " + office_ + " bang 0 gas 0 side -1"},
        {Cmd::SearchRight, 1, 1, "sided clear " + office_ + " bang 0 gas 0 side 1"},
        {Cmd::StackGasClear, 1, 1, "sided clear " + office_ + " bang 0 gas 1 side 0"},
        {Cmd::PickLock, 1, 1, "try door " + office_},
        {Cmd::Mirror, 1, 1, "mirror " + office_},
        {Cmd::DeployChem, 1, 1, "chem"},
        {Cmd::DeployC2, 1, 1, "c2"},
        {Cmd::DeploySlug, 1, 1, "slug"},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        Give(c.command, office, door, c.red, c.blue);
        const int team = TeamFromFlags(c.red, c.blue, 0);
        const std::vector<std::string> calls = CallsOf(team);
        // An assertion that stops the test, because the next lines index the first two entries.
        // Further calls after them are allowed.
        ASSERT_GE(calls.size(), 2u) << c.command;
        EXPECT_EQ(calls[0], "reset") << c.command;
        EXPECT_EQ(calls[1], c.call) << c.command;
        EXPECT_EQ(manager->status->GetCommand(team), c.command);
    }
}

TEST_F(OrderHandlersTest, CompromisedMakesTheSendersSideDynamic) {
    // A time that no other value in the test equals and that a float holds exactly, so the stored
    // event time can be compared with ==.
    manager->now = 12.5f;
    Give(Cmd::Compromised, nullptr, nullptr);
    EXPECT_EQ(manager->sideDynamic[0], 1);
    EXPECT_EQ(manager->sideDynamic[1], 0);
    EXPECT_EQ(manager->lastDynamicEvent[0], 12.5f);
    EXPECT_EQ(manager->status->GetAIDynamicMode(0), 1);
}

TEST_F(OrderHandlersTest, OrdersResetTheRoomsClearedFlagAsTheirKindAsks) {
    // Writes of the office's flag for the officers' camp, unset and then set before the order.
    struct Case {
        int32_t command;
        int writesWhenUnset, writesWhenSet;
    };
    // Three kinds: the stacking and door orders write the flag whether or not it was set, the
    // clears and searches write it only to take it back, and Mirror leaves it alone. Clear, for
    // example, gives 0 writes on an unset flag and 1 on a set one.
    const Case cases[] = {
        {Cmd::Stack, 1, 1},     {Cmd::TryDoor, 1, 1},     {Cmd::PickLock, 1, 1}, {Cmd::StackClear, 1, 1},
        {Cmd::Clear, 0, 1},     {Cmd::SearchLeft, 0, 1},  {Cmd::SearchRight, 0, 1}, {Cmd::Mirror, 0, 0},
    };
    CubeCell& cell = map.GetCubeCell(officeCell);
    for (const Case& c : cases)
        for (int set = 0; set < 2; ++set) {
            cell.ResetCleared(1);
            if (set) cell.MarkCleared(1);
            // Read after the flag has been prepared, so the writes made by ResetCleared and
            // MarkCleared are not counted as the order's.
            const int before = officeRoom->changes;
            Give(c.command, office, door);
            EXPECT_EQ(officeRoom->changes - before, set ? c.writesWhenSet : c.writesWhenUnset)
                << c.command << " set " << set;
            // After the order the flag is still set in one case only: it was set before and the
            // order was Mirror.
            EXPECT_EQ(cell.IsCleared(1), set && c.command == Cmd::Mirror) << c.command;
        }
}

TEST_F(OrderHandlersTest, AClearWithoutADoorTakesTheClosedDoorOnTheEntryLine) {
    Give(Cmd::Clear, office, nullptr);
    EXPECT_TRUE(LastDoorIs(kTeamElement, nullptr)) << "the doorway's door is no game door: the last door stays empty";

    entityDoor.entity = door;
    // Swaps the doorway's door for one that has a game entity; TearDown puts the old one back.
    for (FakeBox& box : nav->boxes)
        if (box.door == nav->doors[0].get()) box.door = &entityDoor;
    Give(Cmd::Clear, office, nullptr);
    EXPECT_TRUE(LastDoorIs(kTeamElement, door));
    // With this flag the door counts as open. The order before it published the door, so the empty
    // handle expected now also shows that an old last door is not kept.
    entityDoor.flags = 0x40;
    Give(Cmd::Clear, office, nullptr);
    EXPECT_TRUE(LastDoorIs(kTeamElement, nullptr)) << "an open door is no door on the line";
}

TEST_F(OrderHandlersTest, AnOrderWithAMissingOrWrongEntityDoesNothingButOneLine) {
    GameEntity* thing = SpawnServer("handlertest_thing", {{"TargetName", "thing"}});
    spawned.push_back(thing);
    // A good order first, so that the status holds a real command which the refused orders must
    // leave in place.
    Give(Cmd::Stack, office, door);
    const int32_t published = manager->status->GetCommand(kTeamElement);
    struct Case {
        int32_t command;
        GameEntity* target;
        GameEntity* door;
    };
    const Case cases[] = {
        {Cmd::Stack, nullptr, door},       // no room
        {Cmd::Stack, door, door},          // a door as the room
        {Cmd::Clear, office, thing},       // no door as the door
        {Cmd::TryDoor, suspect, nullptr},  // a character as the room
        {Cmd::Restrain, nullptr, nullptr}, // nobody to restrain
        {Cmd::Restrain, office, nullptr},  // a room to restrain
        {Cmd::Disable, thing, nullptr},    // neither trigger nor door
        {Cmd::DeployC2, office, nullptr},  // C2 without a door
        {Cmd::DeploySlug, office, thing},  // a breaching round at something else
        {Cmd::Cover, door, nullptr},       // a door as the threat
        {Cmd::Cleared, door, nullptr},     // a door as the cleared room
    };
    for (const Case& c : cases) {
        gCalls.clear();
        const size_t lines = app.console.size();
        Give(c.command, c.target, c.door);
        // Not even the reset may be noted: an order is checked in full before its team is
        // disturbed, so a refused one does not stop work in progress.
        EXPECT_TRUE(gCalls.empty()) << c.command << ": " << (gCalls.empty() ? "" : gCalls[0]);
        EXPECT_EQ(app.console.size(), lines + 1) << c.command;
        EXPECT_EQ(manager->status->GetCommand(kTeamElement), published) << c.command;
    }
    // Forged fields never get as far as a handler.
    const size_t lines = app.console.size();
    EntityHandle t, d;
    // One order with a number past the commands and one with a NaN point, each good for one line,
    // hence two more lines at the end.
    DispatchOrderFields(200, Handle(t, office), Handle(d, door), {0, 0, 0}, 0, 1, 1, player);
    DispatchOrderFields(Cmd::Stack, Handle(t, office), Handle(d, door),
                        {std::numeric_limits<float>::quiet_NaN(), 0, 0}, 0, 1, 1, player);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(app.console.size(), lines + 2);
}

TEST_F(OrderHandlersTest, OrderingAPairWhileTheElementActsHandsTheElementsWorkToTheOtherPair) {
    Give(Cmd::Stack, office, door, 1, 1);
    // While the element acts as one, splitState holds kTeamElement. After a split it holds the
    // pair that was ordered first, here red.
    ASSERT_EQ(manager->splitState[0], kTeamElement);
    gCalls.clear();
    Give(Cmd::FallIn, nullptr, nullptr, 1, 0);
    EXPECT_EQ(manager->splitState[0], kTeamRed);
    EXPECT_EQ(CallsOf(kTeamBlue), (std::vector<std::string>{"stack " + std::to_string(officeCell) + " " +
                                                                         std::to_string(manager->now) + " 0"}))
        << "Blue carries on the element's stack without announcing it";
    AISender& s = *manager->status;
    EXPECT_EQ(s.GetCommand(kTeamRed), Cmd::FallIn);
    EXPECT_EQ(s.GetCommand(kTeamBlue), Cmd::Stack);
    EXPECT_TRUE(LastDoorIs(kTeamBlue, door));
    // The element's own status and action are emptied at the split; otherwise its stack would
    // exist twice, once with blue.
    EXPECT_EQ(s.GetCommand(kTeamElement), Cmd::None);
    EXPECT_EQ(Team(kTeamElement).action, kActNone);

    // A second pair order after the split hands nothing over.
    gCalls.clear();
    // Blue now gets its own order. Red is busy with its fall in and must receive nothing, since
    // the element has no work left to pass on.
    Give(Cmd::FallIn, nullptr, nullptr, 0, 1);
    EXPECT_TRUE(CallsOf(kTeamRed).empty());
    EXPECT_EQ(manager->splitState[0], kTeamRed) << "only the element's order joins the pairs again";

    // The element ordered after a split stops both pairs, and they show its status.
    gCalls.clear();
    // Flags 0, 0 address the element, which ends the split. Store replaces office here, so the
    // pairs' published cell can only come from this new order.
    Give(Cmd::Stack, store, nullptr, 0, 0);
    EXPECT_EQ(manager->splitState[0], kTeamElement);
    EXPECT_EQ(Team(kTeamRed).action, kActNone);
    EXPECT_EQ(Team(kTeamBlue).action, kActNone);
    for (int pair : {kTeamRed, kTeamBlue}) {
        EXPECT_EQ(s.GetCommand(pair), Cmd::Stack) << pair;
        EXPECT_TRUE(LastCellIs(pair, store)) << pair;
    }
}

TEST_F(OrderHandlersTest, ThePairTakingOverRestartsTheElementsActionWithItsParameters) {
    // The fields are set by hand instead of through orders, so that each action can be tried with
    // the same known parameters.
    NotingTeam& element = Team(kTeamElement);
    GridPoint target;
    WorldToGrid({140, 36, 36}, target);
    element.targetPoint = target;
    element.bang = 1;
    element.gas = 0;
    element.searchSide = -1;
    element.coverPoint = target;
    element.targetBrain = &manager->suspects[0];
    const std::string office_ = std::to_string(officeCell);
    struct Case {
        int32_t action;
        uint16_t cell;
        const char* call; // null: nothing starts
    };
    // In a call, %c stands for the cell, %t for the time and %p for the target point. An action in
    // mid-course starts again from its first step: pieing becomes a stack, opening a try door. "c2
    // none" is expected because the element was given no door, and clearing without a cell starts
    // nothing.
    const Case cases[] = {
        {kActNone, officeCell, "action 0"},
        {kActClearing, officeCell, "sided clear %c bang 1 gas 0 side -1"},
        {kActClearing, kNoCell, nullptr},
        {kActFollow, officeCell, "fall in %t 0 0"},
        {kActMove, officeCell, "move %p"},
        {kActOpening, officeCell, "try door %c"},
        {kActMoveToCover, officeCell, "cover %p threat"},
        {kActOpenToClear, officeCell, "clear %c bang 1 gas 0"},
        {kActCoverExits, officeCell, "cleared"},
        {kActLooking, officeCell, nullptr},
        {kActPieing, officeCell, "stack %c %t 0"},
        {kActDeployBang, officeCell, "bang"},
        {kActDeployC2, officeCell, "c2 none"},
        {kActRestrain, officeCell, "restrain brain"},
        {kActSecureWeapons, officeCell, nullptr},
        {kActMirroring, officeCell, "mirror %c"},
        {30, officeCell, nullptr},
    };
    for (const Case& c : cases) {
        element.action = c.action;
        element.targetCell = c.cell;
        gCalls.clear();
        manager->TransferTeamAction(kTeamElement, kTeamBlue);
        std::string expected = c.call ? c.call : "";
        for (auto [mark, text] : {std::pair<std::string, std::string>{"%c", office_},
                                  {"%t", std::to_string(manager->now)}, {"%p", Text(target)}})
            if (const size_t at = expected.find(mark); at != std::string::npos) expected.replace(at, 2, text);
        EXPECT_EQ(CallsOf(kTeamBlue), c.call ? std::vector<std::string>{expected} : std::vector<std::string>{})
            << c.action;
    }
    // Nothing for a pair whose members stand nowhere.
    element.action = kActFollow;
    // The table above shows that kActFollow does start a fall in, so here the silence is due to
    // blue's unset point alone.
    Team(kTeamBlue).point = GridPoint();
    gCalls.clear();
    manager->TransferTeamAction(kTeamElement, kTeamBlue);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(OrderHandlersTest, ClearedForAnotherRoomOnlyMarksIt) {
    // Makes the office the element's target, which is what separates the two reports below: store
    // is some other room, office is the one being worked on.
    Give(Cmd::Stack, office, door);
    map.GetCubeCell(storeCell).ResetCleared(1);
    gCalls.clear();
    Give(Cmd::Cleared, store, nullptr);
    EXPECT_TRUE(map.GetCubeCell(storeCell).IsCleared(1));
    EXPECT_TRUE(gCalls.empty());
    Give(Cmd::Cleared, office, nullptr);
    // A report for the team's own room ends its work there: first the cover exits, then the
    // cleared operation.
    EXPECT_EQ(CallsOf(kTeamElement), (std::vector<std::string>{"cover exits", "cleared"}));
}

TEST_F(OrderHandlersTest, ReportsAboutACharacterAnswerByItsConditionThenCountAsADumbOrder) {
    struct Case {
        int32_t command;
        int condition;
        const char* key; // null: nobody answers
        int32_t event;   // 0: none
    };
    // In these rows event 17 comes with each spoken answer. A report that fits the condition, such
    // as Down for a downed suspect, brings neither answer nor event, and evacuating a secured one
    // is silent but posts 9.
    const Case cases[] = {
        {Cmd::Evacuate, kCharDead, "SUS_NEUT_YES", 17},
        {Cmd::Evacuate, kCharStanding, "SUS_EVAC_NO", 17},
        {Cmd::Evacuate, kCharSecured, nullptr, 9}, // taken out: the evacuation's own event
        {Cmd::Evacuate, kCharHiding, nullptr, 0},
        {Cmd::Down, kCharStanding, "SUS_STANDING", 17},
        {Cmd::Down, kCharDead, "SUS_NEUT_YES", 17},
        {Cmd::Down, kCharDowned, nullptr, 0},
        {Cmd::Neutralized, kCharDowned, "SUSPECT_NEUT_NO", 17},
        {Cmd::Neutralized, kCharComplying, "SUS_STANDING", 17},
        {Cmd::Neutralized, kCharDead, nullptr, 0},
    };
    for (const Case& c : cases) {
        manager->now += 5.0f; // past the last line of the answering officer
        dialog.keys.clear();
        events.events.clear();
        suspect->mState.value = static_cast<uint8_t>(c.condition);
        // Each row starts with no evacuation pending, whatever the one before it left behind.
        manager->suspects[0].evacuationPending = 0;
        Give(c.command, suspect, nullptr);
        EXPECT_EQ(dialog.keys, c.key ? std::vector<std::string>{c.key} : std::vector<std::string>{})
            << c.command << " " << c.condition;
        EXPECT_EQ(events.events, c.event ? std::vector<int32_t>{c.event} : std::vector<int32_t>{})
            << c.command << " " << c.condition;
    }
    // The marks each report leaves.
    suspect->mState.value = kCharDowned;
    // The table already reported this suspect down, so the mark is cleared first to show that this
    // order sets it.
    suspect->mMarkedDown.value = 0;
    Give(Cmd::Down, suspect, nullptr);
    EXPECT_EQ(suspect->mMarkedDown.value, 1);
    suspect->mState.value = kCharDead;
    // A fitting report on a dead suspect leaves two marks, neutralized and ready for evacuation.
    Give(Cmd::Neutralized, suspect, nullptr);
    EXPECT_EQ(suspect->mMarkedNeutralized.value, 1);
    EXPECT_EQ(suspect->mMarkedToEvac.value, 1);

    // An officer and a hostage still standing.
    for (auto [who, key] : {std::pair<Char*, const char*>{manager->officers[3].character, "OFR_STANDING"},
                            {hostage, "HOST_STANDING"}}) {
        manager->now += 5.0f;
        dialog.keys.clear();
        Give(Cmd::Down, who, nullptr);
        EXPECT_EQ(dialog.keys, std::vector<std::string>{key});
    }
}

TEST_F(OrderHandlersTest, AnOfficersReportActsOnlyOnItsOwnTeam) {
    // Put into red by hand and given state 0, so that the change to 5 checked below is due to the
    // reports.
    AIOfficer& own = manager->officers[1];
    own.team = kTeamRed;
    own.commandState = 0;
    Give(Cmd::InPosition, nullptr, nullptr);
    EXPECT_NE(manager->officers[0].commandState, 5) << "the player's officer has no team: nothing";
    gCalls.clear();
    // The player plays officer 1 for this report.
    DispatchOrderFields(Cmd::AbortOrder, EntityHandle(), EntityHandle(), {0, 0, 0}, 0, 0, 0, own.character);
    DispatchOrderFields(Cmd::CompleteOrder, EntityHandle(), EntityHandle(), {0, 0, 0}, 0, 0, 0, own.character);
    DispatchOrderFields(Cmd::TryDoorCmdNo, EntityHandle(), EntityHandle(), {0, 0, 0}, 0, 0, 0, own.character);
    DispatchOrderFields(Cmd::StackCmd, EntityHandle(), EntityHandle(), {0, 0, 0}, 0, 0, 0, own.character);
    // Four reports went in and three operations came out, in the order of the reports, so one of
    // the four starts nothing on the team. Both flags were 0, which would mean the element in an
    // order; red comes from the officer's own team.
    EXPECT_EQ(CallsOf(kTeamRed), (std::vector<std::string>{"cover exits", "finish item", "item event 1 1"}));
    EXPECT_EQ(own.commandState, 5);
    EXPECT_EQ(own.team, kTeamRed);
    // A suspect's character reports nothing.
    gCalls.clear();
    DispatchOrderFields(Cmd::AbortOrder, EntityHandle(), EntityHandle(), {0, 0, 0}, 0, 0, 0, suspect);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(OrderHandlersTest, TheHandlersLeaveWithTheManager) {
    // Kept in a local, because the member is set to null while the entity still has to be taken
    // out of spawned.
    GameEntity* gone = manager;
    server.DeleteEntity(*gone->Record());
    // The tick's end completes the deletion. Erasing the entity from spawned and clearing manager
    // keeps the teardown from using it afterwards.
    server.EndTick();
    std::erase(spawned, gone);
    manager = nullptr;
    EXPECT_EQ(TheTeamOrderHandlers(), nullptr);
    const size_t lines = app.console.size();
    // The entities are still valid, so the one new line can only be about the handlers that have
    // gone.
    Give(Cmd::Stack, office, door);
    EXPECT_EQ(app.console.size(), lines + 1) << "dropped: the AI is off";
}

} // namespace
