/*
 * Drives the TCP listener and the TCP client transport against each other and against raw loopback
 * sockets. The listener sits one port above the game port, and the tests poll it until an expected
 * message or connection count appears in the shared inbox or in the listener's own counters. The
 * setup's host and lan flags choose the behaviour under test: a LAN host, an online host that
 * keeps new connections pending until they are identified, or a client that reads its connection
 * to the host. Limits are checked on both sides of their edge, with the clock frozen where time
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "NetTestSupport.h"
#include "game/entity/GameError.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/NetWinsock.h"
#include "game/entity/TcpClientTransport.h"
#include "game/entity/TcpListenTransport.h"
#include "game/entity/WireBytes.h"
#include "platform/headless.h"

namespace {

// The listener exists from the start but is not opened here, so a test can first set the host, lan
// and player machine values it needs and then call Listen, or hand the listener a ready socket
// instead.
class TcpTransportTest : public NetTest {
protected:
    void SetUp() override {
        // Several tests freeze the clock and leave it so; the platform state is reset before
        // anything else is set up, so that this does not reach the next test.
        plat::headless::Reset();
        NetTest::SetUp();
        port = FreeGamePort();
    }
    void TearDown() override {
        // Closes whatever handle is still in the list. A test that closes a socket itself must
        // take it out of raw first, since a closed handle's value can be given to a new socket and
        // would then be closed by mistake.
        for (plat::SOCKET s : raw)
            plat::closesocket(s);
        // The listener is let go here whatever the test did with it, so a test that releases it
        // early has to put a new one in its place.
        listener->Release();
        NetTest::TearDown();
    }
    void Listen() { ASSERT_EQ(listener->Open(port), 1); }
    // A raw connection that the listener has taken (one poll accepts it).
    plat::SOCKET Join() {
        plat::SOCKET s = ConnectRawStream(static_cast<uint16_t>(port + 1));
        raw.push_back(s);
        // A LAN host counts a new connection as identified at once while an online host counts it
        // as pending, so the sum of both is watched. The connect can succeed while the connection
        // is still waiting in the listen queue, which is why polling is needed before the listener
        // knows of it.
        const size_t before = listener->IdentifiedCount() + listener->PendingCount();
        EXPECT_TRUE(PollUntil(*listener, target.inbox,
                              [&] { return listener->IdentifiedCount() + listener->PendingCount() > before; }));
        return s;
    }
    // The number is the total in the inbox, not how many are new: after one message has been read
    // and left there, waiting for the next takes 2.
    bool PollForMessages(int32_t n) {
        return PollUntil(*listener, target.inbox, [&] { return target.inbox.Count() >= n; });
    }
    // A client transport connected to a raw host listening on the stream port, and the host's side.
    void ConnectToRawHost(TcpClientTransport*& client, plat::SOCKET& hostSide) {
        // Bind and listen have to come before the client's Open, because a connect to a port
        // without a listener is refused. The listening socket goes into raw and is closed by
        // TearDown; the accepted socket and the client are the caller's to close and release.
        plat::SOCKET host = plat::socket(plat::AF_INET, plat::SOCK_STREAM, plat::IPPROTO_TCP);
        raw.push_back(host);
        plat::sockaddr_in local{};
        local.sin_family = plat::AF_INET;
        local.sin_port = plat::htons(static_cast<uint16_t>(port + 1));
        local.sin_addr.s_addr = LoopbackAddress();
        ASSERT_EQ(plat::bind(host, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local), 0);
        ASSERT_EQ(plat::listen(host, 1), 0);
        client = new TcpClientTransport;
        ASSERT_EQ(client->Open(LoopbackAddress(), port, 5), 1);
        // The handshake completes against the listen queue, so Open can return on this thread
        // before accept has run. Accept then takes the connection that is already waiting.
        hostSide = plat::accept(host, nullptr, nullptr);
        ASSERT_NE(hostSide, plat::INVALID_SOCKET);
    }

    uint16_t port = 0;
    TcpListenTransport* listener = new TcpListenTransport;
    RecordingTarget target;
    std::vector<plat::SOCKET> raw;
};

// A payload of 70000 bytes is above 65535, so a length cut to 16 bits anywhere on the way would
// show. The sequence 77 given by the sender does not come through: what arrives by stream is
// marked kUnsequenced.
TEST_F(TcpTransportTest, AMessageFromTheClientTransportArrivesWholeAndUnsequenced) {
    Listen();
    auto* client = new TcpClientTransport;
    ASSERT_EQ(client->Open(LoopbackAddress(), port, 5), 1);
    EXPECT_STREQ(client->GetName(), ("127.0.0.1:" + std::to_string(port)).c_str());
    auto message = MakeMessage(77, 10, 3, 26, Filled(70000));
    EXPECT_EQ(client->Send(*message, kSendStream), 1);
    ASSERT_TRUE(PollForMessages(1));
    const NetMessage& got = *target.inbox.At(0);
    EXPECT_EQ(got.sequence, kUnsequenced);
    EXPECT_EQ(got.target, 10);
    EXPECT_EQ(got.sender, 3);
    EXPECT_EQ(got.type, 26);
    EXPECT_EQ(std::vector<uint8_t>(got.payload.Data(), got.payload.Data() + got.payload.Size()), Filled(70000));
    EXPECT_EQ(got.originAddress, LoopbackAddress());
    // The system picks the client's own port, so the test can ask no more than that one was
    // recorded.
    EXPECT_NE(got.originPort, 0);
    client->Release();
}

TEST_F(TcpTransportTest, TheListenerIsNamedAfterTheAnyAddressAndTheGamePort) {
    Listen();
    EXPECT_STREQ(listener->GetName(), ("0.0.0.0:" + std::to_string(port)).c_str());
    EXPECT_EQ(listener->Port(), port + 1);
}

TEST_F(TcpTransportTest, AFrameSentInPiecesArrivesOnALaterPollWithoutHoldingThePoll) {
    Listen();
    plat::SOCKET s = Join();
    const std::vector<uint8_t> frame = Frame(1, 10, 2, 8, Filled(40));
    // Five bytes are half of the ten-byte header, so the listener does not even have the payload's
    // length yet.
    ASSERT_TRUE(SendRawStream(s, std::vector<uint8_t>(frame.begin(), frame.begin() + 5)));
    // The rest of the frame is sent later from this same thread, so a poll that waited for it
    // would never return. A result of 1 with an empty inbox means the transport is open and the
    // frame is still incomplete.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(listener->Poll(target.inbox), 1);
    EXPECT_EQ(target.inbox.Count(), 0);
    ASSERT_TRUE(SendRawStream(s, std::vector<uint8_t>(frame.begin() + 5, frame.end())));
    ASSERT_TRUE(PollForMessages(1));
    EXPECT_EQ(target.inbox.At(0)->payload.Size(), 40u);
}

TEST_F(TcpTransportTest, OnTheLanHostAClosedConnectionPostsOne56WithItsAddressAndPollingGoesOn) {
    setup.host = true;
    Listen();
    plat::SOCKET first = Join();
    plat::SOCKET second = Join();
    plat::closesocket(first);
    // The first joined socket is the first in the list; it was closed just above and must not be
    // closed again in TearDown.
    raw.erase(raw.begin());
    ASSERT_TRUE(PollForMessages(1));
    // Further polls after the notice would bring out a second one if the closed connection were
    // still being read.
    for (int i = 0; i < 5; ++i)
        listener->Poll(target.inbox);
    ASSERT_EQ(target.inbox.Count(), 1);
    const NetMessage& broke = *target.inbox.At(0);
    EXPECT_EQ(broke.type, kMsgClientStreamBroke);
    EXPECT_EQ(broke.sequence, kUnsequenced);
    EXPECT_EQ(broke.target, 10);
    EXPECT_EQ(broke.sender, 10);
    EXPECT_TRUE(broke.IsFromThisProcess());
    EXPECT_EQ(std::vector<uint8_t>(broke.payload.Data(), broke.payload.Data() + 4), Bytes({127, 0, 0, 1}));
    EXPECT_TRUE(listener->IsOpen());

    // On a LAN host one lost connection leaves the others working, so a frame on the second socket
    // still has to arrive.
    ASSERT_TRUE(SendRawStream(second, Frame(1, 10, 4, 7, {})));
    ASSERT_TRUE(PollForMessages(2));
    EXPECT_EQ(target.inbox.At(1)->sender, 4);
}

// A program beside a player's game connects from the same machine and goes: the player stays.
TEST_F(TcpTransportTest, OnTheLanHostALaterConnectionFromALinkedMachineClosesWithoutA56) {
    setup.host = true;
    Listen();
    plat::SOCKET link = Join();
    plat::SOCKET beside = Join();
    ASSERT_TRUE(SendRawStream(link, Frame(1, 10, 1, 7, {})));
    ASSERT_TRUE(SendRawStream(beside, Frame(1, 10, 0, 47, {})));
    // Both connections have been heard before either closes, so the difference that follows cannot
    // come from one of them never having spoken.
    ASSERT_TRUE(PollForMessages(2));
    plat::closesocket(beside);
    raw.pop_back();
    // No message is expected from this close, so the connection count is the sign that the
    // listener has noticed it.
    ASSERT_TRUE(PollUntil(*listener, target.inbox, [&] { return listener->IdentifiedCount() == 1; }));
    for (int i = 0; i < 5; ++i)
        listener->Poll(target.inbox);
    EXPECT_EQ(target.inbox.Count(), 2) << "no notice for the connection beside the link";
    // The machine's own link closing is the machine leaving.
    plat::closesocket(link);
    raw.pop_back();
    ASSERT_TRUE(PollForMessages(3));
    EXPECT_EQ(target.inbox.At(2)->type, kMsgClientStreamBroke);
    EXPECT_EQ(listener->IdentifiedCount(), 0u);
}

// The host flag is not set here, so the lost connection is the link to the host itself: the
// listener closes as a whole, and Poll answers 0 where an open listener answers 1.
TEST_F(TcpTransportTest, OffTheHostALostConnectionPosts54AndClosesTheListener) {
    Listen();
    plat::SOCKET s = Join();
    plat::closesocket(s);
    raw.clear();
    ASSERT_TRUE(PollForMessages(1));
    EXPECT_EQ(target.inbox.At(0)->type, kMsgConnectionLost);
    EXPECT_FALSE(listener->IsOpen());
    EXPECT_EQ(listener->Poll(target.inbox), 0);
}

TEST_F(TcpTransportTest, ABogusLengthEndsTheConnectionInsteadOfReadingItsPayloadAsFrames) {
    setup.host = true;
    Listen();
    plat::SOCKET s = Join();
    std::vector<uint8_t> frame = Frame(1, 10, 2, 8, {});
    // The four bytes at offset 6 hold the type in the top byte and the payload length in the lower
    // 24 bits. Type 8 with length 256001 gives 0x0803E801, one byte more than the largest payload
    // that is taken.
    PutU32(frame.data() + 6, 8u << 24 | 256001);
    ASSERT_TRUE(SendRawStream(s, frame));
    ASSERT_TRUE(PollForMessages(1));
    EXPECT_EQ(target.inbox.At(0)->type, kMsgClientStreamBroke);
    // With a length that cannot be believed there is no telling where the next frame starts, so
    // the whole connection is ended and the far end sees it.
    EXPECT_TRUE(WaitForClose(s));
}

// The limit on receiving counts the payload alone: 256000 bytes pass although the frame with its
// ten-byte header is 256010 bytes long.
TEST_F(TcpTransportTest, TheLargestPayloadIsTaken) {
    Listen();
    plat::SOCKET s = Join();
    ASSERT_TRUE(SendRawStream(s, Frame(1, 10, 2, 8, Filled(256000))));
    ASSERT_TRUE(PollForMessages(1));
    EXPECT_EQ(target.inbox.At(0)->payload.Size(), 256000u);
}

// An online host does not yet know whose a new connection is, so it is held as pending until a
// message settles that. The flags are set before Listen, and tests built on this fixture begin
// with an open listener.
class OnlineHostTest : public TcpTransportTest {
protected:
    void SetUp() override {
        TcpTransportTest::SetUp();
        setup.host = true;
        setup.lan = false;
        Listen();
    }
};

TEST_F(OnlineHostTest, AProbeOnAPendingConnectionGetsExactlyTheReplyAndIsClosed) {
    plat::SOCKET s = Join();
    ASSERT_EQ(listener->PendingCount(), 1u);
    ASSERT_TRUE(SendRawStream(s, Frame(9, 10, 5, kMsgProbe, Bytes({1, 2, 3, 4}))));
    ASSERT_TRUE(PollUntil(*listener, target.inbox, [&] { return listener->PendingCount() == 0; }));
    // The reply swaps the probe's addresses: target 5, sender 10, each low byte first, then a
    // length of 4 in three bytes, the type 0x27 and the four probe bytes returned. Twenty bytes
    // are asked for and fourteen expected, so extra output would fail the comparison.
    EXPECT_EQ(ReceiveRawStream(s, 20), Bytes({0xFF, 0xFF, 5, 0, 10, 0, 4, 0, 0, 0x27, 1, 2, 3, 4}));
    EXPECT_EQ(target.inbox.Count(), 0);
}

// The reply's payload is four bytes long whatever the probe brought: one byte 7 comes back as 7,
// 0, 0, 0.
TEST_F(OnlineHostTest, AShortProbeIsAnsweredWithZerosForTheMissingBytes) {
    plat::SOCKET s = Join();
    ASSERT_TRUE(SendRawStream(s, Frame(9, 10, 5, kMsgProbe, Bytes({7}))));
    ASSERT_TRUE(PollUntil(*listener, target.inbox, [&] { return listener->PendingCount() == 0; }));
    EXPECT_EQ(ReceiveRawStream(s, 20), Bytes({0xFF, 0xFF, 5, 0, 10, 0, 4, 0, 0, 0x27, 7, 0, 0, 0}));
}

// The sender field, 6, is what ties the connection to a client. The message moves the connection
// from pending to identified, is passed on to the inbox, and reports the client's address with the
// game port from the setup rather than the connection's own port.
TEST_F(OnlineHostTest, ADirectLinkMessageNamesTheConnectionsClientToTheServer) {
    plat::SOCKET s = Join();
    ASSERT_TRUE(SendRawStream(s, Frame(9, 10, 6, kMsgDirectLinkUp, {})));
    ASSERT_TRUE(PollForMessages(1));
    EXPECT_EQ(target.inbox.At(0)->type, kMsgDirectLinkUp);
    ASSERT_EQ(hooks.forwards.size(), 1u);
    EXPECT_EQ(hooks.forwards[0].clientId, 6);
    EXPECT_EQ(hooks.forwards[0].address, LoopbackAddress());
    EXPECT_EQ(hooks.forwards[0].gamePort, setup.gamePort);
    EXPECT_EQ(listener->PendingCount(), 0u);
    EXPECT_EQ(listener->IdentifiedCount(), 1u);
}

TEST_F(OnlineHostTest, OtherMessagesOfAPendingConnectionAreDropped) {
    plat::SOCKET s = Join();
    ASSERT_TRUE(SendRawStream(s, Frame(9, 10, 6, kMsgChat, Filled(60))));
    // Sent behind the chat message on the same stream, so once this one arrives the chat has been
    // dealt with and a count of 1 proves it was dropped. It also shows that all 60 payload bytes
    // were skipped, or this header would be read from the wrong place.
    ASSERT_TRUE(SendRawStream(s, Frame(9, 10, 6, kMsgDirectLinkUp, {})));
    ASSERT_TRUE(PollForMessages(1));
    EXPECT_EQ(target.inbox.Count(), 1);
    EXPECT_EQ(target.inbox.At(0)->type, kMsgDirectLinkUp);
}

// In contrast to an identified connection on a LAN host, the loss of a pending one posts no
// notice, since no client was ever tied to it.
TEST_F(OnlineHostTest, APendingConnectionThatClosesIsDroppedQuietly) {
    plat::SOCKET s = Join();
    plat::closesocket(s);
    raw.clear();
    ASSERT_TRUE(PollUntil(*listener, target.inbox, [&] { return listener->PendingCount() == 0; }));
    EXPECT_EQ(target.inbox.Count(), 0);
}

TEST_F(OnlineHostTest, AConnectionThatDoesNotSayWhoseItIsInTimeIsClosed) {
    // Frozen before the join, so the connection's age is exactly what AdvanceTime adds. It
    // survives one millisecond short of the limit and is closed when the limit is reached, not one
    // later.
    plat::headless::FreezeClock(5000);
    plat::SOCKET s = Join();
    plat::headless::AdvanceTime(TcpListenTransport::kJoinTimeLimitMs - 1);
    listener->Poll(target.inbox);
    EXPECT_EQ(listener->PendingCount(), 1u);
    plat::headless::AdvanceTime(1);
    listener->Poll(target.inbox);
    EXPECT_EQ(listener->PendingCount(), 0u);
    EXPECT_TRUE(WaitForClose(s)) << "the far end sees the connection end";
    EXPECT_EQ(target.inbox.Count(), 0);
    EXPECT_TRUE(hooks.forwards.empty());
}

TEST_F(OnlineHostTest, AConnectionThatSaidWhoseDirectLinkItIsMayRest) {
    plat::headless::FreezeClock(5000);
    plat::SOCKET s = Join();
    ASSERT_TRUE(SendRawStream(s, Frame(1, 10, 3, 47, {})));
    ASSERT_TRUE(PollUntil(*listener, target.inbox, [&] { return listener->IdentifiedCount() == 1; }));
    // Once identified, an online connection is bound by neither the join limit nor the idle limit,
    // so twice the idle limit in silence leaves it open.
    plat::headless::AdvanceTime(TcpListenTransport::kIdleLimitMs * 2);
    listener->Poll(target.inbox);
    EXPECT_EQ(listener->IdentifiedCount(), 1u);
}

// Quiet connections on a LAN host: one that never spoke, or spoke and fell silent, goes after its limit
// without a broken-link notice; a player's link may rest as long as it likes.
TEST_F(TcpTransportTest, OnALanHostAQuietConnectionClosesAfterItsLimitUnlessItIsAPlayersLink) {
    // One row of the table: what the connection did, whether its machine is in the player list,
    // how long it stays silent, and whether it is then expected to be closed.
    struct Case {
        const char* what;
        bool spoke, playersMachine;
        uint32_t silentMs;
        bool closed;
    };
    // Each limit is tried one millisecond short and exactly reached. The third row shows that a
    // player's machine does not excuse a connection that never spoke; it takes both, a player's
    // machine and a first message, to be free of the idle limit.
    const Case cases[] = {
        {"never spoke, just under its limit", false, false, TcpListenTransport::kFirstMessageLimitMs - 1, false},
        {"never spoke", false, false, TcpListenTransport::kFirstMessageLimitMs, true},
        {"a player's machine that never spoke", false, true, TcpListenTransport::kFirstMessageLimitMs, true},
        {"spoke once, silent just under the limit", true, false, TcpListenTransport::kIdleLimitMs - 1, false},
        {"spoke once, then silent", true, false, TcpListenTransport::kIdleLimitMs, true},
        {"a player's link, silent", true, true, TcpListenTransport::kIdleLimitMs * 3, false},
    };
    setup.host = true;
    Listen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.playerMachines.clear();
        if (c.playersMachine) setup.playerMachines.push_back(LoopbackAddress());
        target.inbox.Clear();
        // Each case starts again from the same clock value. Setting the clock back is harmless
        // here because the case before has waited until no connection was left.
        plat::headless::FreezeClock(5000);
        plat::SOCKET s = Join();
        if (c.spoke) {
            ASSERT_TRUE(SendRawStream(s, Frame(1, 10, 2, 8, Filled(4))));
            ASSERT_TRUE(PollForMessages(1));
        }
        // Time moves in one jump and a single poll follows, so the decision has to fall in that
        // poll.
        plat::headless::AdvanceTime(c.silentMs);
        listener->Poll(target.inbox);
        EXPECT_EQ(listener->IdentifiedCount(), c.closed ? 0u : 1u);
        EXPECT_EQ(target.inbox.Count(), c.spoke ? 1 : 0) << "no broken-link notice for a connection closed as idle";
        if (c.closed) {
            EXPECT_TRUE(WaitForClose(s)) << "the far end sees the connection end";
        }
        plat::closesocket(s);
        raw.pop_back();
        // The listener is shared by all cases, so the next one must start with no connections for
        // its expected count of 0 or 1 to hold. A notice posted by this close is removed by the
        // Clear at the start of the next case.
        ASSERT_TRUE(PollUntil(*listener, target.inbox, [&] { return listener->IdentifiedCount() == 0; }));
    }
}

// A machine that stops being a player's (it left, or was dropped) loses its silent connections at once.
TEST_F(TcpTransportTest, OnALanHostAMachineNoLongerAPlayersLosesItsSilentConnections) {
    setup.host = true;
    setup.playerMachines.push_back(LoopbackAddress());
    Listen();
    plat::headless::FreezeClock(5000);
    plat::SOCKET link = Join();
    plat::SOCKET beside = Join();
    ASSERT_TRUE(SendRawStream(link, Frame(1, 10, 1, 7, {})));
    ASSERT_TRUE(SendRawStream(beside, Frame(1, 10, 1, 8, Filled(4))));
    // Both connections have spoken, so the limit for a first message no longer applies and the
    // idle limit alone is at stake.
    ASSERT_TRUE(PollForMessages(2));
    plat::headless::AdvanceTime(TcpListenTransport::kIdleLimitMs);
    listener->Poll(target.inbox);
    EXPECT_EQ(listener->IdentifiedCount(), 2u) << "a player's machine keeps its connections";
    // The clock is not moved again. The player list is consulted on each poll, so silence that was
    // excused a moment ago counts in full as soon as the machine is off the list.
    setup.playerMachines.clear();
    listener->Poll(target.inbox);
    EXPECT_EQ(listener->IdentifiedCount(), 0u);
    EXPECT_TRUE(WaitForClose(link));
    EXPECT_TRUE(WaitForClose(beside));
    EXPECT_EQ(target.inbox.Count(), 2) << "no broken-link notice for connections closed as idle";
}

// Back in the lobby after a session: the session's connections, which the listener's side closed, wait out
// their close on the stream port, and a new listener binds it at once all the same.
TEST_F(TcpTransportTest, ANewListenerBindsThePortAtOnceOverTheEndedSessionsConnections) {
    setup.host = true;
    Listen();
    auto* client = new TcpClientTransport;
    ASSERT_EQ(client->Open(LoopbackAddress(), port, 5), 1);
    // This local name hides the fixture's list inside the test. Join still records the handle in
    // the list, so TearDown closes it.
    plat::SOCKET raw = Join();
    ASSERT_NE(raw, plat::INVALID_SOCKET);
    // Two connections may be waiting when Join polls, and it is content with the first one
    // accepted. The count of 2 makes sure that both belong to the session before it ends.
    ASSERT_TRUE(PollUntil(*listener, target.inbox, [&] { return listener->IdentifiedCount() == 2; }));
    // The listener closes first, while both far ends are still open; the side that closes first is
    // the one whose port is left waiting.
    listener->Close();
    auto* again = new TcpListenTransport;
    EXPECT_EQ(again->Open(port), 1);
    EXPECT_TRUE(again->IsOpen());
    again->Release();
    client->Release();
}

// A port that another listener holds is the fatal bind error, unless the opening is a quiet one (the LAN
// lobby's): then the transport stays closed and the game goes on.
TEST_F(TcpTransportTest, APortInUseIsFatalExceptUnderAQuietOpen) {
    Listen();
    auto* second = new TcpListenTransport;
    // FatalTextOf runs the call and gives back the text of the fatal error. The text names the
    // game port, as the transport's name does, although the stream socket is bound one port
    // higher.
    EXPECT_EQ(FatalTextOf([&] { second->Open(port); }),
              "Error bind on socket 0.0.0.0:" + std::to_string(port) +
                  ": 'Attempt to bind to an IP address that is already in use.'");
    {
        // A block of its own limits the quiet opening to this one call. The port is still held, so
        // Open fails as before but returns 0.
        const QuietSocketOpen quiet;
        EXPECT_EQ(second->Open(port), 0);
    }
    EXPECT_FALSE(second->IsOpen());
    EXPECT_EQ(second->Poll(target.inbox), 0);
    second->Release();
}

// A machine that opens connection after connection and keeps them gets its share of places; its next
// connection is closed with one note, and another machine still gets in.
TEST_F(TcpTransportTest, OneMachineHoldsAtMostItsShareOfConnections) {
    setup.host = true;
    Listen();
    std::vector<std::string> notes;
    // The sink is a lambda without captures, which cannot reach a local variable of the test. A
    // static pointer can be used without capture, so the notes are reached through it.
    static std::vector<std::string>* sink = nullptr;
    sink = &notes;
    SetEntityDebugSink([](const char* line) { sink->emplace_back(line); });
    const auto connectFrom = [&](uint32_t hostOrder) {
        plat::SOCKET s = plat::socket(plat::AF_INET, plat::SOCK_STREAM, plat::IPPROTO_TCP);
        raw.push_back(s);
        plat::sockaddr_in from{};
        from.sin_family = plat::AF_INET;
        from.sin_addr.s_addr = plat::htonl(hostOrder);
        EXPECT_EQ(plat::bind(s, reinterpret_cast<const plat::sockaddr*>(&from), sizeof from), 0);
        plat::sockaddr_in to{};
        to.sin_family = plat::AF_INET;
        to.sin_port = plat::htons(static_cast<uint16_t>(port + 1));
        to.sin_addr.s_addr = LoopbackAddress();
        EXPECT_EQ(plat::connect(s, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to), 0);
        return s;
    };
    // Waiting for the count after each connect shows that each place up to the limit is really
    // granted. The sockets stay in raw and so remain open, keeping their places taken.
    for (size_t i = 0; i < TcpListenTransport::kMaxConnectionsPerMachine; ++i) {
        connectFrom(0x7F000009);
        ASSERT_TRUE(PollUntil(*listener, target.inbox, [&] { return listener->IdentifiedCount() == i + 1; }));
    }
    // The connect itself still succeeds, because the system completes it before the listener
    // looks. The refusal shows afterwards, as a note and a close.
    plat::SOCKET refused = connectFrom(0x7F000009);
    EXPECT_TRUE(PollUntil(*listener, target.inbox, [&] { return !notes.empty(); }));
    EXPECT_TRUE(WaitForClose(refused)) << "the machine's next connection is closed";
    EXPECT_EQ(listener->IdentifiedCount(), TcpListenTransport::kMaxConnectionsPerMachine);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "Connection from 127.0.0.9 refused: that machine holds its share"),
              1);
    // 0x7F00000A is 127.0.0.10. The limit is kept per address, so the total may rise above one
    // machine's share.
    connectFrom(0x7F00000A);
    EXPECT_TRUE(PollUntil(*listener, target.inbox, [&] {
        return listener->IdentifiedCount() == TcpListenTransport::kMaxConnectionsPerMachine + 1;
    }));
    // The sink writes into the local list, so it has to be removed before that list goes out of
    // scope.
    SetEntityDebugSink(nullptr);
}

TEST_F(TcpTransportTest, AnAdoptedConnectionThatClosesPostsOne54AndTheTransportReportsClosed) {
    setup.lan = false; // an online client reads the connection it made to the host
    plat::SOCKET hostSide = plat::INVALID_SOCKET;
    TcpClientTransport* client = nullptr;
    // An ASSERT inside a helper leaves the helper alone and not the test, so the wrapper is needed
    // to stop here before an unset client or socket is used.
    ASSERT_NO_FATAL_FAILURE(ConnectToRawHost(client, hostSide));
    // The listener is given a connected socket instead of opening its own, so it has to be marked
    // open by hand before it will be polled. Messages read from it carry the host's stream port,
    // one above the game port, as their origin.
    listener->SetSocket(client->GetSocket(), LoopbackAddress(), port, port);
    listener->SetOpen(1);
    ASSERT_TRUE(SendRawStream(hostSide, Frame(4, 3, 10, kMsgPing, Filled(8))));
    ASSERT_TRUE(PollForMessages(1));
    EXPECT_EQ(target.inbox.At(0)->originPort, port + 1);
    plat::closesocket(hostSide); // the host goes
    ASSERT_TRUE(PollForMessages(2));
    EXPECT_EQ(target.inbox.Count(), 2);
    EXPECT_EQ(target.inbox.At(1)->type, kMsgConnectionLost);
    EXPECT_FALSE(listener->IsOpen());
    EXPECT_EQ(listener->Poll(target.inbox), 0);
    client->Release();
}

TEST_F(TcpTransportTest, ABorrowedConnectionOutlivesItsReaderAndStaysItsOwnersToClose) {
    setup.lan = false;
    plat::SOCKET hostSide = plat::INVALID_SOCKET;
    TcpClientTransport* link = nullptr;
    ASSERT_NO_FATAL_FAILURE(ConnectToRawHost(link, hostSide));
    // Added to the list here because the test never closes this end itself; the test before this
    // one does, and so leaves it out.
    raw.push_back(hostSide);
    listener->BorrowSocket(link->GetSocket(), LoopbackAddress(), port);
    listener->SetOpen(1);
    ASSERT_TRUE(SendRawStream(hostSide, Frame(4, 3, 10, kMsgPing, Filled(8))));
    ASSERT_TRUE(PollForMessages(1));
    // The reader goes first, as when the direct link is replaced; the link must still carry messages.
    listener->Close();
    listener->Release();
    // TearDown releases whatever listener points to, so the released one is replaced.
    listener = new TcpListenTransport;
    const std::vector<uint8_t> payload = Filled(16, 9);
    const size_t frameSize = Frame(7, 10, 3, kMsgPing, payload).size();
    ASSERT_EQ(link->Send(*MakeMessage(7, 10, 3, kMsgPing, payload), kSendStream), 1);
    const std::vector<uint8_t> got = ReceiveRawStream(hostSide, frameSize);
    ASSERT_EQ(got.size(), frameSize);
    // The payload at the end of the frame is what is compared. The header is left out because a
    // message sent by stream does not keep its sequence 7.
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), got.end() - static_cast<std::ptrdiff_t>(payload.size())));
    // Its owner's close ends it, once.
    link->Release();
    // The same socket carried data after its reader was gone, so this end can come only from the
    // owner's release.
    EXPECT_TRUE(WaitForClose(hostSide));
}

// Nothing calls Listen here, so the connect is refused. That is an ordinary result: Open and Send
// both return 0, and no message box is raised.
TEST_F(TcpTransportTest, AClientTransportWithNothingListeningFailsWithoutAnError) {
    auto* client = new TcpClientTransport;
    EXPECT_EQ(client->Open(LoopbackAddress(), port, 2), 0);
    EXPECT_FALSE(client->IsOpen());
    EXPECT_EQ(client->Send(*MakeMessage(1, 10, 3, 7, {}), kSendStream), 0);
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
    client->Release();
}

// Opening in two steps: started at once, then looked at until it is up, or told refused when nothing
// listens; a connection that is up stays up when looked at again.
TEST_F(TcpTransportTest, ATwoStepOpenTellsUpUnderWayAndRefused) {
    // The order matters: the first pass opens the listener and closes it at its end, so the second
    // pass finds nothing on the port.
    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening);
        if (listening) Listen();
        auto* client = new TcpClientTransport;
        ASSERT_EQ(client->BeginOpen(LoopbackAddress(), port), 1);
        int state = 0;
        // FinishOpen gives 0 while the connect is under way, 1 once it is up and -1 when refused.
        // The loop gives up after 200 looks, so a connect that never settles fails the test
        // instead of hanging it.
        for (int i = 0; i < 200 && state == 0; ++i)
            state = client->FinishOpen(10);
        EXPECT_EQ(state, listening ? 1 : -1);
        EXPECT_EQ(client->IsOpen(), listening);
        if (listening) {
            EXPECT_EQ(client->FinishOpen(0), 1);
        }
        client->Release();
        listener->Close();
    }
}

// A connect refused at once (here an address off this machine's reach) leaves a socket that looks
// writable with no error pending: neither way of opening may take it for a link.
TEST_F(TcpTransportTest, AConnectRefusedAtOnceIsNeverTakenForAnOpenLink) {
    // The address is kept in network order, so on a little-endian machine the lowest byte, 0xC0 or
    // 192, is the first part.
    constexpr uint32_t kUnreachable = 0x010200C0; // 192.0.2.1
    auto* twoStep = new TcpClientTransport;
    // BeginOpen answers 1 even for this address; the refusal is remembered and told by FinishOpen.
    ASSERT_EQ(twoStep->BeginOpen(kUnreachable, port), 1);
    EXPECT_EQ(twoStep->FinishOpen(10), -1);
    EXPECT_FALSE(twoStep->IsOpen());
    twoStep->Release();
    auto* client = new TcpClientTransport;
    EXPECT_EQ(client->Open(kUnreachable, port, 2), 0);
    EXPECT_FALSE(client->IsOpen());
    EXPECT_EQ(client->Send(*MakeMessage(1, 10, 3, 7, {}), kSendStream), 0);
    client->Release();
}

TEST_F(TcpTransportTest, AFrameAbove256000BytesIsTheFatalPacketTooLarge) {
    Listen();
    auto* client = new TcpClientTransport;
    ASSERT_EQ(client->Open(LoopbackAddress(), port, 5), 1);
    // The limit on sending counts the whole frame: 255991 bytes of payload and 10 of header make
    // 256001, one too many. The listener's limit counts the payload alone.
    auto message = MakeMessage(1, 10, 3, 26, Filled(256000 - 9));
    const std::string name = client->GetName();
    EXPECT_EQ(FatalTextOf([&] { client->Send(*message, kSendStream); }),
              "Packet too large for " + name + " (len=256001, max=256000)");
    client->Release();
}

TEST_F(TcpTransportTest, ASendToAConnectionTheFarEndClosedClosesTheTransport) {
    Listen();
    auto* client = new TcpClientTransport;
    ASSERT_EQ(client->Open(LoopbackAddress(), port, 5), 1);
    // The listener must have taken the connection before it closes, so that the close ends an
    // established link.
    ASSERT_TRUE(PollUntil(*listener, target.inbox, [&] { return listener->IdentifiedCount() == 1; }));
    listener->Close();
    auto message = MakeMessage(1, 10, 3, 26, Filled(1000));
    int sends = 0;
    // The first sends may still succeed, because the system accepts data before it learns that the
    // far end is gone. The loop therefore sends until one fails, with 1000 as a bound.
    while (client->Send(*message, kSendStream) == 1 && sends < 1000)
        ++sends;
    EXPECT_LT(sends, 1000);
    EXPECT_FALSE(client->IsOpen());
    client->Release();
}

TEST_F(TcpTransportTest, ReadingFromASendingTransportAndSendingFromAListenerAreFatal) {
    Listen();
    auto* client = new TcpClientTransport;
    const std::string name = listener->GetName();
    // The error for a listener gives both numbers: the game port within the name and the stream
    // port after it. The client was never opened, so its text ends without a name.
    EXPECT_EQ(FatalTextOf([&] { listener->Send(*MakeMessage(1, 10, 3, 7, {}), kSendStream); }),
              "Cannot send from socket " + name + " (port " + std::to_string(port + 1) + ")");
    EXPECT_EQ(FatalTextOf([&] { client->Poll(target.inbox); }), "Cannot read from socket ");
    client->Release();
}

// Uses no fixture, since the fixture's listener would itself be counted. Construction adds a user
// and the last release removes it, whether or not the transport was opened.
TEST(WinsockCountTest, StreamTransportsStartAndEndWinsockByTheirCount) {
    const int32_t before = WinsockUserCount();
    auto* a = new TcpListenTransport;
    auto* b = new TcpClientTransport;
    EXPECT_EQ(WinsockUserCount(), before + 2);
    a->Release();
    b->Release();
    EXPECT_EQ(WinsockUserCount(), before);
    // Starting from 0 the extra release changes nothing; starting from 1 it leaves 0, and the
    // acquire at the end puts the 1 back for whoever held it.
    WinsockRelease(); // a count at 0 stays at 0
    EXPECT_EQ(WinsockUserCount(), before > 0 ? before - 1 : 0);
    if (before > 0) WinsockAcquire();
}

} // namespace
