// The lobby's event queue, its completions and the forwarding chain, with
// small modules and operations finished by hand; the routing events have
// their own file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/Memory.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/LobbyModule.h"
#include "net/lobby/tests/LobbyTestSupport.h"
#include "online/core/RecvBytesOp.h"
#include "online/services/PingOp.h"

namespace {

using QenAPI::AsyncOp;
using QenAPI::SmartPtr;
using namespace lobby_test;

// Exercises lobby modules by hand: events go in through LobbyPayload or a completion function,
// wait in the module's queue, and reach the module's recorded list when Pump runs. Queue counts
// are therefore read before Pump and recorded events after it. Flags handed to a TestOp or a
// module turn true once that object is gone, which shows who held the last reference. The last
// tests follow an event from a room through its owner to the listeners, and a module through its
// reference count.
TEST(LobbyEventQueue, FiftyOneChatEventsBeforeAFrameLoseTheFirst) {
    RecordingModule module;
    module.Start();
    for (uint8_t i = 0; i < 51; ++i)
        LobbyPayload().U8(i).Post(*module.Queue(), kLobbyChat);
    module.Pump();
    ASSERT_EQ(module.events.size(), 50u);
    for (size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(module.events[i].type, kLobbyChat);
        EXPECT_EQ(module.events[i].payload, Bytes{static_cast<uint8_t>(i + 1)});
        EXPECT_EQ(module.events[i].target, 0xFFFFu);
        EXPECT_EQ(module.events[i].sender, 0xFFFFu);
    }
    // One sequence number per event, in order.
    EXPECT_EQ(static_cast<uint16_t>(module.events[1].sequence - module.events[0].sequence), 1);
}

// Two kept events and 60 notices go into a queue that settles at 50. That leaves room for 48
// notices, so numbers 0 to 11 are dropped and 12 is the oldest survivor. The kept events stay at
// the front although they are older than every dropped notice.
TEST(LobbyEventQueue, AFullQueueDropsNotificationsButKeepsRelayedDataAndOperationEnds) {
    RecordingModule module;
    module.Start();
    SmartPtr<AsyncOp> directory(new TestOp);
    FinishBy(directory, 0);
    LobbyPayload().U16(5).Post(*module.Queue(), kLobbyPeerData);
    PostDirectoryRead(directory, *module.Queue());
    for (int i = 0; i < 60; ++i)
        LobbyPayload().U16(static_cast<uint16_t>(i)).Post(*module.Queue(), kLobbyClientLeft);
    // Read before Pump, because dropping happens while posting and not on delivery.
    EXPECT_EQ(module.Queue()->Count(), 50);
    module.Pump();
    ASSERT_EQ(module.events.size(), 50u);
    EXPECT_EQ(module.events[0].type, kLobbyPeerData);
    EXPECT_EQ(module.events[1].type, kLobbyDirectoryRead);
    // The U16 payload is stored low byte first, so notice 12 reads as 12, 0.
    EXPECT_EQ(module.events[2].payload, (Bytes{12, 0})); // the oldest twelve notices went
    EXPECT_EQ(module.events.back().payload, (Bytes{59, 0}));
}

// Even numbers post a closed connection and odd ones relayed data, 35 of each. Neither kind may be
// dropped, so all 70 stay and the count passes the 50 at which notices start to go.
TEST(LobbyEventQueue, OnlyKeptEventsPendingMakeTheQueueGrow) {
    RecordingModule module;
    module.Start();
    for (int i = 0; i < 70; ++i)
        LobbyPayload().I32(i).Post(*module.Queue(), i % 2 ? kLobbyPeerData : kLobbyConnectionClosed);
    EXPECT_EQ(module.Queue()->Count(), 70);
}

TEST(LobbyEventQueue, ADroppedEventReleasesItsOperation) {
    RecordingModule module;
    module.Start();
    bool gone = false;
    {
        // The inner scope ends the test's own reference, leaving the queued event as the only
        // holder.
        SmartPtr<AsyncOp> op(new TestOp(&gone));
        FinishBy(op, 0);
        // No droppable event of the table carries an operation; one made by hand shows the rule.
        LobbyPayload().Post(*module.Queue(), kLobbyChat, op);
    }
    EXPECT_FALSE(gone);
    // The 50th of these posts pushes out the event with the operation. No Pump runs, so the
    // release can only come from the drop itself.
    for (int i = 0; i < 50; ++i)
        LobbyPayload().Post(*module.Queue(), kLobbyChat);
    EXPECT_TRUE(gone);
}

// This module does not set takeOps, so the operation lives only as long as the delivered event.
// The failure status -1210 does not appear in the payload, which stays empty; a receiver has to
// read it from the operation.
TEST(LobbyEventQueue, AnOperationNobodyTakesGoesWithItsEvent) {
    RecordingModule module;
    module.Start();
    bool gone = false;
    {
        SmartPtr<AsyncOp> op(new TestOp(&gone));
        FinishBy(op, -1210);
        PostRoomDirectoryRead(op, *module.Queue());
    }
    module.Pump();
    EXPECT_TRUE(gone);
    ASSERT_EQ(module.events.size(), 1u);
    EXPECT_EQ(module.events[0].type, kLobbyRoomDirectoryRead);
    EXPECT_EQ(module.events[0].payload, Bytes{});
}

TEST(LobbyEventQueue, AConsumingReceiverTakesTheOperation) {
    RecordingModule module;
    module.Start();
    module.takeOps = true;
    bool gone = false;
    // Kept only to compare identity after the smart pointer has gone; it holds no reference.
    AsyncOp* raw = nullptr;
    {
        SmartPtr<AsyncOp> op(new TestOp(&gone));
        raw = op.get();
        FinishBy(op, 0);
        PostServersPinged(op, *module.Queue());
    }
    module.Pump();
    ASSERT_EQ(module.taken.size(), 1u);
    EXPECT_EQ(module.taken[0].get(), raw);
    EXPECT_FALSE(gone);
    // The taken list has the last reference, so clearing it destroys the operation.
    module.taken.clear();
    EXPECT_TRUE(gone);
}

TEST(LobbyEventQueue, AKilledOperationPostsNothingAndLeaksNothing) {
    // Measured before the module and the operation exist and compared after the inner scope has
    // closed, so anything still held by either shows as a difference.
    const size_t before = GetAllocatedBytes();
    {
        auto* module = new RecordingModule;
        module->Start();
        SmartPtr<AsyncOp> op(new TestOp);
        op->SetMode(AsyncOp::ModeBlock);
        // Binds the completion function to this module's queue; RunCompletion below then calls it
        // by hand.
        op->SetCompletion(module->Completion(PostDirectoryRead));
        op->ForceFinish(QenAPI::WS_Killed);
        op->RunCompletion();
        EXPECT_EQ(module->Queue()->Count(), 0);
        module->Pump();
        EXPECT_TRUE(module->events.empty());
        // Drops the completion before the module is released, so the operation no longer refers to
        // it when the module goes.
        op->SetCompletion(nullptr);
        module->Release();
    }
    EXPECT_EQ(GetAllocatedBytes(), before);
}

TEST(LobbyEventQueue, EventsLeftInADestroyedModuleReleaseTheirOperations) {
    bool gone = false;
    SmartPtr<LobbyEventQueue> queue;
    {
        SmartPtr<AsyncOp> op(new TestOp(&gone));
        FinishBy(op, 0);
        auto* module = new RecordingModule;
        module->Start();
        // This extra reference keeps the queue object alive after its module, which the late post
        // below depends on.
        queue = module->Queue();
        PostPatchDownloaded(op, *queue);
        module->Release();
    }
    EXPECT_TRUE(gone);
    // A completion that runs late posts into the closed queue, which frees the event at once.
    gone = false;
    {
        SmartPtr<AsyncOp> late(new TestOp(&gone));
        FinishBy(late, 0);
        PostPatchDownloaded(late, *queue);
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(queue->Count(), 0);
}

// Twenty blocks make 1,200,000 bytes, more than the cap. Whole blocks are accepted while they fit
// and the rest are refused, so the count equals the cap divided by 60000, rounded down. Several
// refusals in a row still give one overflow call.
TEST(LobbyEventQueue, RelayedDataBeyondItsCapClosesTheRoomOnce) {
    RecordingModule module;
    module.Start();
    int overflows = 0;
    module.Queue()->SetRelayOverflow([&overflows] { ++overflows; });
    const std::vector<uint8_t> block(60000, 7);
    for (int i = 0; i < 20; ++i)
        LobbyPayload().Raw(block.data(), static_cast<uint32_t>(block.size())).Post(*module.Queue(), kLobbyPeerData);
    EXPECT_EQ(overflows, 1);
    EXPECT_LE(module.Queue()->RelayedBytes(), LobbyEventQueue::kMaxRelayedBytes);
    EXPECT_EQ(module.Queue()->Count(), static_cast<int32_t>(LobbyEventQueue::kMaxRelayedBytes / 60000));
    // Drained, the next overflow is reported again.
    module.Pump();
    for (int i = 0; i < 20; ++i)
        LobbyPayload().Raw(block.data(), static_cast<uint32_t>(block.size())).Post(*module.Queue(), kLobbyPeerData);
    EXPECT_EQ(overflows, 2);
}

// Both losses are posted from another thread, but the screens hear of them only when Pump runs
// here. The module receives both, the top screen just the first.
TEST(LobbyEventQueue, TheFirstLossAfterAQueueIsMadeAlsoReachesTheTopScreenOnTheGameThread) {
    RecordingTarget top;
    TopScreen screen(&top);
    RecordingModule module;
    module.Start();
    std::thread pump([&] {
        SmartPtr<AsyncOp> closed(new TestOp);
        FinishBy(closed, 100003);
        PostConnectionClosed(closed, *module.Queue());
        PostConnectionClosed(closed, *module.Queue());
    });
    // Joining first means the recorded lists are read with no other thread running.
    pump.join();
    EXPECT_TRUE(top.events.empty());
    module.Pump();
    ASSERT_EQ(module.events.size(), 2u);
    EXPECT_EQ(module.events[0].type, kLobbyConnectionClosed);
    // The status 100003 is not carried in the payload.
    EXPECT_EQ(module.events[0].payload, Bytes{});
    EXPECT_EQ(module.events[1].type, kLobbyConnectionClosed);
    ASSERT_EQ(top.events.size(), 1u);
    EXPECT_EQ(top.events[0].type, kLobbyConnectionClosed);
    EXPECT_EQ(top.threads[0], std::this_thread::get_id());

    // A new queue makes the next loss a first one again.
    RecordingModule other;
    other.Start();
    SmartPtr<AsyncOp> closed(new TestOp);
    // A killed operation still reports a closed connection, unlike the directory read above, which
    // posts nothing when killed.
    FinishBy(closed, QenAPI::WS_Killed);
    PostConnectionClosed(closed, *other.Queue());
    other.Pump();
    EXPECT_EQ(other.events.size(), 1u);
    EXPECT_EQ(top.events.size(), 2u);
}

TEST(LobbyEventQueue, StatusAndProgressPayloads) {
    RecordingModule module;
    module.Start();
    SmartPtr<AsyncOp> status(new TestOp);
    FinishBy(status, -2514);
    PostFirewallTested(status, *module.Queue());
    PostConnected(status, *module.Queue());
    PostRoomInfoPublished(status, *module.Queue());
    PostGameInfoPublished(status, *module.Queue());

    // A progress payload is two U32 values, here 0 and then the size the receive was made with. A
    // size of 0 is passed on as 0.
    SmartPtr<QenAPI::RecvBytesOp> receive(new QenAPI::RecvBytesOp(25000, nullptr));
    SmartPtr<AsyncOp> chunk(new QenAPI::RecvChunkOp(receive));
    FinishBy(chunk, 0);
    PostPatchProgress(chunk, *module.Queue());
    SmartPtr<QenAPI::RecvBytesOp> open(new QenAPI::RecvBytesOp(0, nullptr));
    SmartPtr<AsyncOp> openChunk(new QenAPI::RecvChunkOp(open));
    FinishBy(openChunk, 0);
    PostPatchProgress(openChunk, *module.Queue());

    // 0x7F000001 is 127.0.0.1. A ping that timed out is still reported, with its status, a zero
    // and the address as text.
    SmartPtr<AsyncOp> ping(new QenAPI::PingOp(QenAPI::IPAddr(0x7F000001, 15107), 2, true));
    FinishBy(ping, QenAPI::WS_TimedOut);
    PostServerPinged(ping, *module.Queue());
    module.Pump();

    ASSERT_EQ(module.events.size(), 7u);
    // Must list the types in the order of the four posts above, since events are matched by index.
    const int32_t statusTypes[] = {kLobbyFirewallTested, kLobbyConnected, kLobbyRoomInfoPublished,
                                   kLobbyGameInfoPublished};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(module.events[i].type, statusTypes[i]);
        EXPECT_EQ(module.events[i].payload, I32Bytes(-2514));
    }
    EXPECT_EQ(module.events[4].type, kLobbyPatchProgress);
    EXPECT_EQ(module.events[4].payload, Cat(U32Bytes(0), U32Bytes(25000)));
    EXPECT_EQ(module.events[5].payload, Cat(U32Bytes(0), U32Bytes(0)));
    EXPECT_EQ(module.events[6].type, kLobbyServerPinged);
    EXPECT_EQ(module.events[6].payload,
              Cat(Cat(I32Bytes(QenAPI::WS_TimedOut), U32Bytes(0)), TextBytes("127.0.0.1:15107")));
}

// Pumping the room hands its event to the client first, which records it and passes it to its own
// listener; the room's listener comes after that.
TEST(LobbyForwarding, ARoomsEventReachesItsOwnersListenerThenItsOwn) {
    RecordingTarget clientScreen, roomScreen;
    RecordingModule client;
    client.Start();
    client.next = &clientScreen;
    OwnedRoom room(client);
    room.Start();
    room.next = &roomScreen;
    std::vector<const char*> order;
    clientScreen.onEvent = [&order] { order.push_back("client's listener"); };
    roomScreen.onEvent = [&order] { order.push_back("room's listener"); };

    LobbyPayload().U16(9).Post(*room.Queue(), kLobbyClientLeft);
    client.Pump(); // the client's own queue holds nothing of the room's
    EXPECT_TRUE(order.empty());
    room.Pump();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_STREQ(order[0], "client's listener");
    EXPECT_STREQ(order[1], "room's listener");
    // The client handled it as one of its own, with every word unchanged.
    ASSERT_EQ(client.events.size(), 1u);
    EXPECT_EQ(client.events[0].payload, (Bytes{9, 0}));
    EXPECT_EQ(roomScreen.events[0].sequence, clientScreen.events[0].sequence);

    // Without a listener the module only handles it.
    room.next = nullptr;
    LobbyPayload().Post(*room.Queue(), kLobbyChat);
    room.Pump();
    EXPECT_EQ(roomScreen.events.size(), 1u);
    EXPECT_EQ(clientScreen.events.size(), 2u);
}

TEST(LobbyModule, TheLastReleaseDeletesIt) {
    bool deleted = false;
    // A new module starts with one reference; AddRef makes it two, so the first Release only
    // brings it back to one. The flag lives in the test because the module cannot be asked once it
    // is deleted.
    auto* module = new RecordingModule;
    module->deleted = &deleted;
    module->AddRef();
    module->Release();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(module->RefCount(), 1);
    module->Release();
    EXPECT_TRUE(deleted);
}

} // namespace
