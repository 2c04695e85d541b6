// Headless instances on one machine: each binds, connects and sends from its
// own 127.0.0.N, its name resolves there, and a broadcast reaches the listed instances.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/sockets.h"

namespace plat {
namespace {

uint32_t Loopback(uint32_t n) {
    return htonl(0x7F000000u | n);
}

// The address must already be in network order, but the port is taken in host order and swapped
// here. Port 0 lets the system pick a free one.
sockaddr_in At(uint32_t networkOrder, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = networkOrder;
    return a;
}

const sockaddr* As(const sockaddr_in& a) {
    return reinterpret_cast<const sockaddr*>(&a);
}

// The way to learn which port a bind to port 0 was given. On failure the test is marked failed and
// the address returned is not meaningful.
sockaddr_in LocalOf(SOCKET s) {
    sockaddr_in a{};
    int size = sizeof a;
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &size), 0);
    return a;
}

// The instance address and the broadcast list outlast a single test, so TearDown clears both;
// otherwise later tests in the same process would inherit them.
class InstanceAddressTest : public ::testing::Test {
protected:
    void SetUp() override { headless::SetInstanceAddress(Loopback(4)); }
    void TearDown() override {
        headless::SetInstanceAddress(0);
        headless::SetBroadcastList({});
    }
};

TEST_F(InstanceAddressTest, AnyAddressBindsTakeTheInstanceAddress) {
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in any = At(htonl(INADDR_ANY), 0);
    ASSERT_EQ(bind(s, As(any), sizeof any), 0);
    EXPECT_EQ(LocalOf(s).sin_addr.s_addr, Loopback(4));
    closesocket(s);
}

TEST_F(InstanceAddressTest, UnboundSocketsSpeakFromTheInstanceAddress) {
    headless::SetInstanceAddress(Loopback(2));
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in any = At(htonl(INADDR_ANY), 0);
    ASSERT_EQ(bind(listener, As(any), sizeof any), 0);
    ASSERT_EQ(listen(listener, 2), 0);
    const sockaddr_in to = LocalOf(listener);
    const SOCKET receiver = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(bind(receiver, As(any), sizeof any), 0);
    const sockaddr_in datagramsTo = LocalOf(receiver);

    // From here on new sockets belong to 127.0.0.3. The client and sender are never bound by the
    // test, so the source address their peers see must come from this setting.
    headless::SetInstanceAddress(Loopback(3));
    const SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(client, As(to), sizeof to), 0);
    sockaddr_in peer{};
    int size = sizeof peer;
    const SOCKET accepted = accept(listener, reinterpret_cast<sockaddr*>(&peer), &size);
    ASSERT_NE(accepted, INVALID_SOCKET);
    EXPECT_EQ(peer.sin_addr.s_addr, Loopback(3));

    const SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(sendto(sender, "x", 1, 0, As(datagramsTo), sizeof datagramsTo), 1);
    char byte = 0;
    sockaddr_in from{};
    int fromSize = sizeof from;
    ASSERT_EQ(recvfrom(receiver, &byte, 1, 0, reinterpret_cast<sockaddr*>(&from), &fromSize), 1);
    EXPECT_EQ(from.sin_addr.s_addr, Loopback(3));
    for (SOCKET s : {listener, receiver, client, accepted, sender})
        closesocket(s);
}

TEST_F(InstanceAddressTest, TheMachinesNameResolvesToTheInstance) {
    const std::string name = ComputerName();
    ASSERT_FALSE(name.empty());
    const hostent* host = gethostbyname(name.c_str());
    ASSERT_NE(host, nullptr);
    uint32_t first = 0;
    // Entries of h_addr_list are raw bytes in network order; copying them avoids reading through a
    // pointer of the wrong type.
    std::memcpy(&first, host->h_addr_list[0], 4);
    EXPECT_EQ(first, Loopback(4));
    EXPECT_EQ(gethostbyname("another-machine"), nullptr);
}

TEST_F(InstanceAddressTest, ABroadcastReachesEachListedInstanceOnItsPort) {
    const SOCKET a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in atA = At(Loopback(5), 0);
    ASSERT_EQ(bind(a, As(atA), sizeof atA), 0);
    const uint16_t port = ntohs(LocalOf(a).sin_port);
    // Reuses the port the system chose for the first socket. Both can hold it because their
    // addresses differ, and a broadcast names just one port.
    const sockaddr_in atB = At(Loopback(6), port);
    ASSERT_EQ(bind(b, As(atB), sizeof atB), 0);
    headless::SetBroadcastList({Loopback(5), Loopback(6)});
    const SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    // Sockets refuse to send to a broadcast address unless this option is set.
    setsockopt(sender, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    const sockaddr_in all = At(htonl(0xFFFFFFFFu), port);
    // The result is the length of the datagram, 3, however many instances receive it.
    EXPECT_EQ(sendto(sender, "adv", 3, 0, As(all), sizeof all), 3);
    for (SOCKET s : {a, b}) {
        // One byte more than is received, so the zeroed last byte ends the string.
        char text[4] = {};
        sockaddr_in from{};
        int size = sizeof from;
        ASSERT_EQ(recvfrom(s, text, 3, 0, reinterpret_cast<sockaddr*>(&from), &size), 3);
        EXPECT_STREQ(text, "adv");
        // The sender was never bound, so both copies carry the instance address from SetUp.
        EXPECT_EQ(from.sin_addr.s_addr, Loopback(4));
    }
    for (SOCKET s : {a, b, sender})
        closesocket(s);
}

} // namespace
} // namespace plat
