// The order queue: one order a frame, oldest first, each once its radio line has ended.
#include "CommandTestSupport.h"
#include "ai/core/CommandTypes.h"
#include "ui/hud/UIOrderQueue.h"

namespace {

// Feeds UIOrderQueue by hand and reads what reaches the fake game. A test queues orders with the
// time at which each falls due, sets game.now, and calls Update once for a frame. The queue looks
// at its head: if that is due it leaves, as an order to the player's character or, for Complete,
// as a quit prompt. SetUp provides the player, without whom an order is lost.
class OrderQueueTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        game.player = &player;
        room = Thing();
        door = Thing();
        target.SetFromEntity(room);
        doorHandle.SetFromEntity(door);
    }
    std::vector<int32_t> Sent() {
        std::vector<int32_t> commands;
        for (const auto& o : game.orders)
            commands.push_back(o.command);
        return commands;
    }

    TestActor player;
    GameEntity* room = nullptr;
    GameEntity* door = nullptr;
    EntityHandle target, doorHandle;
    UIOrderQueue queue{UnusedRoot(), 9};
};

TEST_F(OrderQueueTest, OrdersLeaveOneAFrameOnceDue) {
    // The clock starts at 100, so both orders are due at the first Update, and still just one
    // leaves. A due time equal to now counts as due.
    queue.QueueOrder(Cmd::Stack, target, doorHandle, {1, 2, 3}, 1, 0, 99.0f); // due in the past
    queue.QueueOrder(Cmd::FallIn, target, doorHandle, {0, 0, 0}, 0, 1, 100.0f);
    queue.Update();
    ASSERT_EQ(Sent(), std::vector<int32_t>{Cmd::Stack});
    const FakeCommandGame::Order& o = game.orders[0];
    EXPECT_EQ(o.target, room);
    EXPECT_EQ(o.door, door);
    EXPECT_EQ(o.point.z, 3.0f);
    EXPECT_EQ(o.red, 1);
    EXPECT_EQ(o.blue, 0);
    queue.Update();
    EXPECT_EQ(Sent(), (std::vector<int32_t>{Cmd::Stack, Cmd::FallIn})) << "due exactly now";
    queue.Update();
    EXPECT_EQ(game.orders.size(), 2u);
    EXPECT_EQ(queue.Count(), 0);
}

// The second order has been due since 0.0 but waits behind the head until 102.5 has passed. At
// 102.6 two updates send both, in the order queued.
TEST_F(OrderQueueTest, AnOrderNotYetDueHoldsBackThoseBehindIt) {
    queue.QueueOrder(Cmd::Cover, target, doorHandle, {0, 0, 0}, 1, 1, 102.5f);
    queue.QueueOrder(Cmd::FallIn, target, doorHandle, {0, 0, 0}, 1, 1, 0.0f);
    for (int i = 0; i < 3; ++i)
        queue.Update();
    EXPECT_TRUE(game.orders.empty());
    game.now = 102.6f;
    queue.Update();
    queue.Update();
    EXPECT_EQ(Sent(), (std::vector<int32_t>{Cmd::Cover, Cmd::FallIn}));
}

TEST_F(OrderQueueTest, CompleteOpensTheQuitPromptAndNeverReachesTheCharacter) {
    queue.QueueOrder(Cmd::Complete, target, doorHandle, {0, 0, 0}, 1, 1, 101.0f);
    queue.Update();
    EXPECT_EQ(game.quitPrompts, 0) << "not before the spoken line ends";
    game.now = 101.0f;
    queue.Update();
    EXPECT_EQ(game.quitPrompts, 1);
    EXPECT_TRUE(game.orders.empty());
    EXPECT_EQ(queue.Count(), 0);
}

TEST_F(OrderQueueTest, WithoutAPlayerTheOrderIsDropped) {
    game.player = nullptr;
    queue.QueueOrder(Cmd::Stack, target, doorHandle, {0, 0, 0}, 1, 1, 0.0f);
    queue.Update();
    // The order is taken off the queue although nobody can carry it out; it is not kept for a
    // later player.
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(game.orders.empty());
}

} // namespace
