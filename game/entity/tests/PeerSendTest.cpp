/*
 * Tests how a peer chooses between one message and fragments, and between stream and datagram, for
 * what it sends. A capturing transport keeps the sent messages with their modes, so most checks
 * are on sizes, headers and sequence numbers. A reliable stream stays whole up to 256000 bytes; a
 * non-reliable one is cut into datagram parts below 16000 and goes whole over the stream from
 * there on. A small entity update goes without a fragment header and keeps its own type.
 */
#include <gtest/gtest.h>

#include "PeerTestSupport.h"
#include "game/entity/FragmentReassembler.h"
#include "game/entity/LoopbackTransport.h"
#include "game/entity/UpdateStream.h"

namespace {

class PeerSendTest : public PeerTest {
protected:
    // A stream of one record whose whole size is the given one.
    static void FillStream(UpdateStream& stream, uint32_t size, int mode) {
        // The record's own header takes four bytes, so the size must be at least 4 or the
        // subtraction wraps.
        const auto bytes = Filled(size - 4);
        stream.AddRecord(9, bytes.data(), size - 4, nullptr, 0, mode);
    }
    // Meant for messages of type 0, whose payload begins with a fragment header.
    FragmentHeader HeaderOf(size_t i) const { return ReadFragmentHeader(send->sent[i].message->payload.Data()); }
    uint32_t PartBytes(size_t i) const { return send->sent[i].message->payload.Size() - kFragmentHeaderSize; }
};

TEST_F(PeerSendTest, AReliableStreamOfUpTo256000BytesGoesAsOneStreamMessage) {
    UpdateStream stream;
    FillStream(stream, 256000, 1);
    EXPECT_EQ(peer.SendStream(2, 10, stream), 1);
    ASSERT_EQ(send->sent.size(), 1u);
    EXPECT_EQ(send->sent[0].mode, kSendStream);
    EXPECT_EQ(send->sent[0].message->type, 0);
    EXPECT_EQ(HeaderOf(0).part, 1);
    EXPECT_EQ(HeaderOf(0).count, 1);
    EXPECT_EQ(PartBytes(0), 256000u);
}

TEST_F(PeerSendTest, ALargerReliableStreamGoesAsFragmentsOverTheStream) {
    UpdateStream stream;
    FillStream(stream, 256001, 1);
    peer.SendStream(2, 10, stream);
    // The part count is size / 496 + 1: 256001 bytes give 516 full parts and a last one of 65, so
    // 517.
    ASSERT_EQ(send->sent.size(), 256001u / 496 + 1);
    for (const auto& sent : send->sent)
        EXPECT_EQ(sent.mode, kSendStream);
}

TEST_F(PeerSendTest, ANonReliableStreamOfExactly992BytesGoesAsPartsOf496And496And0) {
    UpdateStream stream;
    FillStream(stream, 992, 0);
    peer.SendStream(2, 10, stream);
    ASSERT_EQ(send->sent.size(), 3u);
    // The same rule gives 992 / 496 + 1 = 3, so an exact multiple ends with an empty part.
    const uint32_t expected[] = {496, 496, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(PartBytes(i), expected[i]);
        EXPECT_EQ(HeaderOf(i).part, i + 1);
        EXPECT_EQ(HeaderOf(i).count, 3);
        EXPECT_EQ(HeaderOf(i).streamId, 0);
        EXPECT_EQ(send->sent[i].mode, kSendDatagram);
        // Sixteen bytes of headers come on top of each part, which makes 512 for a full one.
        EXPECT_EQ(send->sent[i].message->FrameSize(), i < 2 ? 512u : 16u);
    }
    EXPECT_NE(send->sent[0].message->sequence, send->sent[1].message->sequence);
}

TEST_F(PeerSendTest, ANonReliableStreamFrom16000BytesOnGoesAsOneStreamMessage) {
    UpdateStream below, at;
    FillStream(below, 15999, 0);
    FillStream(at, 16000, 0);
    peer.SendStream(2, 10, below);
    const size_t parts = send->sent.size();
    // That is 33 parts: 32 full ones and a last one of 127 bytes.
    EXPECT_EQ(parts, 15999u / 496 + 1);
    peer.SendStream(2, 10, at);
    ASSERT_EQ(send->sent.size(), parts + 1);
    EXPECT_EQ(send->sent.back().mode, kSendStream);
    EXPECT_EQ(HeaderOf(parts).streamId, 1); // each stream takes the next id
}

TEST_F(PeerSendTest, AHundredByteEntityUpdateGoesAsOneDatagramAndA600ByteOneAsFragments) {
    EntityUpdateBuffer small(1, 0, 0, false);
    const auto bytes = Filled(600);
    small.Append(bytes.data(), 94);
    peer.SendEntityUpdate(2, 10, small);
    ASSERT_EQ(send->sent.size(), 1u);
    EXPECT_EQ(send->sent[0].message->type, 49);
    EXPECT_EQ(send->sent[0].mode, kSendDatagram);
    EXPECT_EQ(send->sent[0].message->payload.Size(), 100u);

    EntityUpdateBuffer large(2, 0, 0, true);
    // The client form's header is 9 bytes, so the update is 600. Sent as fragments it becomes a
    // record with a four-byte header, 604 bytes in parts of 496 and 108.
    large.Append(bytes.data(), 591);
    peer.SendEntityUpdate(2, 10, large);
    ASSERT_EQ(send->sent.size(), 3u);
    EXPECT_EQ(send->sent[1].message->type, 0);
    EXPECT_EQ(HeaderOf(1).count, 2);
    EXPECT_EQ(PartBytes(1) + PartBytes(2), 604u);
}

TEST_F(PeerSendTest, AnEntityUpdateOf501BytesIsTheLargestSingleDatagram) {
    EntityUpdateBuffer buffer(1, 0, 0, false);
    const auto bytes = Filled(600);
    // With the six-byte server header this is 501 bytes. One more makes 502, which no longer goes
    // alone: as a record it is 506 bytes in two parts, hence three messages in all.
    buffer.Append(bytes.data(), 495);
    peer.SendEntityUpdate(2, 10, buffer);
    buffer.Append(bytes.data(), 1);
    peer.SendEntityUpdate(2, 10, buffer);
    ASSERT_EQ(send->sent.size(), 3u);
    EXPECT_EQ(send->sent[0].message->type, 49);
    EXPECT_EQ(send->sent[1].message->type, 0);
}

TEST_F(PeerSendTest, FragmentsReassembleIntoTheRecordsThatWereSent) {
    UpdateStream stream;
    const auto first = Filled(1500, 3);
    const auto second = Filled(20, 9);
    stream.AddRecord(9, first.data(), 1500, nullptr, 0, 0);
    stream.AddRecord(3, second.data(), 20, nullptr, 0, 0);
    peer.SendStream(2, 10, stream);
    RecordingTarget far;
    FragmentReassembler reassembler(far);
    for (const auto& sent : send->sent) {
        const NetMessage& m = *sent.message;
        // The two records take 1528 bytes in four parts. The reassembler wants the fragment header
        // and the data behind it as separate pointers, and gives the records back as separate
        // messages.
        reassembler.AddPart(m.sequence, m.target, m.sender, m.type, m.payload.Data(),
                            m.payload.Data() + kFragmentHeaderSize, m.payload.Size() - kFragmentHeaderSize, 0, 0);
    }
    ASSERT_EQ(far.received.size(), 2u);
    EXPECT_EQ(far.received[0].payload, first);
    EXPECT_EQ(far.received[1].payload, second);
}

TEST_F(PeerSendTest, TheInProcessLinkSendsEveryStreamAsOneMessage) {
    RecordingTarget far;
    auto* link = new LoopbackTransport;
    link->Open(&far.inbox);
    peer.Connect(3, link, link);
    UpdateStream stream;
    // Over datagrams these 5000 bytes would take 11 parts.
    FillStream(stream, 5000, 0);
    peer.SendStream(2, 10, stream);
    EXPECT_EQ(far.inbox.Count(), 1);
    link->Release();
}

TEST_F(PeerSendTest, SendMessageAppendsTheSecondDataAndNumbersEachMessage) {
    // The number after 65535 wraps to 0 in 16 bits.
    setup.sequence = 65535;
    const auto a = Bytes({1, 2});
    const auto b = Bytes({3});
    peer.SendMessage(10, 3, 26, a.data(), 2, b.data(), 1, kSendStream);
    peer.SendMessage(10, 3, 26, nullptr, 0, b.data(), 1, kSendDatagram);
    ASSERT_EQ(send->sent.size(), 2u);
    EXPECT_EQ(send->sent[0].message->sequence, 65535);
    EXPECT_EQ(send->sent[0].message->payload.Size(), 3u);
    EXPECT_EQ(send->sent[0].mode, kSendStream);
    EXPECT_EQ(send->sent[1].message->sequence, 0);
    EXPECT_EQ(send->sent[1].message->payload.Size(), 0u); // a second part needs a first
}

TEST_F(PeerSendTest, APeerWithoutATransportSendsNothing) {
    // This peer is not connected, so both calls below return 0, even for a reliable stream.
    RecordingPeer lonely;
    UpdateStream stream;
    FillStream(stream, 100, 1);
    EXPECT_EQ(lonely.SendStream(2, 10, stream), 0);
    EXPECT_EQ(lonely.SendMessage(10, 3, 7, nullptr, 0, nullptr, 0, kSendDatagram), 0);
}

} // namespace
