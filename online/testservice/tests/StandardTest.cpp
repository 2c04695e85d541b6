// The program's layout in-process: the checked-in data gives every instance,
// and the directory hands out the running instances' addresses.
#include "online/testservice/Standard.h"
#include "online/testservice/tests/ServiceFixture.h"

namespace testservice::test {
namespace {

// FindInstance gives a usable index of 0 or more, or -1 for an unknown name. Indexes that are
// passed on to Port are therefore asserted first where a miss is possible.
TEST(Standard, CheckedInDataGivesEveryInstanceAndItsAddresses) {
    TestService service;
    StandardOptions options;
    options.dataDir = VESK_TESTSERVICE_DATA;
    std::string error;
    ASSERT_TRUE(SetUpStandard(service, options, error)) << error;
    for (const char* name : {"dir", "auth", "profile", "chat", "game", "game2"})
        EXPECT_GE(service.FindInstance(name), 0) << name;
    for (const char* name : {"chat", "game", "game2"}) {
        // Each of these instances has a companion under its own name plus "-ping", and the pair
        // must share one port number.
        const int udp = service.FindInstance(name + std::string("-ping"));
        ASSERT_GE(udp, 0) << name;
        EXPECT_EQ(service.Port(udp), service.Port(service.FindInstance(name)));
    }
    EXPECT_EQ(service.FindInstance("web"), -1); // no folder given
    EXPECT_NE(service.State().users.Find("tester"), nullptr);
    ASSERT_TRUE(service.Start());

    const int game = service.FindInstance("game");
    Client client(service.Port(service.FindInstance("dir")));
    // The last two bytes of the fixed part are the path's length in characters, low byte first:
    // "/Vesk3/Game" has 11. The characters follow as 16-bit units, hence the zero pushed after
    // each one.
    Bytes q = B({0x05, 0x02, 0x00, 0x67, 0x00, 0x02, 0x00, 0x00, 0x04, 0x00, 0x00, 11, 0});
    for (char c : std::string("/Vesk3/Game"))
        q.push_back(static_cast<uint8_t>(c)), q.push_back(0);
    q.push_back(0), q.push_back(0);
    client.Send(Frame(q));
    // The reply carries each port high byte first, so 0x1F90 would appear as 0x1F, 0x90, followed
    // by the address 127.0.0.1.
    const uint16_t port = service.Port(game);
    const uint16_t second = service.Port(service.FindInstance("game2"));
    // Both game servers, in the directory's order.
    EXPECT_EQ(client.ReceiveFrame(),
              Frame(B({0x05, 0x02, 0x00,        0x03,          0x00, 0x00,      0x00,        0x80, 0x02, 0x00,
                       0x00, 0x04, 0x02,        0x00,          0x06, port >> 8, port & 0xFF, 0x7F, 0x00, 0x00,
                       0x01, 0x06, second >> 8, second & 0xFF, 0x7F, 0x00,      0x00,        0x01})));
    service.Stop();
}

// The error text must contain the folder that was asked for, not just report failure.
TEST(Standard, MissingDataIsNamed) {
    TestService service;
    StandardOptions options;
    options.dataDir = "/nonexistent-qenservice-data";
    std::string error;
    EXPECT_FALSE(SetUpStandard(service, options, error));
    EXPECT_NE(error.find("/nonexistent-qenservice-data"), std::string::npos);
}

} // namespace
} // namespace testservice::test
