/*
 * Tests the text side of the sockets: naming an address, wording an error code, reporting an error
 * as fatal and looking up host names. The look-ups return 1 for success and 0 for failure. Text
 * goes through buffers of the caller, who passes the size along.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "game/entity/NetSocketErrors.h"

namespace {

TEST(FormatAddressNameTest, PortZeroGivesTheBareAddress) {
    char name[32];
    FormatAddressName(name, sizeof name, LoopbackAddress(), 0);
    EXPECT_STREQ(name, "127.0.0.1");
}

TEST(FormatAddressNameTest, OtherPortsFollowAColon) {
    char name[32];
    FormatAddressName(name, sizeof name, LoopbackAddress(), 16639);
    EXPECT_STREQ(name, "127.0.0.1:16639");
    // Address 0 is written out like any other; only a port of 0 shortens the name.
    FormatAddressName(name, sizeof name, 0, 16638);
    EXPECT_STREQ(name, "0.0.0.0:16638");
}

struct ErrorCase {
    int code;
    const char* text;
};

class SocketErrorTextTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SocketErrorTextTest, GivesTheTextOfTheCode) {
    // Many of the expected texts are longer than 32 bytes and must still come back whole, so the
    // result cannot always be a copy in this buffer. The text for an unknown code does fit.
    char buffer[32];
    EXPECT_STREQ(SocketErrorText(GetParam().code, buffer, sizeof buffer), GetParam().text);
}

// The last two codes have no text of their own and fall to the general form, with the code in
// lower-case hex: 10061 is 0x274d.
INSTANTIATE_TEST_SUITE_P(
    Codes, SocketErrorTextTest,
    ::testing::Values(
        ErrorCase{10004, "The (blocking) call was canceled using WSACancelBlockingCall."},
        ErrorCase{10014,
                  "The fromlen argument was invalid: the from buffer was too small to accommodate the peer address."},
        ErrorCase{10022, "The socket has not been bound with bind."},
        ErrorCase{10035, "The socket is marked as nonblocking and the recvfrom operation would block."},
        ErrorCase{10036, "A blocking Windows Sockets operation is in progress."},
        ErrorCase{10038, "The descriptor is not a socket."},
        ErrorCase{10040, "The datagram was too large to fit into the specified buffer and was truncated."},
        ErrorCase{10045, "MSG_OOB was specified, but the socket is not of type SOCK_STREAM."},
        ErrorCase{10048, "Attempt to bind to an IP address that is already in use."},
        ErrorCase{10050, "The Windows Sockets implementation has detected that the network subsystem has failed."},
        ErrorCase{10053, "The virtual circuit was aborted due to timeout or other failure."},
        ErrorCase{10054, "The virtual circuit was reset by the remote side."},
        ErrorCase{10057, "The socket is not connected (SOCK_STREAM only)."},
        ErrorCase{10058, "The socket has been shut down; it is not possible to recvfrom on a socket after shutdown "
                         "has been invoked with how set to 0 or 2."},
        ErrorCase{10093, "A successful WSAStartup must occur before using this function."},
        ErrorCase{10061, "Unknown WSA error 274dH"}, ErrorCase{0, "Unknown WSA error 0H"}));

using SocketErrorReportTest = NetTest;

TEST_F(SocketErrorReportTest, ReportingIsTheFatalErrorNamingCallSocketAndText) {
    const std::string text = FatalTextOf([] {
        // ReportSocketError is given only the call and the socket name. It takes the code from the
        // last socket error, which therefore has to be set first.
        plat::WSASetLastError(10048);
        ReportSocketError("bind", "0.0.0.0:16638");
    });
    EXPECT_EQ(text, "Error bind on socket 0.0.0.0:16638: 'Attempt to bind to an IP address that is already in use.'");
}

TEST(ResolveHostNameTest, ADottedNameGivesItsAddressAndAllOnesForNoSecond) {
    // Both start at 1, so the checks show that both are written even when there is no second
    // address.
    uint32_t first = 1, second = 1;
    EXPECT_EQ(ResolveHostName("127.0.0.1", &first, &second), 1);
    EXPECT_EQ(first, LoopbackAddress());
    EXPECT_EQ(second, 0xFFFFFFFFu);
}

TEST(ResolveHostNameTest, AFailureGivesZero) {
    uint32_t first = 1;
    // The .invalid domain is reserved and does not resolve. The second output may be null, and the
    // first is set to 0 on failure instead of keeping its 1.
    EXPECT_EQ(ResolveHostName("no such host.invalid", &first, nullptr), 0);
    EXPECT_EQ(first, 0u);
}

TEST(LocalHostNameTest, IsInLowerCase) {
    char name[256];
    // The loop below needs a filled, terminated name, so a failure must end the test here.
    ASSERT_EQ(GetLocalHostName(name, sizeof name), 1);
    // Only A to Z are refused; digits, dots and hyphens may appear.
    for (const char* p = name; *p; ++p)
        EXPECT_FALSE(*p >= 'A' && *p <= 'Z') << name;
}

} // namespace
