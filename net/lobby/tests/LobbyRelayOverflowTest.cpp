// Relayed data that piles up while the game thread does not drain: beyond
// the queue's cap the room's connection closes and its loss is the last
// event, against the routing server in this process.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "net/lobby/tests/LobbyPeer.h"
#include "online/core/QenAPICore.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/testservice/Routing.h"
#include "online/testservice/Service.h"

namespace {

using namespace lobby_test;

class RelayOverflow : public ::testing::Test {
protected:
    void SetUp() override {
        testservice::InstanceConfig config;
        config.name = "chat";
        config.role = testservice::Role::Routing;
        chat_ = service_.AddInstance(config);
        ASSERT_GE(chat_, 0);
        testservice::RegisterRouting(service_, chat_);
        ASSERT_TRUE(service_.Start());
    }
    void TearDown() override {
        core_.Stop();
        service_.Stop();
    }
    QenAPI::IPAddr Chat() { return QenAPI::test::Loopback(service_.Port(chat_)); }

private:
    QenAPI::test::RealTimeClock clock_;
    testservice::TestService service_;
    int chat_ = -1;
    QenAPI::QenAPICore core_{true, true, true};
};

TEST_F(RelayOverflow, DataBeyondTheCapClosesTheRoomAndTheLossComesLast) {
    LobbyPeer a, b;
    a.connection->Connect(Chat(), 30000);
    b.connection->Connect(Chat(), 30000);
    ASSERT_EQ(a.StatusOf(kLobbyConnected), 0);
    ASSERT_EQ(b.StatusOf(kLobbyConnected), 0);
    ASSERT_NE(a.Register(u"a"), 0);
    const uint16_t idb = b.Register(u"b");
    ASSERT_NE(idb, 0);
    CloseOnRelayOverflow(b.module.Queue(), b.connection);

    // Frames stay below 32 KiB: a 2-byte length field is read as signed.
    const std::vector<uint8_t> block(30000, 1);
    constexpr int kFrames = 50;
    for (int i = 0; i < kFrames; ++i)
        a.connection->SendDataTo(new QenAPI::ByteBuffer(block.data(), static_cast<uint32_t>(block.size()), false), 0,
                                 idb, nullptr);
    // B's game thread is away until the queue holds what fits and then some.
    const uint32_t full = LobbyEventQueue::kMaxRelayedBytes - static_cast<uint32_t>(block.size() + 2);
    for (int i = 0; i < 5000 && b.module.Queue()->RelayedBytes() <= full; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_NE(b.Await(kLobbyConnectionClosed), nullptr);
    size_t relayed = 0;
    for (const Seen& e : b.module.events)
        relayed += e.type == kLobbyPeerData;
    EXPECT_GT(relayed, 0u);
    EXPECT_LT(relayed, static_cast<size_t>(kFrames));
    EXPECT_LE(relayed * (block.size() + 2), LobbyEventQueue::kMaxRelayedBytes);
    EXPECT_EQ(b.module.events.back().type, kLobbyConnectionClosed);
}

} // namespace
