// The scripted orders of a headless run: what the script reads as, and how each
// order reaches the player's order fields at its frame.
#include <cmath>

#include "CommandTestSupport.h"
#include "ai/core/CommandTypes.h"
#include "game/data/PluginRegistry.h"
#include "ui/hud/HeadlessOrderDriver.h"

namespace {

// A thing with a place, under a class name of the test's own.
class PlacedThing : public TestActor {
public:
    // Reads the field directly, so a test places a thing by writing mPos.value.
    GVector GetPos() const override { return mPos.value; }
};
// The server's Spawn and the client's CreateFromUpdate below both make the thing by this class
// name.
PluginRegistration<GameEntity, PlacedThing> gPlacedPlugin(kPluginEntity, "ordertest_placed", 1906);

// Commas part the orders and colons their fields: frame, command, red, blue, target, door and an
// optional point. A command may be a name or a number, so 28 and "stack" both read as Cmd::Stack.
TEST(HeadlessOrderScript, ReadsOrdersAndRefusesWhatIsNoOrder) {
    std::vector<HeadlessOrder> orders;
    std::string error;
    ASSERT_TRUE(ParseHeadlessOrders("400:FallIn:1:1::,600:28:1:0:office:office_door,700:200:0:0:a:b:nan,"
                                    "800:stack:0:1:x::1 2.5 -3",
                                    orders, error))
        << error;
    ASSERT_EQ(orders.size(), 4u);
    EXPECT_EQ(orders[0].frame, 400);
    EXPECT_EQ(orders[0].command, Cmd::FallIn);
    EXPECT_EQ(orders[0].target, "");
    EXPECT_EQ(orders[1].command, Cmd::Stack);
    EXPECT_EQ(orders[1].red, 1);
    EXPECT_EQ(orders[1].blue, 0);
    EXPECT_EQ(orders[1].target, "office");
    EXPECT_EQ(orders[1].door, "office_door");
    // pointKind tells how the point was written: 0 with no seventh field, 1 for nan, 2 for three
    // coordinates.
    EXPECT_EQ(orders[1].pointKind, 0);
    EXPECT_EQ(orders[2].command, 200) << "a forged number stays as it is";
    EXPECT_EQ(orders[2].pointKind, 1);
    EXPECT_EQ(orders[3].command, Cmd::Stack) << "names without regard to case";
    EXPECT_EQ(orders[3].pointKind, 2);
    EXPECT_EQ(orders[3].point.y, 2.5f);

    // Each entry breaks one rule. The limits lie close by: 200 is taken above as a command and 256
    // is not, and a flag runs from 0 to 15.
    const char* const bad[] = {
        "",                     // no fields
        "400:FallIn:1:1:",      // five fields
        "0:FallIn:1:1::",       // frame 0
        "x:FallIn:1:1::",       // no frame
        "400:Jump:1:1::",       // no such command
        "400:256:1:1::",        // past a byte
        "400:FallIn:16:1::",    // flag past 15
        "400:FallIn:1:-1::",    // negative flag
        "400:FallIn:1:1:::1 2", // two coordinates
        "400:FallIn:1:1:::1:2", // eight fields
    };
    for (const char* text : bad) {
        // Emptied each time, or the message of the previous bad text would satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(ParseHeadlessOrders(text, orders, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // The list still comes from the parses above, so a size of 1 also shows that old orders do not
    // pile up.
    EXPECT_FALSE(ParseHeadlessOrders("400:FallIn:1:1::,oops", orders, error));
    EXPECT_EQ(orders.size(), 1u) << "the orders before the bad one are kept";
}

class HeadlessOrderDriverTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        SetEntityClientGame(&client);
        // The player gets no client copy, and each test puts it into game.player itself.
        player = Placed({5, 6, 7});
        room = Named("office", {100, 0, 0});
        door = Named("office_door", {110, 36, 20});
    }
    // A server entity with its client copy (which the driver looks up by name).
    GameEntity* Placed(const GVector& at) {
        auto* e = static_cast<PlacedThing*>(server.Spawn("ordertest_placed"));
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand
        // in a function that returns one.
        EXPECT_NE(e, nullptr);
        if (e) e->mPos.value = at;
        return e;
    }
    GameEntity* Named(const char* name, const GVector& at) {
        GameEntity* e = Placed(at);
        // The copy shares the server record's index and serial, which tie the two together. Only
        // the copy gets the name, yet the tests expect the server's entity as the order's target.
        EntityRecord* copy = client.CreateFromUpdate(e->Record()->listIndex, e->Record()->serial, "ordertest_placed");
        EXPECT_NE(copy, nullptr);
        if (copy && copy->entity) {
            copy->entity->SetName(name);
            static_cast<PlacedThing*>(copy->entity)->mPos.value = at;
        }
        return e;
    }
    void TearDown() override {
        // Unset before the base fixture is torn down, so the global does not go on pointing at
        // this test's client.
        SetEntityClientGame(nullptr);
        CommandTest::TearDown();
    }
    std::vector<HeadlessOrder> Script(const char* text) {
        std::vector<HeadlessOrder> orders;
        std::string error;
        EXPECT_TRUE(ParseHeadlessOrders(text, orders, error)) << error;
        return orders;
    }

    GameEntity* player = nullptr;
    GameEntity* room = nullptr;
    GameEntity* door = nullptr;
};

TEST_F(HeadlessOrderDriverTest, EachOrderGoesOutAtItsFrameWithItsNamesResolved) {
    // One order falls due at frame 10 and two at frame 20, to show both a late order and a shared
    // frame.
    HeadlessOrderDriver driver(Script("10:FallIn:1:1::,20:Stack:1:0:office:office_door,20:Cleared:0:1:office:"));
    driver.GiveDue(9);
    EXPECT_TRUE(game.orders.empty());
    game.player = nullptr;
    driver.GiveDue(10);
    EXPECT_TRUE(game.orders.empty()) << "waits for a player";
    game.player = player;
    // Frame 15 gives out the order of frame 10, so an order is due at its frame or at a later one
    // and is not lost while there is no player.
    driver.GiveDue(15);
    ASSERT_EQ(game.orders.size(), 1u);
    EXPECT_EQ(game.orders[0].command, Cmd::FallIn);
    EXPECT_EQ(game.orders[0].target, nullptr);
    EXPECT_EQ(game.orders[0].point.z, 7.0f) << "the player's point without target or door";
    driver.GiveDue(20);
    ASSERT_EQ(game.orders.size(), 3u) << "both orders of frame 20";
    const FakeCommandGame::Order& stack = game.orders[1];
    EXPECT_EQ(stack.command, Cmd::Stack);
    EXPECT_EQ(stack.target, room);
    EXPECT_EQ(stack.door, door);
    // The door stands at x = 110 and the room at 100, so with both named the door's place wins.
    EXPECT_EQ(stack.point.x, 110.0f) << "the door's origin";
    EXPECT_EQ(stack.red, 1);
    EXPECT_EQ(stack.blue, 0);
    EXPECT_EQ(game.orders[2].point.x, 100.0f) << "the target's point without a door";
    EXPECT_EQ(driver.Pending(), 0u);
    driver.GiveDue(30);
    EXPECT_EQ(game.orders.size(), 3u) << "each order once";
}

// Client copies of characters carry no name: the host's own entity of that name is the target,
// and the point is where its client copy stands.
TEST_F(HeadlessOrderDriverTest, ACharacterIsNamedThroughTheHostsOwnEntity) {
    game.player = player;
    GameEntity* suspect = Placed({200, 0, 0});
    suspect->SetName("gunman_a");
    EntityRecord* copy = client.CreateFromUpdate(suspect->Record()->listIndex, suspect->Record()->serial,
                                                 "ordertest_placed");
    ASSERT_TRUE(copy && copy->entity);
    // One unit away from the server's 200, so the order's point shows which of the two places was
    // read.
    static_cast<PlacedThing*>(copy->entity)->mPos.value = {201, 0, 0};
    // The upper case name still finds gunman_a. The second order goes out too, with a null target.
    HeadlessOrderDriver driver(Script("1:Restrain:1:1:GUNMAN_A:,1:Restrain:1:1:nobody:"));
    driver.GiveDue(1);
    ASSERT_EQ(game.orders.size(), 2u);
    EXPECT_EQ(game.orders[0].target, suspect);
    EXPECT_EQ(game.orders[0].point.x, 201.0f) << "the client copy's place";
    EXPECT_EQ(game.orders[1].target, nullptr) << "a name nobody has";
    EXPECT_EQ(game.orders[1].point.z, 7.0f) << "the player's point";
}

TEST_F(HeadlessOrderDriverTest, ForgedFieldsGoOutUnchanged) {
    game.player = player;
    // The first order names a door as its target and an unknown door, with nan as its point. The
    // second names the office but brings its own point.
    HeadlessOrderDriver driver(Script("1:200:1:1:office_door:nobody:nan,1:28:0:0:office::4 5 6"));
    driver.GiveDue(1);
    ASSERT_EQ(game.orders.size(), 2u);
    EXPECT_EQ(game.orders[0].command, 200);
    EXPECT_EQ(game.orders[0].target, door) << "a door as the room";
    EXPECT_EQ(game.orders[0].door, nullptr) << "an unknown name is no handle";
    EXPECT_TRUE(std::isnan(game.orders[0].point.x));
    // The room's y is 0 and the player's is 6, so 5 can only come from the script: a written point
    // goes before the target's place.
    EXPECT_EQ(game.orders[1].point.y, 5.0f);
}

} // namespace
