/*
 * Sends team orders into the dispatch and checks, as text, which handler call comes out and for
 * which team, or which console line explains a dropped order. The fixture puts a fake server,
 * recording handlers and a door marker into global hooks before a test and takes them out
 * afterwards; some tests remove one hook to see what happens without it. Results gather in
 * ai.calls, app.console and gMarked, which grow from order to order, so tests sending several
 * orders clear them in between where it matters. The last test needs no fixture and covers command
 * names and status keys.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EntityTestSupport.h"
#include "RecordingOrderHandlers.h"
#include "ai/core/CommandTypes.h"
#include "ai/core/DoorLockMarker.h"
#include "ai/core/OrderDispatch.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/AIServices.h"

namespace {

// A door that knows whether the team found it locked.
class KnownLockDoor : public TestDoor {
public:
    // The type is local to this test, so the dispatch can reach mKnownLocked only through the
    // field description registered here under that name.
    KnownLockDoor() {
        sClass.SetUp(*this, [this](FieldFiller& f) {
            f.Add<&KnownLockDoor::mKnownLocked>(*this, "mKnownLocked", kModeServerToClient, 0);
        });
    }
    ENTITY_CLASS_OPERATIONS(sClass)
    NetVarU8 mKnownLocked;
    // The name and the number 1904 are repeated in the gKnownLockPlugin registration; change both
    // together.
    static inline EntityClass<1> sClass{"ordertest_knownlockdoor", 1904, "door"};
};

// The fixture's own classes under names no real class takes.
PluginRegistration<GameEntity, TestActor> gActorPlugin(kPluginEntity, "ordertest_actor", 1901);
PluginRegistration<GameEntity, TestDoor> gDoorPlugin(kPluginEntity, "ordertest_door", 1902);
PluginRegistration<GameEntity, KnownLockDoor> gKnownLockPlugin(kPluginEntity, "ordertest_knownlockdoor", 1904);

// Global because the marker lambda in SetUp captures nothing. It outlives a test, so SetUp empties
// it.
std::vector<GameEntity*> gMarked;

class OrderDispatchTest : public EntityTest {
protected:
    // The base sets up the server first; after that the global hooks can point at it and at this
    // object's handlers.
    void SetUp() override {
        EntityTest::SetUp();
        SetEntityServerGame(&server);
        SetTeamOrderHandlers(&ai);
        ai.knownSender = &sender;
        gMarked.clear();
        SetDoorLockMarker([](GameEntity& door) { gMarked.push_back(&door); });
    }
    // The hooks hold addresses inside this fixture object, which dies after the test, so they are
    // cleared before the base takes its part down.
    void TearDown() override {
        SetDoorLockMarker(nullptr);
        SetTeamOrderHandlers(nullptr);
        SetEntityServerGame(nullptr);
        EntityTest::TearDown();
    }
    // The one call that the command with these flags makes.
    std::string CallOf(int32_t command, int32_t red = 1, int32_t blue = 1, int32_t side = 0) {
        // Calls of an earlier order would otherwise break the limit of one and be returned in
        // place of this order's call.
        ai.calls.clear();
        // Both handles are empty, so what is compared depends on the command, the flags and the
        // side. No call at all comes back as an empty string.
        DispatchTeamOrder(TeamOrder(command, EntityHandle(), EntityHandle(), {1, 2, 3}, 1), red, blue, side, &sender);
        EXPECT_LE(ai.calls.size(), 1u) << command;
        return ai.calls.empty() ? "" : ai.calls[0];
    }

    RecordingOrderHandlers ai;
    TestActor sender;
};

// The table and the loops together name each command from 0 to 86 once, so a changed mapping shows
// up here whichever command it touches.
TEST_F(OrderDispatchTest, EveryCommandReachesItsHandler) {
    struct Case {
        int32_t command;
        const char* call;
    };
    // The 2 after a call is the team that CallOf's default flags give, red and blue both set on
    // side 0. Commands sharing a handler may differ in bang and gas: 8 passes bang 1, 11 passes
    // gas 1, 10 neither.
    const Case cases[] = {
        {6, "Compromised side 0"},
        {7, "ReportCompliance"},
        {8, "OrderClearRoom 2 bang 1 gas 0"},
        {9, "OrderClearRoom 2 bang 1 gas 0"},
        {10, "OrderClearRoom 2 bang 0 gas 0"},
        {12, "OrderClearRoom 2 bang 0 gas 0"},
        {17, "OrderClearRoom 2 bang 0 gas 0"},
        {11, "OrderClearRoom 2 bang 0 gas 1"},
        {13, "OrderClearRoom 2 bang 0 gas 1"},
        {15, "OrderSearchLeft 2"},
        {16, "OrderSearchRight 2"},
        {18, "OrderCover 2"},
        {19, "OrderFallIn 2"},
        {21, "OrderDeployChem 2"},
        {22, "OrderDeployC2 2"},
        {23, "OrderDeployBang 2"},
        {24, "OrderDeployGas 2"},
        {25, "OrderDeploySlug 2"},
        {26, "OrderDisable 2"},
        {27, "OrderRestrain 2"},
        {28, "OrderStack 2"},
        {29, "OrderTryDoor 2"},
        {30, "OrderTryDoor 2"},
        {31, "OrderMirror 2"},
        {32, "OrderStackClear 2 gas 0"},
        {33, "OrderStackClear 2 gas 1"},
        {34, "OrderCleared 2"},
        {35, "ReportDown"},
        {36, "OrderEvacuate"},
        {37, "ReportNeutralized"},
        {38, "ReportContact"},
        {41, "OfficerInPosition"},
        {67, "OfficerInPosition"},
        {42, "OfficerAbortOrder"},
        {68, "OfficerAbortOrder"},
        {43, "OfficerCompleteOrder"},
        {44, "OfficerCompleteOrder"},
        {69, "OfficerCompleteOrder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallOf(c.command), c.call) << c.command;
    // Answers share one handler and differ in two flags, refused and door; this loop and the next
    // three take the four combinations in turn.
    for (int32_t c : {48, 50, 53, 56, 62})
        EXPECT_EQ(CallOf(c), "OfficerAnswer refused 0 door 0") << c;
    for (int32_t c : {64, 65, 66, 70})
        EXPECT_EQ(CallOf(c), "OfficerAnswer refused 0 door 1") << c;
    for (int32_t c : {71, 72, 73, 74, 75, 76})
        EXPECT_EQ(CallOf(c), "OfficerAnswer refused 1 door 0") << c;
    for (int32_t c : {77, 78, 79, 85})
        EXPECT_EQ(CallOf(c), "OfficerAnswer refused 1 door 1") << c;
    // These numbers are within the command range but call no handler, even with the AI installed.
    for (int32_t c : {0, 1, 2, 3, 4, 5, 14, 20, 39, 40, 45, 46, 47, 49, 51, 52, 54, 55, 57, 58, 59, 60, 61, 63, 80, 81,
                      82, 83, 84, 86})
        EXPECT_EQ(CallOf(c), "") << c;
}

// Red alone is 0, blue alone 1, both or neither 2, and side 1 adds 3. Blue on side 1 is therefore
// 1 + 3 = 4.
TEST_F(OrderDispatchTest, FlagsAndSideChooseTheTeam) {
    struct Case {
        int32_t red, blue, side;
        const char* call;
    };
    for (const Case& c : {Case{1, 0, 0, "OrderStack 0"}, Case{0, 1, 0, "OrderStack 1"}, Case{1, 1, 0, "OrderStack 2"},
                          Case{0, 0, 0, "OrderStack 2"}, Case{1, 0, 1, "OrderStack 3"}, Case{0, 1, 1, "OrderStack 4"},
                          Case{0, 0, 1, "OrderStack 5"}, Case{1, 1, 1, "OrderStack 5"}})
        EXPECT_EQ(CallOf(Cmd::Stack, c.red, c.blue, c.side), c.call) << c.red << c.blue << c.side;
    // This handler is given the side itself, not a team number.
    EXPECT_EQ(CallOf(Cmd::Compromised, 0, 0, 1), "Compromised side 1");
}

TEST_F(OrderDispatchTest, TheOrderReachesTheHandlerWhole) {
    GameEntity* room = server.Spawn("ordertest_actor");
    GameEntity* door = server.Spawn("ordertest_door");
    ASSERT_TRUE(room && door);
    EntityHandle target, doorHandle;
    target.SetFromEntity(room);
    doorHandle.SetFromEntity(door);
    // The arguments after the point are available 1, red 0 and blue 1. No side is passed, yet team
    // 4 is blue on side 1: the side is found from the sender.
    DispatchOrderFields(Cmd::Stack, target, doorHandle, {4, 5, 6}, 1, 0, 1, &sender);
    ASSERT_EQ(ai.calls, std::vector<std::string>{"OrderStack 4"});
    EXPECT_EQ(ai.last.target.GetServerEntity(), room);
    EXPECT_EQ(ai.last.door.GetServerEntity(), door);
    EXPECT_EQ(ai.last.point.z, 6.0f);
    EXPECT_EQ(ai.last.available, 1);
}

TEST_F(OrderDispatchTest, DoorLockedMarksOnlyADoor) {
    GameEntity* door = server.Spawn("ordertest_door");
    GameEntity* notDoor = server.Spawn("ordertest_actor");
    EntityHandle none, doorHandle, otherHandle, stale;
    doorHandle.SetFromEntity(door);
    otherHandle.SetFromEntity(notDoor);
    // No entity here was given slot 40 with serial 999, so this handle names nothing that exists.
    stale.Set(40, 999);

    ASSERT_TRUE(door && notDoor);
    // One order has two effects: the door is marked and the officer's order is aborted.
    DispatchOrderFields(Cmd::DoorLocked, none, doorHandle, {0, 0, 0}, 0, 0, 0, &sender);
    EXPECT_EQ(gMarked, std::vector<GameEntity*>{door});
    EXPECT_EQ(ai.calls, std::vector<std::string>{"OfficerAbortOrder"});

    // Without a door it only aborts.
    ai.calls.clear();
    DispatchOrderFields(Cmd::DoorLocked, none, none, {0, 0, 0}, 0, 0, 0, &sender);
    EXPECT_EQ(ai.calls, std::vector<std::string>{"OfficerAbortOrder"});

    // A handle naming something else, or nothing any more, is dropped with a line.
    for (const EntityHandle* h : {&otherHandle, &stale}) {
        // Unlike the empty handle above, a wrong one drops the whole order, the abort included.
        ai.calls.clear();
        app.console.clear();
        DispatchOrderFields(Cmd::DoorLocked, none, *h, {0, 0, 0}, 0, 0, 0, &sender);
        EXPECT_TRUE(ai.calls.empty());
        EXPECT_EQ(app.console, std::vector<std::string>{"Order 42 dropped: the handle names no door"});
    }
    // The one entry is from the first order; none of the later ones marked anything.
    EXPECT_EQ(gMarked.size(), 1u);
}

TEST_F(OrderDispatchTest, WithoutTheLevelsMarkingTheDoorsOwnFieldIsSet) {
    SetDoorLockMarker(nullptr);
    auto* door = dynamic_cast<KnownLockDoor*>(server.Spawn("ordertest_knownlockdoor"));
    ASSERT_NE(door, nullptr);
    EntityHandle none, doorHandle;
    doorHandle.SetFromEntity(door);
    // With no marker installed the dispatch falls back to the door's own field, and the abort
    // still follows.
    DispatchOrderFields(Cmd::DoorLocked, none, doorHandle, {0, 0, 0}, 0, 0, 0, &sender);
    EXPECT_EQ(door->mKnownLocked.value, 1);
    EXPECT_EQ(ai.calls, std::vector<std::string>{"OfficerAbortOrder"});
}

TEST_F(OrderDispatchTest, WithoutTheAIEveryOrderIsDroppedWithALine) {
    SetTeamOrderHandlers(nullptr);
    // Search is command 14, which has no handler anyway. It still gets the line, so the missing AI
    // is noticed before the command is looked at.
    for (int32_t c : {Cmd::Stack, Cmd::Compromised, Cmd::Search}) {
        app.console.clear();
        CallOf(c);
        EXPECT_EQ(app.console.size(), 1u) << c;
    }
    // The console is cleared at the start of each round, so this line belongs to the last command,
    // Search.
    EXPECT_EQ(app.console[0], "Order 14 dropped: the AI is off");
}

TEST_F(OrderDispatchTest, BadClientFieldsChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int32_t command, red, blue;
        GVector point;
        const char* line;
    };
    // Each row spoils one field and leaves the others valid, so the line tells which check stopped
    // it. 87 is the first number past the last command, 86.
    const Case cases[] = {
        {87, 1, 0, {0, 0, 0}, "Order 87 dropped: no such command"},
        {-1, 1, 0, {0, 0, 0}, "Order -1 dropped: no such command"},
        {255, 1, 0, {0, 0, 0}, "Order 255 dropped: no such command"},
        {28, 16, 0, {0, 0, 0}, "Order 28 dropped: bad team flags"},
        {28, 0, -1, {0, 0, 0}, "Order 28 dropped: bad team flags"},
        {28, 1, 0, {nan, 0, 0}, "Order 28 dropped: bad point"},
        {28, 1, 0, {0, inf, 0}, "Order 28 dropped: bad point"},
        {28, 1, 0, {0, 0, -inf}, "Order 28 dropped: bad point"},
    };
    EntityHandle none;
    for (const Case& c : cases) {
        app.console.clear();
        DispatchOrderFields(c.command, none, none, c.point, 0, c.red, c.blue, &sender);
        EXPECT_EQ(app.console, std::vector<std::string>{c.line});
    }
    // The calls are not cleared inside the loop, so this covers all rows at once.
    EXPECT_TRUE(ai.calls.empty());
}

TEST_F(OrderDispatchTest, TheGamesReachTheInstalledDispatch) {
    InstallTeamOrderDispatch();
    ASSERT_NE(TheTeamOrderDispatch(), nullptr);
    EntityHandle none;
    // Red alone on the sender's side 1 gives 0 + 3 = 3, the same sum as for orders sent straight
    // to the dispatch.
    TheTeamOrderDispatch()->DispatchTeamOrder(Cmd::FallIn, none, none, {0, 0, 0}, 1, 1, 0, &sender);
    EXPECT_EQ(ai.calls, std::vector<std::string>{"OrderFallIn 3"});
    UninstallTeamOrderDispatch();
    EXPECT_EQ(TheTeamOrderDispatch(), nullptr);
}

} // namespace

// Unknown, empty and null names all give 1, while 0 is the result for the name Invalid itself.
TEST(CommandTypes, NamesAndStatusKeys) {
    EXPECT_EQ(FindCommandType("clear"), 12);
    EXPECT_EQ(FindCommandType("CustomDialog"), 86);
    EXPECT_EQ(FindCommandType("Invalid"), 0);
    EXPECT_EQ(FindCommandType("Claer"), 1);
    EXPECT_EQ(FindCommandType(""), 1);
    EXPECT_EQ(FindCommandType(nullptr), 1);
    // The round trip fails as soon as two commands share a name, because the lookup can return
    // just one of them.
    for (int32_t c = 0; c < kCommandTypeCount; ++c)
        EXPECT_EQ(FindCommandType(CommandTypeName(c)), c);
    EXPECT_STREQ(CommandStatusKey(17), CommandStatusKey(14));
    EXPECT_STREQ(CommandStatusKey(32), CommandStatusKey(12));
    EXPECT_STREQ(CommandStatusKey(28), "ui_stack");
    EXPECT_STREQ(CommandStatusKey(25), "ui_deployBreachingRound");
    // Commands without a status text and numbers outside the range give an empty string, not null;
    // EXPECT_STREQ tells the two apart.
    for (int32_t c : {0, 1, 7, 20, 34, 86, -1, 87})
        EXPECT_STREQ(CommandStatusKey(c), "") << c;
}
