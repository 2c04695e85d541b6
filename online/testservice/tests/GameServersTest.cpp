// The standard layout's two game servers, each answering pings after its own
// delay while the service goes on serving the other.
#include <chrono>

#include "online/testservice/Standard.h"
#include "online/testservice/tests/ServiceFixture.h"

namespace testservice::test {
namespace {

class GameServers : public ::testing::Test {
protected:
    void SetUp() override {
        StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        ASSERT_TRUE(SetUpStandard(service, options, error)) << error;
        ASSERT_TRUE(service.Start());
    }
    void TearDown() override { service.Stop(); }
    uint16_t Port(const char* name) { return service.Port(service.FindInstance(name)); }
    static Bytes Ping(uint8_t id) { return B({0x03, 0x01, 0x05, id, 0x00, 0x00, 0x00, 0x00}); }
    static Bytes Answer(uint8_t id) { return B({0x03, 0x01, 0x06, id, 0x00, 0x00, 0x00}); }

    TestService service;
};

TEST_F(GameServers, EachAnswersPingsAfterItsOwnDelay) {
    EXPECT_FALSE(SetPingDelay(service, "nowhere", 10));
    ASSERT_TRUE(SetPingDelay(service, "game", 1000));
    ASSERT_TRUE(SetPingDelay(service, "game2", 0));
    EXPECT_EQ(service.PingDelay(service.FindInstance("game-ping")), 1000u);
    Client slow(Port("game-ping"), plat::SOCK_DGRAM), quick(Port("game2-ping"), plat::SOCK_DGRAM);
    const auto sent = std::chrono::steady_clock::now();
    slow.SendDatagram(Ping(1));
    quick.SendDatagram(Ping(2));
    // The held answer does not hold up the other server.
    EXPECT_EQ(quick.ReceiveDatagram(900), Answer(2));
    EXPECT_TRUE(slow.ReceiveDatagram(10).empty()) << "not yet";
    EXPECT_EQ(slow.ReceiveDatagram(3000), Answer(1));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1000));
    // Cleared, the answers come at once again; a bad ping is still ignored.
    SetPingDelay(service, "game", 0);
    slow.SendDatagram(B({0x03, 0x01, 0x05, 3}));
    slow.SendDatagram(Ping(4));
    EXPECT_EQ(slow.ReceiveDatagram(900), Answer(4));
}

} // namespace
} // namespace testservice::test
