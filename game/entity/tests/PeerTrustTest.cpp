/*
 * Checks which messages the peer lets through to a handler and what it hands over. The binding
 * tests fix the accepted sender, address and port with BindSender, then feed in messages and read
 * the recorded calls. The length tests send each listed type one byte short of its minimum and
 * then at exactly the minimum. The remaining tests cover counts held in or worked out from a
 * payload, the unpacked objective record, the sender passed on and a fragment's header. Tests that
 * are not about message order pass kUnsequenced as the sequence.
 */
#include <gtest/gtest.h>

#include "PeerTestSupport.h"
#include "game/entity/LoopbackTransport.h"
#include "game/entity/WireBytes.h"

namespace {

// The first octet is in the lowest byte: 0x7F is 127 and the top byte 0x01 is the last octet,
// which is network order as a little-endian machine reads it.
constexpr uint32_t kClientAddress = 0x0100007F; // 127.0.0.1
constexpr uint32_t kOtherAddress = 0x0200007F;  // 127.0.0.2

using PeerBindingTest = PeerTest;

TEST_F(PeerBindingTest, AMessageClaimingAnotherSenderThanTheBoundOneIsDropped) {
    peer.BindSender(3, kClientAddress, 5000);
    // Address and port match here, so only the claimed sender can be the reason for the drop. Type
    // 7 needs no payload, which rules out the length check as well.
    peer.Receive(1, 4, 7, {}, kClientAddress, 5000);
    peer.Receive(2, 10, 7, {}, kClientAddress, 5000); // the server's id from a client's connection
    EXPECT_TRUE(peer.calls.empty());
    peer.Receive(3, 3, 7, {}, kClientAddress, 5000);
    EXPECT_EQ(peer.Count("ClientReady"), 1u);
}

TEST_F(PeerBindingTest, AMessageFromAnotherConnectionIsDroppedWhateverItClaims) {
    peer.BindSender(3, kClientAddress, 5000);
    // The first message differs from the binding in its port alone and the second in its address
    // alone, so each comparison is tested by itself.
    peer.Receive(1, 3, 7, {}, kClientAddress, 5001);
    peer.Receive(2, 3, 7, {}, kOtherAddress, 5000);
    EXPECT_TRUE(peer.calls.empty());
    EXPECT_EQ(peer.LastSequence(), 0); // a dropped message does not move the window
}

TEST_F(PeerBindingTest, AnAddressBindingTakesEverySenderAndPortOfThatAddress) {
    // kNoPeerId and port 0 leave sender and port open. Senders 10 and 4 on two ports both pass,
    // and the third message fails on its address, which leaves a count of 2.
    peer.BindSender(kNoPeerId, kClientAddress, 0); // a client's link to its host
    peer.Receive(1, 10, 7, {}, kClientAddress, 16638);
    peer.Receive(2, 4, 7, {}, kClientAddress, 16639);
    peer.Receive(3, 10, 7, {}, kOtherAddress, 16638);
    EXPECT_EQ(peer.Count("ClientReady"), 2u);
}

TEST_F(PeerBindingTest, MessagesMadeInThisProcessAlwaysPass) {
    peer.BindSender(3, kClientAddress, 5000);
    // Receive's default address marks the message as local, so it passes although sender 10 is not
    // the bound 3.
    peer.Receive(kUnsequenced, 10, 54, {});
    EXPECT_EQ(peer.Count("ConnectionLost"), 1u);
}

TEST_F(PeerBindingTest, ADroppedLinkTakesNoMoreMessagesAndClosesItsSendingSide) {
    ReportReceiveFault(&peer, "bad block");
    EXPECT_EQ(app.console, std::vector<std::string>{"bad block"});
    EXPECT_TRUE(peer.IsDropped());
    EXPECT_FALSE(send->IsOpen());
    EXPECT_FALSE(peer.IsLinkAlive());
    // No sender is bound in this test, so the dropped state is what stops this message.
    peer.Receive(1, 10, 7, {});
    EXPECT_TRUE(peer.calls.empty());
    // Connecting again clears the dropped state, so the same peer can be used for a new link.
    peer.Connect(3, send, receive);
    EXPECT_FALSE(peer.IsDropped());
}

TEST_F(PeerBindingTest, OnlyAnInProcessLinkCountsAsLocal) {
    EXPECT_TRUE(peer.IsRemote());
    auto* link = new LoopbackTransport;
    // Only the receiving side is replaced; the sending side is still the capture transport, so the
    // receiving transport decides the answer.
    peer.SetReceiveTransport(link);
    EXPECT_FALSE(peer.IsRemote());
    link->Release();
}

struct LengthCase {
    int32_t type;
    // The fewest payload bytes with which the handler is called; 0 for types that accept an empty
    // payload.
    uint32_t minimum;
    const char* handler;
};

class PayloadLengthTest : public PeerTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(PayloadLengthTest, AShorterPayloadNeverReachesTheHandler) {
    const LengthCase& c = GetParam();
    // With a minimum of 0 there is no shorter payload, and the unsigned subtraction would wrap to
    // 4294967295.
    if (c.minimum > 0) {
        peer.Receive(kUnsequenced, 10, c.type, std::vector<uint8_t>(c.minimum - 1, 0));
        EXPECT_EQ(peer.Count(c.handler), 0u);
    }
    // The zero bytes also give a count of 0 where a type carries one, so the 18 bytes of type 18
    // need no entries after them.
    peer.Receive(kUnsequenced, 10, c.type, std::vector<uint8_t>(c.minimum, 0));
    EXPECT_EQ(peer.Count(c.handler), 1u);
}

// The handler name becomes the test's name, so each one must be unique and made of characters that
// gtest accepts there.
INSTANTIATE_TEST_SUITE_P(EveryType, PayloadLengthTest,
                         ::testing::Values(LengthCase{1, 8, "UpdateHeader"}, LengthCase{2, 8, "InitialUpdate"},
                                           LengthCase{3, 0, "SendReady"}, LengthCase{4, 0, "ClientStarted"},
                                           LengthCase{5, 12, "Acknowledge"}, LengthCase{6, 0, "InitialUpdateReceived"},
                                           LengthCase{7, 0, "ClientReady"}, LengthCase{8, 0, "ConsoleCommand"},
                                           LengthCase{9, 8, "EntityState"}, LengthCase{10, 8, "Ping"},
                                           LengthCase{11, 4, "PingReply"}, LengthCase{17, 0, "StatsRequest"},
                                           LengthCase{18, 18, "MissionStatus"}, LengthCase{21, 1, "MissionStats"},
                                           LengthCase{23, 12, "DialogLine"}, LengthCase{24, 18, "MissionResultsStatus"},
                                           LengthCase{25, 4, "PromptMessage"}, LengthCase{26, 51, "Chat"},
                                           LengthCase{45, 0, "JoinRequest"}, LengthCase{46, 8, "DirectLinkOffer"},
                                           LengthCase{47, 0, "DirectLinkUp"}, LengthCase{48, 0, "NoDirectLink"},
                                           LengthCase{49, 6, "EntityUpdateB"}, LengthCase{50, 9, "ClientEntityUpdate"},
                                           LengthCase{51, 196, "ObjectiveRecord"}, LengthCase{52, 0, "Message52"},
                                           LengthCase{53, 0, "Message53"}, LengthCase{54, 0, "ConnectionLost"},
                                           LengthCase{55, 12, "UserNotice"}, LengthCase{58, 0, "LeaveGame"},
                                           LengthCase{60, 0, "ServerGone"}, LengthCase{88, 15, "ShotTrace"},
                                           LengthCase{89, 31, "PlayerControl"}, LengthCase{94, 12, "ScoreChange"}),
                         [](const auto& info) { return std::string(info.param.handler); });

TEST_F(PeerTest, AMissionStatusWhoseCountOverrunsThePayloadIsDropped) {
    // The count sits at offset 16 of an 18-byte fixed part, and 16 bytes follow for the entries. A
    // count of 2 fits in them and a count of 3 does not.
    std::vector<uint8_t> payload(18 + 16, 0);
    PutU16(payload.data() + 16, 3);
    peer.Receive(kUnsequenced, 10, 18, payload);
    EXPECT_EQ(peer.Count("MissionStatus"), 0u);
    PutU16(payload.data() + 16, 2);
    peer.Receive(kUnsequenced, 10, 18, payload);
    ASSERT_EQ(peer.Count("MissionStatus"), 1u);
    EXPECT_EQ(peer.calls.back().length, 2u);
}

TEST_F(PeerTest, ShotTracesAreCountedFromThePayloadsLength) {
    // 44 bytes less the fixed 15 leave 29, which holds three traces of 8 bytes; the last 5 bytes
    // are ignored. Exactly 15 bytes still reach the handler, with a count of 0.
    peer.Receive(kUnsequenced, 10, 88, std::vector<uint8_t>(15 + 8 * 3 + 5, 0));
    peer.Receive(kUnsequenced, 10, 88, std::vector<uint8_t>(15, 0));
    ASSERT_EQ(peer.calls.size(), 2u);
    EXPECT_EQ(peer.calls[0].length, 3u);
    EXPECT_EQ(peer.calls[1].length, 0u);
}

TEST_F(PeerTest, AnObjectiveRecordArrivesUnpacked) {
    MissionObjective original;
    original.characterName.Assign("Suspect_1");
    original.requiredCount = 2;
    uint8_t packed[kPackedObjectiveSize];
    PackedObjective(original).Write(packed);
    peer.Receive(kUnsequenced, 10, 51, std::vector<uint8_t>(packed, packed + sizeof packed));
    ASSERT_TRUE(peer.objective);
    EXPECT_STREQ(peer.objective->characterName.Text(), "Suspect_1");
    EXPECT_EQ(peer.objective->requiredCount, 2);
}

TEST_F(PeerTest, PlayerControlNamesTheSender) {
    // Sender 4 differs from the 10 used in the neighbouring tests, so the id must come from this
    // message.
    peer.Receive(kUnsequenced, 4, 89, std::vector<uint8_t>(31, 0));
    EXPECT_EQ(peer.controlSender, 4);
}

TEST_F(PeerTest, AFragmentShorterThanItsHeaderIsDropped) {
    // Five bytes are one short of the six-byte header, so nothing may be counted as a received
    // part.
    peer.Receive(kUnsequenced, 10, 0, Bytes({1, 0, 1, 0, 1}));
    EXPECT_EQ(peer.Reassembler().PartsReceived(), 0);
    // A full header with a whole record of type 7 behind it. This single fragment completes the
    // message, and the record inside is dispatched at once.
    std::vector<uint8_t> fragment = Bytes({1, 0, 1, 0, 1, 0});
    const auto record = Record(7, {});
    fragment.insert(fragment.end(), record.begin(), record.end());
    peer.Receive(kUnsequenced, 10, 0, fragment);
    EXPECT_EQ(peer.Count("ClientReady"), 1u);
}

} // namespace
