/*
 * Checks a writer that builds little-endian messages, with an optional length field at the front.
 * The field is reserved at construction and filled in by ToByteBuffer, which either copies the
 * bytes or hands over the block and leaves the writer ready for a new message. Misuse ends a debug
 * build, so those tests check the resulting bytes in release builds alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/core/ReadBuffer.h"
#include "online/core/WriteBuffer.h"

namespace QenAPI {
namespace {

std::vector<uint8_t> Contents(const SmartPtr<ByteBuffer>& buffer) {
    return std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + buffer->GetLength());
}

TEST(WriteBuffer, LengthFieldCountsItselfOrNot) {
    struct Case {
        uint8_t fieldSize;
        bool countsItself;
        std::vector<uint8_t> bytes;
    };
    // The short adds two bytes, low byte first. A four-byte field that counts itself therefore
    // holds 4 + 2 = 6, one that does not holds 2, and size 0 means no field at all.
    const Case cases[] = {
        {4, true, {0x06, 0x00, 0x00, 0x00, 0x34, 0x12}},
        {4, false, {0x02, 0x00, 0x00, 0x00, 0x34, 0x12}},
        {2, true, {0x04, 0x00, 0x34, 0x12}},
        {1, true, {0x03, 0x34, 0x12}},
        {1, false, {0x02, 0x34, 0x12}},
        {0, true, {0x34, 0x12}},
    };
    for (const Case& c : cases) {
        // The rows share one test, so the trace tells which of them failed.
        SCOPED_TRACE(testing::Message() << int(c.fieldSize) << (c.countsItself ? " counts itself" : ""));
        WriteBuffer writer(c.fieldSize, c.countsItself);
        writer.AppendShort(0x1234);
        EXPECT_EQ(Contents(writer.ToByteBuffer(false)), c.bytes);
    }
}

TEST(WriteBuffer, FirstAppendAllocates32AndGrowthDoubles) {
    WriteBuffer writer(0, true);
    EXPECT_EQ(writer.GetCapacity(), 0u);
    writer.AppendByte(1);
    EXPECT_EQ(writer.GetCapacity(), 32u);

    WriteBuffer big(0, true);
    std::vector<uint8_t> bytes(33, 0xAB);
    // 33 bytes do not fit into 32, so the capacity doubles to 64. Another 32 make 65, one too
    // many, and it doubles to 128.
    big.AppendBytes(bytes.data(), 33);
    EXPECT_EQ(big.GetCapacity(), 64u);
    big.AppendBytes(bytes.data(), 32);
    EXPECT_EQ(big.GetCapacity(), 128u);
    EXPECT_EQ(big.GetLength(), 65u);
}

TEST(WriteBuffer, ReservesItsLengthFieldFromTheStart) {
    WriteBuffer writer(4, true);
    EXPECT_EQ(writer.GetLength(), 4u);
    EXPECT_EQ(writer.GetCapacity(), 32u);
}

TEST(WriteBuffer, TakingTheBlockLeavesAnEmptyWriterWithItsFieldReserved) {
    WriteBuffer writer(2, true);
    writer.AppendLong(0xDDCCBBAA);
    // Kept for comparing addresses: the same pointer in the taken buffer shows that the block was
    // handed over and not copied.
    const uint8_t* block = writer.GetData();
    SmartPtr<ByteBuffer> taken = writer.ToByteBuffer(true);

    EXPECT_EQ(taken->GetData(), block);
    EXPECT_EQ(Contents(taken), (std::vector<uint8_t>{0x06, 0x00, 0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(writer.GetLength(), 2u);
    EXPECT_NE(writer.GetData(), block);

    writer.AppendByte(7);
    // The new message counts from its own start: two bytes of field and one of content make 3.
    EXPECT_EQ(Contents(writer.ToByteBuffer(false)), (std::vector<uint8_t>{0x03, 0x00, 0x07}));
}

TEST(WriteBuffer, CopyLeavesTheWriterAsItWas) {
    WriteBuffer writer(1, true);
    writer.AppendByte(5);
    SmartPtr<ByteBuffer> copy = writer.ToByteBuffer(false);
    EXPECT_NE(copy->GetData(), writer.GetData());
    writer.AppendByte(6);
    // The length is worked out anew at each call: the earlier copy had 2 in its field, this one
    // has 3.
    EXPECT_EQ(Contents(writer.ToByteBuffer(false)), (std::vector<uint8_t>{0x03, 5, 6}));
}

TEST(WriteBuffer, ValuesReadBackThroughAReadBuffer) {
    WriteBuffer writer(0, true);
    // Built from a string literal, the buffer includes the terminating NUL, so it reads back below
    // as three bytes ending in 0.
    SmartPtr<ByteBuffer> block(new ByteBuffer("xy"));
    writer.AppendBool(true);
    writer.AppendString("hello", 2);
    writer.AppendWString(u"h\x00E9", 1);
    writer.AppendBuffer(block.get(), 4);
    // A null buffer is written as a length of zero, so the reader gets an empty buffer and the
    // values after it stay aligned.
    writer.AppendBuffer(nullptr, 4);
    writer.AppendLength(9, 3); // no such field size: nothing
    writer.AppendLong(0xCAFEF00D);
    SmartPtr<ByteBuffer> message = writer.ToByteBuffer(true);

    // The format carries no type marks, so values must be read in the order and with the field
    // sizes used to write them.
    ReadBuffer reader(message->GetData(), message->GetLength());
    std::string text;
    std::u16string wide;
    EXPECT_TRUE(reader.ReadBool());
    reader.ReadString(text, 2);
    EXPECT_EQ(text, "hello");
    reader.ReadWString(wide, 1);
    EXPECT_EQ(wide, u"h\x00E9");
    SmartPtr<ByteBuffer> readBlock = reader.ReadByteBuffer(4);
    ASSERT_EQ(readBlock->GetLength(), 3u);
    EXPECT_EQ(readBlock->GetData()[2], 0);
    EXPECT_EQ(reader.ReadByteBuffer(4)->GetLength(), 0u);
    EXPECT_EQ(reader.ReadLong(), 0xCAFEF00Du);
    // Nothing left over also shows that AppendLength with size 3 wrote no bytes.
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(WriteBuffer, OverwritesBytesAlreadyWritten) {
    WriteBuffer writer(0, true);
    writer.AppendLong(0);
    writer.SetByteAt(0, 0x11);
    // The low byte 0x22 goes to offset 2 and 0x33 to offset 3; offset 1 keeps its zero.
    writer.SetShortAt(2, 0x3322);
    EXPECT_EQ(Contents(writer.ToByteBuffer(false)), (std::vector<uint8_t>{0x11, 0x00, 0x22, 0x33}));
}

TEST(WriteBuffer, OverwritePastTheLengthIsRefused) {
    WriteBuffer writer(0, true);
    writer.AppendShort(0x0201);
    // A short at offset 1 would end at 3, past the length of 2. In a debug build the statement
    // runs in a child process that must die; with NDEBUG it runs here, and the checks below see
    // its effect.
    EXPECT_DEBUG_DEATH(writer.SetShortAt(1, 0xFFFF), "");
#ifdef NDEBUG
    EXPECT_EQ(writer.GetLength(), 2u);
    EXPECT_EQ(Contents(writer.ToByteBuffer(false)), (std::vector<uint8_t>{0x01, 0x02}));
#endif
}

TEST(WriteBuffer, SetLengthCutsTheEndOrClaimsBytes) {
    WriteBuffer writer(0, true);
    writer.AppendLong(0x04030201);
    writer.SetLength(2);
    EXPECT_EQ(Contents(writer.ToByteBuffer(false)), (std::vector<uint8_t>{0x01, 0x02}));
    // Growing the length claims bytes that nobody has written, so the caller has to fill them; the
    // test looks at length and capacity alone.
    writer.SetLength(100);
    EXPECT_EQ(writer.GetLength(), 100u);
    EXPECT_GE(writer.GetCapacity(), 100u);
    writer.Reserve(10); // never shrinks
    EXPECT_GE(writer.GetCapacity(), 100u);
}

TEST(WriteBuffer, LengthTooLargeForItsFieldKeepsTheLowBytes) {
    WriteBuffer writer(0, true);
    EXPECT_DEBUG_DEATH(writer.AppendLength(0x1234, 1), "too large");
#ifdef NDEBUG
    EXPECT_EQ(Contents(writer.ToByteBuffer(false)), (std::vector<uint8_t>{0x34}));
#endif
}

TEST(WriteBuffer, MessageTooLongForItsFieldKeepsTheLowBytes) {
    WriteBuffer writer(1, true);
    std::vector<uint8_t> bytes(300, 0);
    writer.AppendBytes(bytes.data(), uint32_t(bytes.size()));
    // Declared outside the macro so that the release check can read it. In a debug build the
    // assignment happens in the child process and this pointer stays null.
    SmartPtr<ByteBuffer> message;
    EXPECT_DEBUG_DEATH(message = writer.ToByteBuffer(false), "too long");
#ifdef NDEBUG
    // One byte of field and 300 of content make 301, or 0x12D, of which the field keeps 0x2D.
    EXPECT_EQ(message->GetData()[0], 301 & 0xFF);
#endif
}

} // namespace
} // namespace QenAPI
