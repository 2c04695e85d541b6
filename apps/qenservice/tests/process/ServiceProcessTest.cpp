// The qenservice program as a second process: it is started with -port 0,
// its ports are read from its first line, a directory query goes over a real
// loopback socket, and SIGTERM ends it with exit code 0. Like the program's
// other end-to-end tests this one stands outside the layers and uses the
// system's own calls.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace qenservice_test;

// Returns what arrived, which is empty or short after a failed connect, a timeout or a closed
// connection; the caller's comparison with the full reply then fails.
Bytes Query(uint16_t port, const Bytes& request, size_t expected) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Bytes out;
    // With MSG_NOSIGNAL a connection closed by the service makes send fail instead of ending the
    // test process with SIGPIPE.
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        // TCP may deliver the reply in pieces, so reading goes on until enough bytes are there,
        // waiting up to 3 s for each piece.
        while (out.size() < expected) {
            pollfd p{s, POLLIN, 0};
            if (poll(&p, 1, 3000) <= 0) break;
            uint8_t buffer[4096];
            const ssize_t n = recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            out.insert(out.end(), buffer, buffer + n);
        }
    }
    close(s);
    return out;
}

TEST(ServiceProcess, AnswersADirectoryQueryAndEndsCleanlyOnSigterm) {
    Child child;
    ASSERT_TRUE(Start(child, {QENSERVICE_BINARY, "-port", "0", "-data", VESK_TESTSERVICE_DATA}));
    const std::string line = FirstLine(child.out, 20000);
    const int dir = PortOf(line, "dir"), auth = PortOf(line, "auth");
    ASSERT_GT(dir, 0) << line;
    ASSERT_GT(auth, 0) << line;

    // 103 for "/MorixServers/Auth", services with their net address only.
    Bytes request = {0x00, 0x00, 0x00, 0x00, 0x05, 0x02, 0x00, 0x67, 0x00,
                     0x02, 0x00, 0x00, 0x04, 0x00, 0x00, 18,   0x00};
    // The path goes out as 16-bit little-endian characters with a 16-bit zero after them. The 18
    // in the header is its length in characters, without that zero.
    for (char c : std::string("/MorixServers/Auth"))
        request.push_back(static_cast<uint8_t>(c)), request.push_back(0);
    request.push_back(0), request.push_back(0);
    // The first byte is the size of the whole message, itself included: 17 header bytes, 36 for
    // the path and 2 for the terminator make 55. One byte is enough only up to 255.
    request[0] = static_cast<uint8_t>(request.size());
    const Bytes expected = {0x19,
                            0x00,
                            0x00,
                            0x00,
                            0x05,
                            0x02,
                            0x00,
                            0x03,
                            0x00,
                            0x00,
                            0x00,
                            0x80,
                            0x02,
                            0x00,
                            0x00,
                            0x04,
                            0x01,
                            0x00,
                            0x06,
                            static_cast<uint8_t>(auth >> 8),
                            static_cast<uint8_t>(auth),
                            0x7F,
                            0x00,
                            0x00,
                            0x01};
    EXPECT_EQ(Query(static_cast<uint16_t>(dir), request, expected.size()), expected);

    EXPECT_EQ(StopWithSigterm(child), 0);
}

} // namespace

// The game servers' ping delays from the command line.
namespace {

// Sends one UDP ping and returns the answer, or nothing when none came within waitMs. A single
// recv is enough because a datagram arrives whole.
Bytes PingAnswer(uint16_t port, uint8_t id, int waitMs) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const uint8_t ping[8] = {0x03, 0x01, 0x05, id, 0, 0, 0, 0};
    Bytes out;
    if (sendto(s, ping, sizeof ping, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == sizeof ping) {
        pollfd p{s, POLLIN, 0};
        uint8_t buffer[64];
        if (poll(&p, 1, waitMs) > 0) {
            const ssize_t n = recv(s, buffer, sizeof buffer, 0);
            if (n > 0) out.assign(buffer, buffer + n);
        }
    }
    close(s);
    return out;
}

TEST(ServiceProcess, PingDelaysAreSetPerGameServerAndBadOnesRefused) {
    // The first four fail in the option parser: no '=', no digits, a negative number, trailing
    // text. "nowhere=10" parses and is refused later, when no routing instance has that name.
    for (const char* bad : {"game", "game=", "game=-1", "game=5x", "nowhere=10"}) {
        Child child;
        ASSERT_TRUE(Start(child, {QENSERVICE_BINARY, "-port", "0", "-pingdelay", bad}, "/dev/null"));
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid) << bad;
        // The child is already reaped, so its pid must be forgotten; otherwise Child's destructor
        // would send SIGKILL to a number the system may have reused.
        child.pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << bad;
    }
    Child child;
    std::vector<std::string> args = {QENSERVICE_BINARY, "-port", "0", "-data", VESK_TESTSERVICE_DATA};
    args.insert(args.end(), {"-pingdelay", "game=1500"});
    ASSERT_TRUE(Start(child, args));
    const std::string line = FirstLine(child.out, 20000);
    const int game = PortOf(line, "game"), second = PortOf(line, "game2");
    ASSERT_GT(game, 0) << line;
    ASSERT_GT(second, 0) << line;
    // The answer carries the ping's id, here 7, in its fourth byte.
    const Bytes answer = {0x03, 0x01, 0x06, 7, 0, 0, 0};
    EXPECT_EQ(PingAnswer(static_cast<uint16_t>(second), 7, 3000), answer) << "game2 has no delay";
    // 300 ms is well short of the 1500 ms delay, so an empty result shows the answer being held
    // back. Waiting longer than the delay would receive it.
    EXPECT_TRUE(PingAnswer(static_cast<uint16_t>(game), 7, 300).empty()) << "held back";
    // SIGTERM arrives while the delayed answer is still due, and the exit code must be 0 all the
    // same.
    EXPECT_EQ(StopWithSigterm(child), 0);
}

} // namespace
