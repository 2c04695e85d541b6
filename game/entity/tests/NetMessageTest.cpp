/*
 * Tests how a NetMessage is framed, filled and cloned, and how messages pass through the two
 * containers that hold them. A NetMessageQueue takes pushed messages and drains them into a
 * NetInbox, whose Dispatch hands them to the target's OnNetMessage. RecordingTarget keeps what it
 * was handed in received, so order and content can be compared after the pass. The container tests
 * tell messages apart by sequence number.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "game/entity/NetMessageQueue.h"

namespace {

TEST(NetMessageFrameTest, HeaderIsTenLittleEndianBytesBeforeThePayload) {
    // The header is sequence, target and sender in two bytes each, then a 32-bit word with the
    // payload length in its low 24 bits and the type in the top byte. Length 3 and type 49 give 03
    // 00 00 31, and sender -1 becomes FF FF.
    const std::vector<uint8_t> frame = Frame(0x1234, 10, -1, 49, Bytes({0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(frame, Bytes({0x34, 0x12, 0x0A, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x31, 0xAA, 0xBB, 0xCC}));
}

TEST(NetMessageFrameTest, ReadingWidensPeerIdsWithTheirSign) {
    // Sequence 65535 and target -1 have the same two bytes in the frame, so the test fails if
    // reading gives both fields the same signedness. Length 300 also needs the second length byte.
    const std::vector<uint8_t> frame = Frame(65535, -1, 10, 94, Filled(300));
    const FrameHeader header = ReadFrameHeader(frame.data());
    EXPECT_EQ(header.sequence, 65535);
    EXPECT_EQ(header.target, -1);
    EXPECT_EQ(header.sender, 10);
    EXPECT_EQ(header.type, 94);
    EXPECT_EQ(header.length, 300u);
}

TEST(NetMessageTest, SetAppendsTheDataAndForgetsTheOrigin) {
    NetMessage message;
    message.originAddress = 0x0100007F;
    message.originPort = 99;
    const auto first = Bytes({1, 2});
    message.Set(5, 10, 3, 8, first.data(), 2);
    message.Append(first.data(), 2);
    EXPECT_EQ(std::vector<uint8_t>(message.payload.Data(), message.payload.Data() + message.payload.Size()),
              Bytes({1, 2, 1, 2}));
    EXPECT_EQ(message.payload.GrowStep(), kMessageGrowStep);
    EXPECT_TRUE(message.IsFromThisProcess());
    EXPECT_EQ(message.originPort, 0);
}

TEST(NetMessageTest, NullDataLeavesAnEmptyPayload) {
    NetMessage message;
    // With a null data pointer the length of 40 is disregarded, so the frame is the bare header.
    message.Set(1, 10, 0, 6, nullptr, 40);
    EXPECT_EQ(message.payload.Size(), 0u);
    EXPECT_EQ(message.FrameSize(), kFrameHeaderSize);
}

TEST(NetMessageTest, CloneCopiesHeaderAndPayloadButNotTheOrigin) {
    auto original = MakeMessage(7, 2, 10, 26, Filled(60));
    original->originAddress = 0x0100007F;
    original->originPort = 1234;
    std::unique_ptr<NetMessage> copy(original->Clone());
    EXPECT_EQ(copy->sequence, 7);
    EXPECT_EQ(copy->target, 2);
    EXPECT_EQ(copy->sender, 10);
    EXPECT_EQ(copy->type, 26);
    ASSERT_EQ(copy->payload.Size(), 60u);
    // Different pointers mean the clone has payload storage of its own, so writing to one message
    // leaves the other as it was.
    EXPECT_NE(copy->payload.Data(), original->payload.Data());
    EXPECT_TRUE(copy->IsFromThisProcess());
    EXPECT_EQ(copy->originPort, 0);
}

class NetInboxTest : public ::testing::Test {
protected:
    RecordingTarget target;
};

TEST_F(NetInboxTest, DispatchDeliversInArrivalOrderAndEmptiesTheInbox) {
    target.inbox.Add(MakeMessage(1, 10, 0, 8, Bytes({'a'})));
    target.inbox.Add(MakeMessage(2, 10, 0, 8, {}));
    target.inbox.Dispatch();
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[0].sequence, 1);
    EXPECT_EQ(target.received[1].sequence, 2);
    EXPECT_TRUE(target.received[1].payload.empty()); // a null payload arrives with length 0
    EXPECT_EQ(target.inbox.Count(), 0);
}

// Appends one message to its own inbox while handling the first.
class EchoTarget : public RecordingTarget {
public:
    void OnNetMessage(uint32_t sequence, uint32_t to, uint32_t from, uint32_t type, const uint8_t* data,
                      uint32_t length, uintptr_t connection, uint32_t port) override {
        RecordingTarget::OnNetMessage(sequence, to, from, type, data, length, connection, port);
        // The base call has already recorded the message, so the size is 1 just for the first.
        // Without this check every delivery would add another message and the same Dispatch pass
        // would not end.
        if (received.size() == 1) inbox.Add(MakeMessage(99, 10, 0, 8, {}));
    }
};

TEST(NetInboxDispatchTest, AMessageAddedByAHandlerComesInTheSamePass) {
    EchoTarget target;
    target.inbox.Add(MakeMessage(1, 10, 0, 8, {}));
    target.inbox.Dispatch();
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[1].sequence, 99);
    EXPECT_EQ(target.inbox.Count(), 0);
}

TEST_F(NetInboxTest, MoveToAppendsToTheOtherInboxAndEmptiesThisOne) {
    RecordingTarget other;
    other.inbox.Add(MakeMessage(1, 10, 0, 8, {}));
    target.inbox.Add(MakeMessage(2, 10, 0, 8, {}));
    target.inbox.MoveTo(other.inbox);
    EXPECT_EQ(target.inbox.Count(), 0);
    ASSERT_EQ(other.inbox.Count(), 2);
    EXPECT_EQ(other.inbox.At(1)->sequence, 2);
}

TEST(NetMessageQueueTest, The51stPushDropsTheOldest) {
    NetMessageQueue queue;
    // The queue holds 50, so the push of 51 removes sequence 1 and the next Pop gives 2.
    for (uint16_t i = 1; i <= 51; ++i)
        queue.Push(MakeMessage(i, 10, 0, 8, {}));
    EXPECT_EQ(queue.Count(), 50);
    EXPECT_EQ(queue.Pop()->sequence, 2);
}

TEST(NetMessageQueueTest, PushTellsWhetherTheQueueWasEmpty) {
    NetMessageQueue queue;
    bool wasEmpty = false;
    // The flag describes the queue before the push, which is why it is true although the queue now
    // holds a message.
    queue.Push(MakeMessage(1, 10, 0, 8, {}), &wasEmpty);
    EXPECT_TRUE(wasEmpty);
    queue.Push(MakeMessage(2, 10, 0, 8, {}), &wasEmpty);
    EXPECT_FALSE(wasEmpty);
}

TEST(NetMessageQueueTest, PopOfAnEmptyQueueIsNull) {
    NetMessageQueue queue;
    EXPECT_EQ(queue.Pop(), nullptr);
}

TEST(NetMessageQueueTest, DrainMovesEverythingOldestFirst) {
    NetMessageQueue queue;
    RecordingTarget target;
    target.inbox.Add(MakeMessage(1, 10, 0, 8, {}));
    queue.Push(MakeMessage(2, 10, 0, 8, {}));
    queue.Push(MakeMessage(3, 10, 0, 8, {}));
    queue.DrainTo(target.inbox);
    EXPECT_EQ(queue.Count(), 0);
    ASSERT_EQ(target.inbox.Count(), 3);
    EXPECT_EQ(target.inbox.At(1)->sequence, 2);
    EXPECT_EQ(target.inbox.At(2)->sequence, 3);
}

} // namespace
