/*
 * Checks how single messages are cut out of a byte stream, either by a length prefix or by a CR LF
 * at the end of a line. A plain peer writes raw bytes and the socket under test receives with its
 * blocking calls. The prefix is little-endian, counts its own bytes, and has a size set on each
 * socket. Failing input matters as much as good input: the tests check what is left in the stream
 * and in the caller's pointer afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "online/core/RecvCRMsgOp.h"
#include "online/core/RecvMsgOp.h"
#include "online/core/SendOps.h"
#include "online/core/tests/SocketTestUtil.h"
#include "platform/threads.h"

namespace QenAPI {
namespace {

using test::Bytes;
using test::kLongWaitMs;
using test::StreamPair;
using test::Text;

// The lowest byte comes first and bytes beyond the size are dropped: 6 in two bytes gives 06 00.
std::string LittleEndian(uint32_t value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// Our socket reading what a plain peer writes.
class FramingTest : public ::testing::Test {
protected:
    void SetUp() override { socket = pair.Connect(); }
    void TearDown() override { socket->Close(); }

    // The peer writes the bytes (from a thread of its own, as they may not
    // fit the socket buffers) and we receive one framed message.
    WSStatus Receive(const std::string& bytes, SmartPtr<ByteBuffer>* message) {
        plat::Thread writer;
        writer.Start([&] { test::SendAllRaw(pair.peer(), bytes); });
        const WSStatus status = socket->RecvMsgBlock(message, kLongWaitMs);
        // The writer uses the caller's bytes by reference, so it has to end before this returns.
        writer.Join();
        return status;
    }

    StreamPair pair;
    SmartPtr<AsyncSocket> socket;
};

TEST_F(FramingTest, PrefixCountsItselfAndIsChecked) {
    struct Case {
        int prefixSize;
        uint32_t length;
        WSStatus expected;
    };
    // Prefixes of one and two bytes are read as signed numbers, so 0xFFFF is -1 and 0x80 is -128,
    // both too short. A length must exceed the prefix size: with four bytes, 4 is refused and 5
    // carries one byte of body.
    const Case cases[] = {
        {4, 4, WS_RecvMsg_InvalidMessageLength},      // an empty body
        {4, 5, WS_Success},                           // one byte
        {4, 255999, WS_Success},                      // the longest
        {4, 256000, WS_RecvMsg_InvalidMessageLength}, // one too long
        {4, 0xFFFFFFFFu, WS_RecvMsg_InvalidMessageLength},
        {2, 0xFFFF, WS_RecvMsg_InvalidMessageLength}, // -1
        {2, 0x7FFF, WS_Success},
        {1, 0x80, WS_RecvMsg_InvalidMessageLength}, // -128
        {1, 2, WS_Success},
        {1, 1, WS_RecvMsg_InvalidMessageLength},
    };
    for (const Case& c : cases) {
        socket->SetLengthFieldSize(static_cast<uint8_t>(c.prefixSize));
        const bool valid = c.expected == WS_Success;
        // For a valid length the prefix is subtracted, so 255999 leaves 255995 bytes. A refused
        // length gets one byte, enough to show where reading stopped.
        const uint32_t bodySize = valid ? c.length - c.prefixSize : 1;
        const std::string body(bodySize, 'b');
        SmartPtr<ByteBuffer> message;
        EXPECT_EQ(Receive(LittleEndian(c.length, c.prefixSize) + body, &message), c.expected)
            << c.prefixSize << " " << c.length;
        if (valid) {
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->GetLength(), bodySize);
        } else {
            EXPECT_EQ(message, nullptr);
            // Nothing past the prefix was read.
            SmartPtr<RecvBytesOp> next(new RecvBytesOp(1, socket));
            // Reading this byte also empties the stream. All cases share one connection, and a
            // leftover byte would be taken for the start of the next prefix.
            next->RunBlock(kLongWaitMs);
            EXPECT_EQ(Text(next->GetBytes()), "b");
        }
    }
}

TEST_F(FramingTest, LengthFieldSizeOtherThanOneTwoOrFourFailsAtOnce) {
    for (uint8_t size : {0, 3, 5, 8}) {
        socket->SetLengthFieldSize(size);
        SmartPtr<ByteBuffer> message;
        // The peer has sent nothing, so the error must come from checking the size and not from
        // reading.
        EXPECT_EQ(socket->RecvMsgBlock(&message, kLongWaitMs), WS_RecvMsg_InvalidLengthFieldSize) << int(size);
    }
}

TEST_F(FramingTest, MessagesArriveWhateverTheSizesOfTheReads) {
    // Three bytes a read splits even the four-byte prefix, so both prefix and body have to be
    // collected over several reads.
    plat::headless::SetSocketRecvLimit(socket->GetHandle(), 3);
    SmartPtr<ByteBuffer> message;
    ASSERT_EQ(Receive(test::Framed("first message") + test::Framed("second"), &message), WS_Success);
    EXPECT_EQ(Text(message), "first message");
    // Both messages were written together, so the first receive must not have taken any bytes of
    // the second.
    ASSERT_EQ(socket->RecvMsgBlock(&message, kLongWaitMs), WS_Success);
    EXPECT_EQ(Text(message), "second");
}

TEST_F(FramingTest, PeerClosingMidMessageEndsTheReceive) {
    // The prefix promises 16 bytes of body and only 5 arrive.
    test::SendAllRaw(pair.peer(), LittleEndian(20, 4) + "short");
    pair.ClosePeer();
    SmartPtr<ByteBuffer> message;
    EXPECT_EQ(socket->RecvMsgBlock(&message, kLongWaitMs), WS_AsyncSocket_Shutdown);
    EXPECT_EQ(message, nullptr);
}

// The outgoing step sees the whole message, prefix included; incoming the body only.
class RecordingTransform : public MsgTransform {
public:
    WSStatus TransformOutgoing(SmartPtr<ByteBuffer>* message) override {
        outgoing = Text(*message);
        return WS_Success;
    }
    WSStatus TransformIncoming(SmartPtr<ByteBuffer>* message) override {
        // The body is recorded before it is replaced. The replacement lets a test see that the
        // receiver gets what the transform produced.
        incoming = Text(*message);
        *message = Bytes("replaced");
        return WS_Success;
    }
    std::string outgoing;
    std::string incoming;
};

TEST_F(FramingTest, TransformsSeeThePrefixGoingOutAndTheBodyComingIn) {
    auto transform = std::make_unique<RecordingTransform>();
    // Kept because the socket owns the transform after the move; the pointer is good only while
    // the socket holds it.
    RecordingTransform* seen = transform.get();
    socket->AddTransform(std::move(transform));
    socket->SetLengthFieldSize(2);

    // The writer's prefix size has to agree with the size set on the socket. Two bytes of prefix
    // and four of text make the length 6.
    WriteBuffer writer(2, true);
    writer.AppendBytes("body", 4);
    ASSERT_EQ(socket->SendMsgBlock(writer.ToByteBuffer(true), kLongWaitMs), WS_Success);
    EXPECT_EQ(seen->outgoing, LittleEndian(6, 2) + "body");
    EXPECT_EQ(test::RecvRaw(pair.peer(), 6), LittleEndian(6, 2) + "body");

    SmartPtr<ByteBuffer> message;
    ASSERT_EQ(Receive(LittleEndian(7, 2) + "reply", &message), WS_Success);
    EXPECT_EQ(seen->incoming, "reply");
    EXPECT_EQ(Text(message), "replaced");
}

class LineTest : public FramingTest {
protected:
    // Writes on the calling thread, which suits short lines. The overlong line below gets a thread
    // of its own, since it may not fit the socket buffers.
    WSStatus ReceiveLine(const std::string& bytes, SmartPtr<ByteBuffer>* line) {
        test::SendAllRaw(pair.peer(), bytes);
        return socket->RecvCRMsgBlock(line, kLongWaitMs);
    }
};

TEST_F(LineTest, LineEndingInCrLfIsDeliveredWithANulInsteadOfTheEnd) {
    SmartPtr<ByteBuffer> line;
    ASSERT_EQ(ReceiveLine("hello\r\nnext", &line), WS_Success);
    // The explicit length keeps the NUL in the expected string: five letters and the NUL make six
    // bytes.
    EXPECT_EQ(Text(line), std::string("hello\0", 6));
}

TEST_F(LineTest, LoneLfOrCrKeepsReading) {
    SmartPtr<ByteBuffer> line;
    ASSERT_EQ(ReceiveLine("a\nb\rc\r\n", &line), WS_Success);
    EXPECT_EQ(Text(line), std::string("a\nb\rc\0", 6));
    ASSERT_EQ(ReceiveLine("\r\n", &line), WS_Success);
    // An empty line is still delivered, as a single NUL.
    EXPECT_EQ(Text(line), std::string("\0", 1));
}

TEST_F(LineTest, LineLongerThanTheCapFails) {
    SmartPtr<ByteBuffer> line;
    // The last byte that fits is the LF: a line of the cap, CR LF included, is taken.
    ASSERT_EQ(ReceiveLine(std::string(RecvCRMsgOp::kMaxLineLength - 2, 'x') + "\r\n", &line), WS_Success);
    // Two bytes of line end are replaced by one NUL, so a line of exactly the cap arrives one byte
    // shorter.
    EXPECT_EQ(line->GetLength(), RecvCRMsgOp::kMaxLineLength - 1);
    plat::Thread writer;
    writer.Start([&] { test::SendAllRaw(pair.peer(), std::string(RecvCRMsgOp::kMaxLineLength + 100, 'x')); });
    // No line end ever comes, so the receive gives up at the cap and does not go on collecting.
    EXPECT_EQ(socket->RecvCRMsgBlock(&line, kLongWaitMs), WS_RecvMsg_InvalidMessageLength);
    EXPECT_EQ(line->GetLength(), RecvCRMsgOp::kMaxLineLength - 1); // unchanged
    writer.Join();
}

TEST_F(LineTest, PeerClosingMidLineEndsTheReceive) {
    SmartPtr<ByteBuffer> line;
    test::SendAllRaw(pair.peer(), "partial");
    pair.ClosePeer();
    EXPECT_EQ(socket->RecvCRMsgBlock(&line, kLongWaitMs), WS_AsyncSocket_Shutdown);
    // The seven bytes that did arrive are not handed over as a line.
    EXPECT_EQ(line, nullptr);
}

} // namespace
} // namespace QenAPI
