/*
 * Pins down a socket layer with Winsock's calls, handles and error numbers, reading
 * WSAGetLastError() right after a call that should fail. Traffic stays on loopback, on ports the
 * system picks: Bound() makes a socket, LocalAddress() finds its port, and the other side connects
 * or sends there. WaitReadable() goes between sending and reading, so that results do not hang on
 * timing. StreamPair closes its own handles, while sockets made directly are closed by the test.
 * The last tests cover what the headless mode adds: loopback only, name lookup without a server,
 * and caps on the size of a transfer.
 */
#include "platform/sockets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace plat {
namespace {

// An upper bound for waits that normally end at once. It is generous so that a busy machine does
// not fail a test, and it is used up only when the awaited event does not come.
constexpr int32_t kLongWaitSeconds = 20;

sockaddr_in Address(uint32_t hostOrder, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(hostOrder);
    return a;
}

const sockaddr* As(const sockaddr_in& a) {
    return reinterpret_cast<const sockaddr*>(&a);
}

// The result stays in network order: it can go straight to connect() or sendto(), and its port
// compares with another sin_port without a swap.
sockaddr_in LocalAddress(SOCKET s) {
    sockaddr_in a{};
    int size = sizeof a;
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &size), 0);
    return a;
}

// Binding to port 0 avoids clashes with other programs and parallel test runs; the caller learns
// the port from LocalAddress(). A failure is reported, but the handle is returned all the same.
SOCKET Bound(int type, uint32_t hostOrder = INADDR_LOOPBACK) {
    const SOCKET s = socket(AF_INET, type, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    const sockaddr_in local = Address(hostOrder, 0);
    EXPECT_EQ(bind(s, As(local), sizeof local), 0);
    return s;
}

// True when data, a waiting connection, the end of the stream or an error can be picked up without
// blocking. A timeout gives 0 and a failure SOCKET_ERROR, so both come out as false. Winsock
// ignores select()'s first argument, hence the 0.
bool WaitReadable(SOCKET s) {
    fd_set readable;
    readable.Add(s);
    const timeval tv{kLongWaitSeconds, 0};
    return select(0, &readable, nullptr, nullptr, &tv) == 1;
}

void SetNonBlocking(SOCKET s, bool on) {
    uint32_t value = on ? 1 : 0;
    // A fatal failure here leaves just this helper; the calling test carries on.
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &value), 0);
}

// A connected stream pair on loopback, both ends blocking.
struct StreamPair {
    // One thread can play both ends because the system completes a connection to a listening
    // socket by itself: connect() returns before accept() is called, and accept() then picks up
    // the waiting connection.
    StreamPair() {
        listener = Bound(SOCK_STREAM);
        EXPECT_EQ(listen(listener, 4), 0);
        client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        const sockaddr_in to = LocalAddress(listener);
        EXPECT_EQ(connect(client, As(to), sizeof to), 0);
        server = accept(listener, nullptr, nullptr);
        EXPECT_NE(server, INVALID_SOCKET);
    }
    ~StreamPair() {
        // A test that closes an end itself must set that member to INVALID_SOCKET, or the handle
        // would be closed a second time here.
        for (SOCKET s : {client, server, listener})
            if (s != INVALID_SOCKET) closesocket(s);
    }
    // Kept open as long as the pair, so that a test can make further connections to its address.
    SOCKET listener = INVALID_SOCKET;
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
};

TEST(SocketsTest, ByteOrderHelpersSwapToNetworkOrder) {
    // The expected numbers hold on a little-endian machine: the bytes 12 34 in network order read
    // back there as 0x3412.
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(htonl(0x0A000005u), 0x0500000Au);
    EXPECT_EQ(ntohl(htonl(0xDEADBEEFu)), 0xDEADBEEFu);
}

TEST(SocketsTest, InetAddrReadsDottedTextAndRefusesTheRest) {
    struct Case {
        const char* text;
        uint32_t hostOrder;
    };
    const Case cases[] = {
        {"10.0.0.5", 0x0A000005u},  {"127.0.0.1", 0x7F000001u}, {"0.0.0.0", 0u},
        {"1.2.3.256", INADDR_NONE}, {"", INADDR_NONE},          {"host", INADDR_NONE},
    };
    // INADDR_NONE has all its bits set and is the same after a swap, so refused text can go
    // through the same comparison as the addresses.
    for (const Case& c : cases)
        EXPECT_EQ(ntohl(inet_addr(c.text)), c.hostOrder) << c.text;
    EXPECT_EQ(inet_addr(nullptr), htonl(INADDR_NONE));
}

TEST(SocketsTest, InetNtoaGivesDottedText) {
    // Each result is compared before the next call, since inet_ntoa() may hand out the same buffer
    // again.
    EXPECT_STREQ(inet_ntoa(in_addr{htonl(0x0A000005u)}), "10.0.0.5");
    EXPECT_STREQ(inet_ntoa(in_addr{htonl(0xFFFFFFFFu)}), "255.255.255.255");
}

TEST(SocketsTest, StartupAndCleanupAreCounted) {
    WSAData data{};
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    ASSERT_EQ(WSAStartup(0x0202, &data), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    // Two startups are matched by two cleanups, so the third finds nothing left to undo. This
    // holds only while nothing else in the process has a startup open.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(SocketsTest, UnknownHandlesFailWithNotASocket) {
    const SOCKET stale = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(closesocket(stale), 0);
    // A new socket never takes the old handle's place.
    const SOCKET fresh = socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_NE(fresh, stale);
    char byte = 0;
    uint32_t on = 1;
    // A handle already closed, the invalid value and a made-up number must all be refused in the
    // same way.
    for (SOCKET s : {stale, INVALID_SOCKET, SOCKET(12345)}) {
        // Clearing the error before each call keeps a WSAENOTSOCK left by the previous one from
        // passing for a new one.
        WSASetLastError(0);
        EXPECT_EQ(closesocket(s), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
        WSASetLastError(0);
        EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
        WSASetLastError(0);
        EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    }
    closesocket(fresh);
}

TEST(SocketsTest, CreationRefusesWhatIsNotIpv4TcpOrUdp) {
    struct Case {
        int af, type, protocol, error;
    };
    // The arguments ahead of the refused one are valid in each row, so the error tells which was
    // turned down. In the last row stream and UDP are fine by themselves, but do not go together.
    const Case cases[] = {
        {23, SOCK_STREAM, 0, WSAEAFNOSUPPORT},
        {AF_INET, 3, 0, WSAESOCKTNOSUPPORT},
        {AF_INET, SOCK_STREAM, IPPROTO_UDP, WSAEPROTONOSUPPORT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(socket(c.af, c.type, c.protocol), INVALID_SOCKET);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
}

TEST(SocketsTest, StreamCarriesBytesBothWays) {
    StreamPair pair;
    ASSERT_EQ(send(pair.client, "ping", 4, 0), 4);
    char buffer[8] = {};
    ASSERT_TRUE(WaitReadable(pair.server));
    ASSERT_EQ(recv(pair.server, buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");

    sockaddr_in peer{};
    int size = sizeof peer;
    ASSERT_EQ(getpeername(pair.server, reinterpret_cast<sockaddr*>(&peer), &size), 0);
    EXPECT_EQ(peer.sin_family, AF_INET);
    // Seen from the server end, the peer is the client's own local address, so the two ports must
    // agree.
    EXPECT_EQ(peer.sin_port, LocalAddress(pair.client).sin_port);
}

TEST(SocketsTest, NonBlockingCallsReportWouldBlockAndInProgress) {
    StreamPair pair;
    SetNonBlocking(pair.server, true);
    char byte = 0;
    // Nothing has been sent, so a blocking recv() would wait here without end.
    EXPECT_EQ(recv(pair.server, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    const SOCKET connecting = socket(AF_INET, SOCK_STREAM, 0);
    SetNonBlocking(connecting, true);
    const sockaddr_in to = LocalAddress(pair.listener);
    const int result = connect(connecting, As(to), sizeof to);
    // A connect on loopback may be complete at once or still under way. Both are right, and only
    // the second leaves an error to check.
    if (result != 0) {
        EXPECT_EQ(WSAGetLastError(), WSAEINPROGRESS);
    }
    closesocket(connecting);
}

TEST(SocketsTest, AcceptedSocketTakesTheListenersBlockingMode) {
    const SOCKET listener = Bound(SOCK_STREAM);
    ASSERT_EQ(listen(listener, SOMAXCONN), 0);
    SetNonBlocking(listener, true);
    SOCKET accepted = accept(listener, nullptr, nullptr);
    // No client has connected yet, so a non-blocking accept() has nothing to hand out.
    EXPECT_EQ(accepted, INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    const SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = LocalAddress(listener);
    ASSERT_EQ(connect(client, As(to), sizeof to), 0);
    ASSERT_TRUE(WaitReadable(listener));
    sockaddr_in from{};
    int size = sizeof from;
    accepted = accept(listener, reinterpret_cast<sockaddr*>(&from), &size);
    ASSERT_NE(accepted, INVALID_SOCKET);
    EXPECT_EQ(from.sin_port, LocalAddress(client).sin_port);
    char byte = 0;
    // Winsock passes the listener's mode on to the accepted socket, while Linux starts it off
    // blocking. Without the layer carrying the mode over, this recv() would hang, as the client
    // sends nothing.
    EXPECT_EQ(recv(accepted, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    for (SOCKET s : {accepted, client, listener})
        closesocket(s);
}

TEST(SocketsTest, RefusedConnectShowsInTheExceptSetWithItsError) {
    // A port that was just free: nothing listens there.
    const SOCKET probe = Bound(SOCK_STREAM);
    const sockaddr_in to = LocalAddress(probe);
    closesocket(probe);

    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    SetNonBlocking(s, true);
    const int result = connect(s, As(to), sizeof to);
    int error = 0;
    if (result == 0) {
        FAIL() << "connected to a port nobody listens on";
    } else if (WSAGetLastError() == WSAEINPROGRESS) {
        fd_set writable, failed;
        // Winsock announces a failed connect in the except set, whereas POSIX select() shows it as
        // writable. Both sets are watched, so the count may be more than 1, but it is the except
        // set that has to contain the socket.
        writable.Add(s);
        failed.Add(s);
        const timeval tv{kLongWaitSeconds, 0};
        ASSERT_GE(select(0, nullptr, &writable, &failed, &tv), 1);
        EXPECT_TRUE(failed.Contains(s));
        int size = sizeof error;
        // SO_ERROR hands over the reason for the failed connect, which select() itself does not
        // tell.
        ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size), 0);
    } else {
        // The refusal may also come straight from connect(), and then the number is already the
        // last error.
        error = WSAGetLastError();
    }
    EXPECT_EQ(error, WSAECONNREFUSED);
    closesocket(s);
}

TEST(SocketsTest, ErrnoBecomesTheWinsockNumber) {
    const SOCKET first = Bound(SOCK_DGRAM);
    const SOCKET second = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in taken = LocalAddress(first);
    // Two datagram sockets may not share one address and port unless they ask for it with
    // SO_REUSEADDR, which neither does here.
    EXPECT_EQ(bind(second, As(taken), sizeof taken), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);

    // A datagram larger than UDP carries.
    std::vector<char> big(70000, 'x');
    EXPECT_EQ(sendto(first, big.data(), static_cast<int>(big.size()), 0, As(taken), sizeof taken), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);

    const SOCKET unconnected = socket(AF_INET, SOCK_STREAM, 0);
    // Linux answers both this send and one after the socket's own shutdown with EPIPE. The layer
    // has to tell them apart: WSAENOTCONN here, WSAESHUTDOWN in the test that shuts down first.
    EXPECT_EQ(send(unconnected, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    for (SOCKET s : {first, second, unconnected})
        closesocket(s);
}

TEST(SocketsTest, SendingAfterOwnShutdownReportsShutdown) {
    StreamPair pair;
    ASSERT_EQ(shutdown(pair.client, SD_SEND), 0);
    EXPECT_EQ(send(pair.client, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
    // The peer sees the end of the stream.
    char byte = 0;
    ASSERT_TRUE(WaitReadable(pair.server));
    // A result of 0 is the orderly end of the stream, as opposed to SOCKET_ERROR. SD_SEND closes
    // one direction only, and the server's end is still open.
    EXPECT_EQ(recv(pair.server, &byte, 1, 0), 0);
}

TEST(SocketsTest, SendingToAClosedPeerFailsWithoutASignal) {
    StreamPair pair;
    // Linger switched on with a time of 0 makes closesocket() drop the connection with a reset, so
    // the client meets an error and not just the end of the stream.
    linger abortive{1, 0};
    ASSERT_EQ(setsockopt(pair.server, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive),
              0);
    closesocket(pair.server); // a reset
    pair.server = INVALID_SOCKET;
    // A reset makes the socket readable, so this wait ensures it has arrived before the client
    // sends.
    ASSERT_TRUE(WaitReadable(pair.client));
    // Without MSG_NOSIGNAL the first of these would end the test process.
    int result = 0;
    // Stopping at the first failure keeps its error number; a further send could replace it with
    // another.
    for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i)
        result = send(pair.client, "x", 1, 0);
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST(SocketsTest, OptionsRoundTripInWinsockShapes) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // Winsock's linger holds two 16-bit fields where POSIX has two ints, so the values have to
    // survive a conversion in both directions.
    const linger on{1, 7};
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&on), sizeof on), 0);
    linger read{};
    int size = sizeof read;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&read), &size), 0);
    EXPECT_EQ(read.l_onoff, 1);
    EXPECT_EQ(read.l_linger, 7);

    int type = 0;
    // The size is set afresh because getsockopt() takes the room available through it and writes
    // the length used back.
    size = sizeof type;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), 0);
    EXPECT_EQ(type, SOCK_STREAM);

    const int yes = 1;
    // SO_ERROR can be read but not set.
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<const char*>(&yes), sizeof yes), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    // The option value is an int, so a stated length of 1 is too short and is refused before the
    // option is applied.
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes), 0);

    // Reno is always allowed; a made-up name is refused, not taken.
    EXPECT_EQ(setsockopt(s, IPPROTO_TCP, TCP_CONGESTION, "reno", 4), 0);
    // The length counts the characters without a closing zero: 4 for "reno", 15 for this name.
    EXPECT_EQ(setsockopt(s, IPPROTO_TCP, TCP_CONGESTION, "no-such-control", 15), SOCKET_ERROR);
    // An empty name is refused for its length, with the same error as the short value above.
    EXPECT_EQ(setsockopt(s, IPPROTO_TCP, TCP_CONGESTION, "reno", 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    char name[16] = {};
    size = sizeof name;
    // The congestion control can be chosen through this layer but not read back.
    EXPECT_EQ(getsockopt(s, IPPROTO_TCP, TCP_CONGESTION, name, &size), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    closesocket(s);
}

TEST(SocketsTest, SelectWaitsOnMoreThanSixtyFourSockets) {
    std::vector<SOCKET> sockets;
    for (int i = 0; i < 100; ++i)
        sockets.push_back(Bound(SOCK_DGRAM));
    // First and last socket, and the two on either side of 64, the default capacity of Winsock's
    // fd_set. A set that stopped there would lose 64 and 99.
    const std::vector<size_t> sentTo = {0, 63, 64, 99};
    for (size_t i : sentTo) {
        const sockaddr_in to = LocalAddress(sockets[i]);
        ASSERT_EQ(sendto(sockets[0], "x", 1, 0, As(to), sizeof to), 1);
    }
    // Waits until all four datagrams have arrived, because the select() below does not wait and
    // would count just those already there.
    for (size_t i : sentTo)
        ASSERT_TRUE(WaitReadable(sockets[i]));

    fd_set readable;
    for (SOCKET s : sockets)
        readable.Add(s);
    const timeval now{0, 0};
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &now), 4);
    ASSERT_EQ(readable.Count(), 4u);
    // select() rewrites the set: the 100 handles shrink to the 4 ready ones, moved to the front in
    // the order in which they were added.
    for (size_t k = 0; k < sentTo.size(); ++k)
        EXPECT_EQ(readable.fd_array[k], sockets[sentTo[k]]);
    for (SOCKET s : sockets)
        closesocket(s);
}

TEST(SocketsTest, SelectTimesOutAndRefusesEmptyOrUnknownSets) {
    const SOCKET s = Bound(SOCK_DGRAM);
    fd_set readable;
    readable.Add(s);
    // 1000 microseconds, one millisecond.
    const timeval brief{0, 1000};
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &brief), 0);
    // A timeout empties the set, so it must be filled again before the next select().
    EXPECT_EQ(readable.Count(), 0u);

    fd_set empty;
    // POSIX would accept an empty set and simply sleep for the timeout; Winsock treats it as an
    // error.
    EXPECT_EQ(select(0, &empty, nullptr, nullptr, &brief), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

    closesocket(s);
    fd_set stale;
    stale.Add(s);
    // A closed handle left in a set makes the whole call fail and is not skipped.
    EXPECT_EQ(select(0, &stale, nullptr, nullptr, &brief), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(SocketsTest, DatagramLongerThanTheBufferIsCut) {
    const SOCKET a = Bound(SOCK_DGRAM);
    const SOCKET b = Bound(SOCK_DGRAM);
    const sockaddr_in to = LocalAddress(b);
    ASSERT_EQ(sendto(a, "0123456789", 10, 0, As(to), sizeof to), 10);
    ASSERT_TRUE(WaitReadable(b));
    char buffer[4];
    sockaddr_in from{};
    int size = sizeof from;
    // The count is what fitted into the buffer, 4 of 10 bytes. The other six are lost, since a
    // datagram is not kept for a second read.
    EXPECT_EQ(recvfrom(b, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(from.sin_port, LocalAddress(a).sin_port);
    closesocket(a);
    closesocket(b);
}

TEST(SocketsTest, HeadlessReachesOnlyLoopback) {
    const SOCKET any = Bound(SOCK_DGRAM, INADDR_ANY);
    EXPECT_EQ(ntohl(LocalAddress(any).sin_addr.s_addr), INADDR_LOOPBACK);

    const sockaddr_in away = Address(0x0A000005u, 27015); // refused before anything is sent
    EXPECT_EQ(sendto(any, "x", 1, 0, As(away), sizeof away), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENETUNREACH);
    const SOCKET stream = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(stream, As(away), sizeof away), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENETUNREACH);
    // Port 0 rules out a port already in use, which leaves the address as the reason for the
    // refusal.
    const sockaddr_in outside = Address(0x0A000005u, 0);
    EXPECT_EQ(bind(stream, As(outside), sizeof outside), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
    closesocket(any);
    closesocket(stream);
}

TEST(SocketsTest, HeadlessNameLookupAsksNoServer) {
    // The mixed case shows that the name is matched without regard to upper and lower case.
    hostent* local = gethostbyname("LocalHost");
    ASSERT_NE(local, nullptr);
    ASSERT_NE(local->h_addr_list[0], nullptr);
    EXPECT_EQ(local->h_length, 4);
    uint32_t address = 0;
    // The list points at raw bytes in network order, with no promise of alignment for a uint32_t,
    // so they are copied out.
    std::memcpy(&address, local->h_addr_list[0], 4);
    EXPECT_EQ(ntohl(address), INADDR_LOOPBACK);
    EXPECT_EQ(local->h_addr_list[1], nullptr);

    // The first result is checked in full before this call, since gethostbyname() may reuse the
    // storage behind it. Dotted text is merely converted, so it works even for an address that
    // headless sockets may not reach.
    hostent* numeric = gethostbyname("10.0.0.5");
    ASSERT_NE(numeric, nullptr);
    std::memcpy(&address, numeric->h_addr_list[0], 4);
    EXPECT_EQ(ntohl(address), 0x0A000005u);

    EXPECT_EQ(gethostbyname("server.example"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

TEST(SocketsTest, HeadlessLimitsCapEachSendAndRecv) {
    StreamPair pair;
    headless::SetSocketSendLimit(pair.client, 60);
    const std::string hundred(100, 'a');
    // The cap makes a short send happen on demand, 60 of 100 bytes, which a real connection seldom
    // does. Callers must be ready to send the rest.
    EXPECT_EQ(send(pair.client, hundred.data(), 100, 0), 60);
    // A limit of 0 lifts the cap, so the next 40 bytes go out whole.
    headless::SetSocketSendLimit(pair.client, 0);
    EXPECT_EQ(send(pair.client, hundred.data(), 40, 0), 40);

    headless::SetSocketRecvLimit(pair.server, 30);
    ASSERT_TRUE(WaitReadable(pair.server));
    char buffer[100];
    // The client has sent 60 + 40 = 100 bytes and the buffer has room for all of them, so a result
    // of 30 comes from the cap.
    EXPECT_EQ(recv(pair.server, buffer, sizeof buffer, 0), 30);
}

} // namespace
} // namespace plat
