// The AI side leader's choice for his element at the office door: starting
// over once all is cleared, going dynamic, the pace of his orders, the entry's
// device, line and command, the locked door, the disable objective, and what
// he does about a civilian or suspect.
#include <algorithm>

#include "DoorTaskTestSupport.h"
#include "RecordingOrderHandlers.h"
#include "ai/core/CommandTypes.h"
#include "ai/core/ElementLeader.h"
#include "ai/team/ElementLeader.h"
#include "game/data/Random.h"

namespace {

// The questions of the set-up the leader reads beyond the test's own.
class LeaderQueries : public FakeMissionQueries {
public:
    // The stealth option is read through the mission queries, so a test changes the side's
    // behaviour by setting the field below. It starts at 1, the stealthy choice.
    int32_t GetSideStealth(int32_t) override { return stealth; }
    int32_t stealth = 1;
};

// A recorder stands in for the team order handlers, so the leader's decisions are read from the
// calls and radio keys he produces while the element itself does nothing. Tests set the leader's
// fields, the element's action and target cell, and the last door, then call one step of the
// ElementLeader or its whole Run. What must last between decisions lives in the officer, the team
// and the manager.
class ElementLeaderTest : public DoorTaskTest {
protected:
    void SetUp() override {
        DoorTaskTest::SetUp();
        InstallElementLeader();
        SetMissionQueries(&leaderQueries);
        leader = &Officer(20, 36, 0);
        red1 = &Officer(40, 20, 1);
        red2 = &Officer(40, 50, 2);
        Allocate();
        Seat(kTeamElement, {red1, red2});
        // The handlers in place are kept so that TearDown can put them back. The recorder is
        // installed only after the officers are seated, so it sees just the orders given by the
        // test.
        previous = TheTeamOrderHandlers();
        SetTeamOrderHandlers(&orders);
        lobby = map.FindCellByName("lobby");
        office = map.FindCellByName("office");
        store = map.FindCellByName("store");
        // The lobby, where the leader and both members stand, counts as cleared from the start.
        // The office and the store are left to be done.
        map.GetCubeCell(lobby).MarkCleared(1);
        At(20.0f);
    }
    void TearDown() override {
        // The recorder and the queries are members of this fixture and are destroyed with it, so
        // both services must stop pointing at them before the test ends.
        SetTeamOrderHandlers(previous);
        SetMissionQueries(&queries);
        DoorTaskTest::TearDown();
    }
    // Each call builds a new leader object around the same officer and passes it the manager's
    // current time. A test that needs another time therefore calls At before Lead.
    ElementLeader Lead() { return ElementLeader(*leader, manager->now, manager.get()); }
    AITeam& Element() { return *manager->teams[kTeamElement]; }
    // Both members get the same counts, so the choice of device does not depend on which of them
    // would use it.
    void Items(int32_t flashbangs, int32_t gas) {
        for (AIOfficer* o : {red1, red2}) {
            Give(*o, "Flashbang", flashbangs);
            Give(*o, "CSGas", gas);
        }
    }
    std::string LastCall() const { return orders.calls.empty() ? "" : orders.calls.back(); }

    LeaderQueries leaderQueries;
    RecordingOrderHandlers orders;
    TeamOrderHandlerService* previous = nullptr;
    AIOfficer* leader = nullptr;
    AIOfficer* red1 = nullptr;
    AIOfficer* red2 = nullptr;
    uint16_t lobby = 0, office = 0, store = 0;
};

TEST_F(ElementLeaderTest, WithEveryCellClearedTheSideStartsOverFromTheLeadersCell) {
    // With the lobby, the office and the store all cleared, no cell is left to choose.
    // PickFallInCell then resets the marks for side 1 and takes the leader's own cell.
    for (uint16_t c : {lobby, office, store})
        map.GetCubeCell(c).MarkCleared(1);
    ElementLeader lead = Lead();
    lead.PickFallInCell();
    EXPECT_EQ(leader->leaderFallInCell, leader->cell);
    for (uint16_t c : {lobby, office, store})
        EXPECT_FALSE(map.GetCubeCell(c).IsCleared(1)) << c;

    // The fall-in cell is the one he stands in, so there is nowhere to lead. He drops the cell and
    // sets his decision time to 0, which lets the next turn choose again without waiting.
    lead.LeadFallIn();
    EXPECT_EQ(leader->leaderFallInCell, kNoCell) << "already there: he stops";
    EXPECT_FLOAT_EQ(leader->leaderDecisionTime, 0.0f) << "the next decision comes at once";
    EXPECT_TRUE(orders.calls.empty());
}

TEST_F(ElementLeaderTest, AStealthySideGoesDynamicOnASuspectUnlessItsOptionHoldsAndNoneIsSeen) {
    AICharacter& gunman = Place(3, 40, 65);
    Allocate();
    struct Case {
        int32_t stealthOption;
        // The option holds the side back only while no suspect is seen. With option 1 and nobody
        // in view it stays stealthy, with a suspect in view it goes dynamic, and with option 0 it
        // goes dynamic even though nobody is seen.
        bool seen;
        bool dynamic;
    } cases[] = {{1, false, false}, {1, true, true}, {0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stealthOption << " " << c.seen);
        // Going dynamic is not undone by the leader's next run, so both the manager's flag and the
        // replicated one are set back for each case. Index 0 here is the same side that the cells
        // know as side 1.
        manager->sideDynamic[0] = 0;
        manager->status->mDynamicMode1.value = 0;
        radio.keys.clear();
        leaderQueries.stealth = c.stealthOption;
        // At x 40 the gunman is in the lobby with both members; at x 200 he is far beyond the
        // office door and out of their view.
        MoveTo(gunman, c.seen ? 40.0f : 200.0f, 65);
        // No frames run between the cases, so each member's sight is refreshed by hand. Without
        // this the leader would decide on what they saw in the case before.
        for (AIOfficer* o : {red1, red2})
            UpdateSight(o->vision, *o, kBrainSuspect, manager->now);
        leader->leaderDecisionTime = 0.0f;
        Lead().Run();
        EXPECT_EQ(manager->sideDynamic[0], c.dynamic ? 1 : 0);
        EXPECT_EQ(manager->status->mDynamicMode1.value, c.dynamic ? 1 : 0);
        EXPECT_EQ(radio.Count("DYNAMIC"), c.dynamic ? 1u : 0u);
    }
}

TEST_F(ElementLeaderTest, ABusyElementWaitsNineSecondsForItsFirstOrderThenFourAndAnIdleOneNot) {
    Element().action = kActMove;
    const size_t before = orders.calls.size();
    struct Step {
        // The last decision is stamped at 5.0 and a busy element must be left alone for 4 s, so
        // 8.9 is too early and 9.0 is due. That decision moves the stamp to 9.0, which makes 12.9
        // too early and 13.0 due.
        float time;
        bool decides;
    } steps[] = {{8.9f, false}, {9.0f, true}, {12.9f, false}, {13.0f, true}};
    leader->leaderDecisionTime = 5.0f;
    size_t expected = before;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        At(s.time);
        // The old stamp is kept because a turn that comes too early must leave it untouched.
        // Moving it on every turn would put off the next order for ever.
        const float kept = leader->leaderDecisionTime;
        Lead().Run();
        EXPECT_EQ(leader->leaderDecisionTime, s.decides ? s.time : kept);
        if (s.decides) ++expected;
        EXPECT_EQ(orders.calls.size(), expected);
    }
    // Only half a second has passed since the decision at 13.0, but an element with no action has
    // nothing to be interrupted in, so the wait does not apply.
    Element().action = kActNone;
    At(13.5f);
    Lead().Run();
    EXPECT_FLOAT_EQ(leader->leaderDecisionTime, 13.5f) << "idle: at once";
}

TEST_F(ElementLeaderTest, AnElementWithoutAnAbleMemberLeavesTheLeaderToHimself) {
    // With both members downed, Run must stop before it stamps a decision. The 0 set below would
    // otherwise become the current time.
    for (AIOfficer* o : {red1, red2})
        SetCondition(*o, kCharDowned);
    leader->leaderDecisionTime = 0.0f;
    Lead().Run();
    EXPECT_TRUE(orders.calls.empty());
    EXPECT_FLOAT_EQ(leader->leaderDecisionTime, 0.0f) << "no decision was made";
}

TEST_F(ElementLeaderTest, TheEntryLineAndCommandFollowTheLastDoorAndTheLeadersCell) {
    door* officeDoor = OfficeDoor(false);
    // A dynamic side goes straight in. A stealthy one would stack and try the door first, and the
    // entry lines in this table would not be reached.
    manager->sideDynamic[0] = 1;
    auto* lobbyRoom = static_cast<FakeRoom*>(map.GetCubeCell(lobby).Primary());
    ASSERT_NE(lobbyRoom, nullptr);
    enum Door { kNone, kOpen, kShut };
    enum Device { kBang, kPlain, kGas };
    // The door picks the group of lines. No last door or an open one gives the plain CLR lines,
    // and only a shut door needs a breach. For a shut door the leader's cell then decides between
    // EXT and INT. The device picks the line within the group and, with the door, the command.
    struct Case {
        Door last;
        bool outdoors;
        Device device;
        const char* key;
        int32_t command;
    } cases[] = {
        {kNone, false, kBang, "BANG_CLR", Cmd::BangClear},
        {kNone, false, kPlain, "CLR_1", Cmd::Clear},
        {kOpen, false, kGas, "CLR_2", Cmd::GasClear},
        {kShut, true, kBang, "BREACH_CLR_EXT", Cmd::BreachBang},
        {kShut, true, kPlain, "CLR_EXT_1", Cmd::BreachClear},
        {kShut, true, kGas, "CLR_EXT_2", Cmd::BreachGasClear},
        {kShut, false, kBang, "BREACH_CLR_INT", Cmd::BreachBang},
        {kShut, false, kPlain, "CLR_INT_1", Cmd::BreachClear},
        {kShut, false, kGas, "CLR_INT_2", Cmd::BreachGasClear},
    };
    AIOfficer* inside = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        radio.keys.clear();
        orders.calls.clear();
        // The element's target is cleared so that every case is a fresh entry into the office and
        // not the continuation of the previous one.
        Element().targetCell = kNoCell;
        lobbyRoom->outside = c.outdoors ? 1 : 0;
        EntityHandle& last = manager->status->GetLastDoorVar(kTeamElement);
        last.Clear();
        if (c.last != kNone) last.SetFromEntity(officeDoor);
        officeDoor->mState.value = c.last == kOpen ? kDoorOpen : kDoorShut;
        // A heard sound asks for a bang; without flashbangs it becomes gas; an officer inside makes it plain.
        leader->heardSound = 1;
        Items(c.device == kGas ? 0 : 1, 1);
        // The officer inside is created once, at the first plain case, and moved from then on. For
        // the other devices he goes back to x 60 in the lobby, since his presence in the office
        // would rule them out.
        if (c.device == kPlain && !inside) inside = &Officer(150, 36, 3);
        if (inside) MoveTo(*inside, c.device == kPlain ? 150.0f : 60.0f, 36);
        leader->leaderTargetCell = office;
        leader->leaderReferenceCell = lobby;
        Lead().LeadEntry();
        ASSERT_EQ(radio.keys.size(), 1u);
        EXPECT_EQ(radio.keys[0], c.key);
        EXPECT_EQ(orders.last.command, c.command);
        const std::string bang = c.device == kBang ? "1" : "0", gas = c.device == kGas ? "1" : "0";
        // Searching backwards from position 0 can match only at the start, so this compares the
        // beginning of the recorded call and leaves its remaining arguments open.
        EXPECT_EQ(LastCall().rfind("OrderClearRoom 2 bang " + bang + " gas " + gas, 0), 0u) << LastCall();
    }
}

TEST_F(ElementLeaderTest, GasIsNeverChosenInADeathmatchGame) {
    manager->sideDynamic[0] = 1;
    Items(1, 1);
    struct Case {
        int32_t gameType;
        bool gasSeen;
    } cases[] = {{0, true}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameType);
        state.setup.gameType = c.gameType;
        bool gas = false;
        // Without a heard sound the device is drawn at random, so one entry proves little. Over
        // the 40 seeds gas must turn up at least once with game type 0 and not once with game type
        // 2.
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            // Seeding before each entry makes the draws the same on every run, so a failure can be
            // repeated.
            GameSrand(seed);
            orders.calls.clear();
            Element().targetCell = kNoCell;
            // A heard sound would ask for a bang and bypass the random choice that this test is
            // about.
            leader->heardSound = 0;
            leader->leaderTargetCell = office;
            leader->leaderReferenceCell = lobby;
            Lead().LeadEntry();
            ASSERT_FALSE(orders.calls.empty());
            gas = gas || LastCall().find("gas 1") != std::string::npos;
        }
        EXPECT_EQ(gas, c.gasSeen);
    }
    state.setup.gameType = 0;
}

TEST_F(ElementLeaderTest, AStealthySideStacksTriesTheDoorAndPicksAKnownLockNeverTryingItAgain) {
    door* officeDoor = OfficeDoor(true);
    // The steps depend on where the element stands. If the office is not yet its target it is told
    // to stack; once in position it tries the door; and if the lock is already known it is sent to
    // pick it. A known lock also replaces a try still on its way, as the kActMoveToOpen row shows.
    struct Case {
        bool atTarget;
        bool knownLocked;
        int32_t action;
        const char* call;
        const char* key;
    } cases[] = {
        {false, false, kActNone, "OrderStack 2", "STK_INT"},
        {true, false, kActInPosition, "OrderTryDoor 2", "STK_INT_TRY_DOR"},
        {true, false, kActOpen, "", nullptr},
        {true, true, kActInPosition, "OrderTryDoor 2", "STK_INT_PK_LCK"},
        {true, true, kActMoveToOpen, "OrderTryDoor 2", "STK_INT_PK_LCK"},
        {true, true, kActOpening, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.atTarget << c.knownLocked << " " << c.action);
        orders.calls.clear();
        radio.keys.clear();
        Element().targetCell = c.atTarget ? office : kNoCell;
        Element().action = c.action;
        manager->status->GetLastDoorVar(kTeamElement).SetFromEntity(officeDoor);
        officeDoor->mKnownLocked.value = c.knownLocked ? 1 : 0;
        leader->leaderTargetCell = office;
        leader->leaderReferenceCell = lobby;
        Lead().LeadEntry();
        EXPECT_EQ(orders.calls.empty() ? "" : orders.calls[0].substr(0, std::string(c.call).size()), c.call);
        if (c.key) {
            EXPECT_EQ(radio.Count(c.key), 1u);
        }
        // Trying and picking go through the same OrderTryDoor handler, so the recorded call alone
        // cannot tell them apart. The command can, which is why it is checked here.
        if (c.key && std::string(c.key) == "STK_INT_PK_LCK") {
            EXPECT_EQ(orders.last.command, Cmd::PickLock);
        }
    }
}

TEST_F(ElementLeaderTest, CiviliansAndSuspectsAreEvacuatedRestrainedMarkedOrForgotten) {
    AICharacter& someone = Place(3, 60, 36);
    Allocate();
    struct Case {
        uint8_t condition;
        bool restrainedAlready;
        const char* call;
        bool kept;
        bool decideAtOnce;
    } cases[] = {
        {kCharSecured, false, "OrderEvacuate", true, true},
        {kCharDowned, false, "OrderEvacuate", true, true},
        {kCharComplying, false, "OrderRestrain 2", true, false},
        {kCharComplying, true, "", true, false},
        {kCharDead, false, "", true, true},
        {kCharStanding, false, "", false, true},
        {kCharHiding, false, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.condition));
        orders.calls.clear();
        radio.keys.clear();
        // The case of the dead man sets both marks, and the same character serves all cases, so
        // they are cleared each time.
        someone.evacuationPending = 0;
        someone.character->mMarkedToEvac.value = 0;
        SetCondition(someone, c.condition);
        // The element counts as already restraining him only if both its action and its target say
        // so. The two are therefore set together, and reset together for the other cases.
        Element().action = c.restrainedAlready ? kActRestrain : kActNone;
        Element().targetBrain = c.restrainedAlready ? &someone : nullptr;
        leader->leaderSuspect = &someone;
        // The 7.0 is a marker. A branch that wants the next decision at once writes 0 over it, and
        // the others leave it as it is.
        leader->leaderDecisionTime = 7.0f;
        Lead().LeadSuspect();
        EXPECT_EQ(orders.calls.empty() ? "" : orders.calls[0].substr(0, std::string(c.call).size()), c.call);
        EXPECT_EQ(leader->leaderSuspect != nullptr, c.kept);
        EXPECT_FLOAT_EQ(leader->leaderDecisionTime, c.decideAtOnce ? 0.0f : 7.0f);
        if (c.condition == kCharComplying && !c.restrainedAlready) {
            EXPECT_EQ(radio.Count("RESTRAIN"), 1u);
        }
        // The mark is made twice, on the brain and on its character, and both have to agree.
        if (c.condition == kCharDead) {
            EXPECT_EQ(someone.evacuationPending, 1);
            EXPECT_EQ(someone.character->mMarkedToEvac.value, 1);
        }
    }
}

TEST_F(ElementLeaderTest, TheDisableModeNeedsTheObjectiveOrOneOfTheTwoMaps) {
    GameEntity* device = SpawnServer("trigger", {{"TargetName", "device"}, {"Origin", "150 36 36"}, {"spawnflags", "32"}});
    ASSERT_NE(device, nullptr);
    // The device stands in the office, and the leader refers to that cell. It must be cleared
    // before a disable can be wanted.
    map.GetCubeCell(office).MarkCleared(1);
    leader->leaderReferenceCell = office;
    struct Case {
        const char* map;
        bool wanted;
    } cases[] = {{"test", false}, {"missionb", true}, {"MissionF", true}, {"MissionC", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        state.setup.mapName.Assign(c.map);
        // A wanted disable writes the device's cell here, so it is emptied for each map. The
        // expected kNoCell thus shows that a refusal leaves the target alone.
        leader->leaderTargetCell = kNoCell;
        EXPECT_EQ(Lead().WantsDisable(), c.wanted);
        EXPECT_EQ(leader->leaderTargetCell, c.wanted ? office : kNoCell);
    }
    map.GetCubeCell(office).ResetCleared(1);
    EXPECT_FALSE(Lead().WantsDisable()) << "only in a cleared cell";
}

TEST_F(ElementLeaderTest, TheLeadersTurnIsInstalledForTheOfficerBrain) {
    EXPECT_NE(GetElementLeaderTurn(), nullptr);
    leader->leaderDecisionTime = 0.0f;
    // The turn is taken through the officer and not through Lead, so this passes only if SetUp has
    // installed the function behind it. The stamped time and the chosen mode show that the whole
    // decision was made.
    leader->RunElementLeader(manager->now);
    EXPECT_FLOAT_EQ(leader->leaderDecisionTime, manager->now);
    EXPECT_NE(leader->leaderMode, ElementLeader::kNone);
}

} // namespace

namespace {

// The leader, his element and the real handlers at the shut office door, left to
// themselves for two minutes of game time.
class AILedElementTest : public DoorTaskTest {
protected:
    void SetUp() override {
        DoorTaskTest::SetUp();
        // The order handlers are left as the base set them up, so the leader's orders reach the
        // element and are carried out. Only the stealth option is supplied by the test.
        InstallElementLeader();
        SetMissionQueries(&leaderQueries);
    }
    void TearDown() override {
        SetMissionQueries(&queries);
        DoorTaskTest::TearDown();
    }
    LeaderQueries leaderQueries;
};

// The bodies' own generic use swings the door; the element goes in at once and clears the
// office, then the leader sends it on to the store.
TEST_F(AILedElementTest, TheElementStacksTriesTheDoorAndClearsTheOfficeAtTheLeadersPace) {
    // The clearing of a cell and the radio lines are followed over many frames here, so each cell
    // also gets its entity in the world before the officers start.
    for (const char* name : {"lobby", "office", "store"})
        ASSERT_NE(SpawnServer("cell", {{"TargetName", name}}), nullptr);
    door* officeDoor = OfficeDoor(false);
    AIOfficer& leader = Officer(20, 36, 0);
    AIOfficer& red1 = Officer(60, 20, 1);
    AIOfficer& red2 = Officer(60, 50, 2);
    Allocate();
    Seat(kTeamElement, {&red1, &red2});
    const uint16_t lobby = map.FindCellByName("lobby"), office = map.FindCellByName("office");
    const uint16_t store = map.FindCellByName("store");
    map.GetCubeCell(lobby).MarkCleared(1);
    float openedAt = -1.0f, clearedAt = -1.0f;
    // The loop stops as soon as the office is cleared, and after 240 steps of 0.5 s, or 120 s, at
    // the latest.
    for (int i = 0; i < 240 && clearedAt < 0.0f; ++i) {
        // The leader is among the officers who take their turns, so his decisions come out of the
        // same frames as the members' movements. The element's team is updated at the end of each
        // frame.
        Run(0.5f, {&leader, &red1, &red2}, &Team(kTeamElement));
        // Both times are sampled only after each half second, so they can come out equal when the
        // door opens and the office is cleared within one step.
        if (openedAt < 0.0f && officeDoor->mState.value != kDoorShut) openedAt = app.gameTime;
        if (map.GetCubeCell(office).IsCleared(1)) clearedAt = app.gameTime;
    }
    std::string said;
    for (const std::string& k : radio.keys)
        said += k + " ";
    ASSERT_GE(openedAt, 0.0f) << said;
    ASSERT_GE(clearedAt, openedAt) << said;
    EXPECT_LE(clearedAt, 120.0f);
    ASSERT_FALSE(radio.keys.empty());
    EXPECT_EQ(radio.keys[0], "STK_INT") << "a stealthy side stacks first";
    // This finds the first time a key was spoken. A key that is absent gives the end of the list,
    // so it can never pass as the earlier of two.
    const auto at = [&](const char* key) { return std::find(radio.keys.begin(), radio.keys.end(), key); };
    EXPECT_LT(at("STK_INT_TRY_DOR"), at("I_TRY_DOOR")) << said;
    EXPECT_LT(at("I_TRY_DOOR"), at("STK_INT_CLR_1")) << said;
    EXPECT_LT(at("STK_INT_CLR_1"), at("CLEARED")) << said;
    EXPECT_EQ(radio.Count("CLEARED"), 1u) << said;
    EXPECT_EQ(radio.Count("DYNAMIC"), 0u) << "no suspect seen: the side stays stealthy";

    // The next order, no sooner than 4 s on, is for the store.
    Run(6.0f, {&leader, &red1, &red2}, &Team(kTeamElement));
    EXPECT_EQ(Team(kTeamElement).targetCell, store);
    // One order every 4 s makes at most 30 in 120 s, so 31 stack and try lines together would mean
    // that the leader repeats himself too soon.
    EXPECT_LT(radio.Count("STK_INT") + radio.Count("STK_INT_TRY_DOR"), 31u) << "no more than one order every 4 s";
}

} // namespace
