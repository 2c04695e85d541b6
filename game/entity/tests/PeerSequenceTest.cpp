/*
 * Tests what a peer does with arriving messages: which sequence numbers it accepts, how it
 * measures its ping and when it takes the link for dead. Messages go in through Receive; the tests
 * then look at the handler calls the peer recorded, its last sequence and what it sent back. A
 * message of type 7 shows up as a ClientReady call, which serves as the sign that it got through.
 * The ping and link tests run on a frozen clock, so their times are exact.
 */
#include <gtest/gtest.h>

#include "PeerTestSupport.h"
#include "game/entity/WireBytes.h"
#include "platform/headless.h"

namespace {

struct WindowCase {
    uint16_t last;
    uint16_t sequence;
    bool accepted;
};

class SequenceWindowTest : public PeerTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(SequenceWindowTest, AcceptsNewerAndWrappedSequencesOnly) {
    const WindowCase& c = GetParam();
    // The window starts at 0, so this first message moves it to the case's starting point.
    peer.Receive(c.last, 10, 7, {});
    ASSERT_EQ(peer.LastSequence(), c.last);
    peer.calls.clear();
    peer.Receive(c.sequence, 10, 7, {});
    EXPECT_EQ(peer.Count("ClientReady"), c.accepted ? 1u : 0u);
    EXPECT_EQ(peer.LastSequence(), c.accepted ? c.sequence : c.last);
}

// A lower number counts as wrapped when it lies at least 10000 back: 65000 - 55000 = 10000 passes,
// 65000 - 55001 = 9999 does not.
INSTANTIATE_TEST_SUITE_P(Window, SequenceWindowTest,
                         ::testing::Values(WindowCase{100, 100, false}, WindowCase{100, 101, true},
                                           WindowCase{100, 50, false}, WindowCase{65000, 60000, false},
                                           WindowCase{65000, 50000, true}, WindowCase{65000, 5, true},
                                           WindowCase{65000, 55001, false}, WindowCase{65000, 55000, true}));

TEST_F(PeerTest, AnUnsequencedMessagePassesAndLeavesTheWindowAlone) {
    peer.Receive(100, 10, 7, {});
    peer.Receive(kUnsequenced, 10, 7, {});
    peer.Receive(kUnsequenced, 10, 7, {});
    EXPECT_EQ(peer.Count("ClientReady"), 3u);
    EXPECT_EQ(peer.LastSequence(), 100);
}

TEST_F(PeerTest, ADroppedMessageSaysSoInTheDebugOutput) {
    // Static because the sink is a lambda without captures, which cannot reach an ordinary local
    // of the test.
    static std::vector<std::string> lines;
    lines.clear();
    SetEntityDebugSink([](const char* line) { lines.emplace_back(line); });
    peer.Receive(9, 10, 7, {});
    peer.Receive(9, 10, 7, {});
    // Taken out before the ASSERT, which may leave the test early.
    SetEntityDebugSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Dropping msg: old/dup sequence");
}

TEST_F(PeerTest, ReconnectingResetsTheWindow) {
    peer.Receive(500, 10, 7, {});
    peer.Connect(3, send, receive);
    EXPECT_EQ(peer.LastSequence(), 0);
    // Against the old 500 this 5 would be dropped, being just 495 behind.
    peer.Receive(5, 10, 7, {});
    EXPECT_EQ(peer.Count("ClientReady"), 2u);
}

TEST_F(PeerTest, TypesAbove94AreIgnored) {
    peer.Receive(1, 10, 95, Filled(20));
    peer.Receive(2, 10, 200, Filled(20));
    EXPECT_TRUE(peer.calls.empty());
    EXPECT_EQ(peer.LastSequence(), 2); // the window still moved
}

class PeerPingTest : public PeerTest {
protected:
    void SetUp() override {
        // The clock stops before the peer is set up, so a time noted during set-up is also 100000.
        plat::headless::FreezeClock(100000);
        PeerTest::SetUp();
    }
    void TearDown() override {
        PeerTest::TearDown();
        plat::headless::Reset();
    }
    void Ping(uint32_t time, uint32_t ping) {
        std::vector<uint8_t> payload(8);
        PutU32(payload.data(), time);
        PutU32(payload.data() + 4, ping);
        peer.Receive(kUnsequenced, 10, 10, payload);
    }
    void Reply(uint32_t sentAt) {
        std::vector<uint8_t> payload(4);
        // The reply carries the time its ping was sent, so the round trip is the clock less
        // sentAt.
        PutU32(payload.data(), sentAt);
        peer.Receive(kUnsequenced, 3, 11, payload);
    }
};

TEST_F(PeerPingTest, APingTakesTheServersValueAndIsAnsweredWithItsTime) {
    Ping(0xABCD1234, 77);
    EXPECT_EQ(peer.Ping(), 77u);
    ASSERT_EQ(send->sent.size(), 1u);
    const NetMessage& reply = *send->sent[0].message;
    EXPECT_EQ(reply.type, 11);
    EXPECT_EQ(reply.target, 10);
    EXPECT_EQ(reply.sender, 3);
    EXPECT_EQ(send->sent[0].mode, kSendDatagram);
    ASSERT_EQ(reply.payload.Size(), 4u);
    EXPECT_EQ(GetU32(reply.payload.Data()), 0xABCD1234u);
}

TEST_F(PeerPingTest, TheReplyPrefersAnOpenDirectLink) {
    auto* direct = new CaptureTransport;
    peer.SetDirectTransport(direct);
    Ping(1, 0);
    EXPECT_EQ(direct->sent.size(), 1u);
    direct->Close();
    Ping(2, 0);
    EXPECT_EQ(send->sent.size(), 1u);
    peer.SetDirectTransport(nullptr);
    direct->Release();
}

TEST_F(PeerPingTest, TheFirstThreeRepliesAreOnlyCountedAndTheFourthFillsEverySample) {
    Ping(0, 55);
    for (int i = 0; i < 3; ++i)
        Reply(100000 - 500);
    EXPECT_EQ(peer.Ping(), 55u);
    // The three 500s leave no trace: this sample fills all ten places with 40. The next one gives
    // (9 * 40 + 140) / 10 = 50.
    Reply(100000 - 40);
    EXPECT_EQ(peer.Ping(), 40u);
    Reply(100000 - 140); // one sample of ten moves the mean by a tenth
    EXPECT_EQ(peer.Ping(), 50u);
}

class LinkAliveTest : public PeerPingTest {};

TEST_F(LinkAliveTest, AMultiplayerLinkDiesAfterNinetySecondsOfSilence) {
    // In milliseconds: alive at 89999, dead at exactly 90000. A later message revives the link.
    plat::headless::AdvanceTime(89999);
    EXPECT_TRUE(peer.IsLinkAlive());
    plat::headless::AdvanceTime(1);
    EXPECT_FALSE(peer.IsLinkAlive());
    peer.Receive(1, 10, 7, {});
    EXPECT_TRUE(peer.IsLinkAlive());
}

TEST_F(LinkAliveTest, AClosedTransportEndsTheLink) {
    receive->Close();
    EXPECT_FALSE(peer.IsLinkAlive());
}

TEST_F(LinkAliveTest, SinglePlayerAndTheLanHostAlwaysHaveALink) {
    // Well past the limit of silence, so it is the game mode alone that keeps the link alive; a
    // host outside a LAN game gets no exemption.
    plat::headless::AdvanceTime(200000);
    setup.multiplayer = false;
    EXPECT_TRUE(peer.IsLinkAlive());
    setup.multiplayer = true;
    setup.host = true;
    setup.lan = true;
    EXPECT_TRUE(peer.IsLinkAlive());
    setup.lan = false;
    EXPECT_FALSE(peer.IsLinkAlive());
}

} // namespace
