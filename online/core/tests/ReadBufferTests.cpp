/*
 * Checks a reader that walks a byte array handed to it with its size, taking little-endian
 * numbers, length fields of a chosen width, and strings or blocks that follow such a field. Each
 * test builds its input with Bytes, reads from the front, and checks the results, the offset or
 * the exception. The offset links the calls: a read starts where the last successful one stopped,
 * and Rewind returns to the start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/core/ReadBuffer.h"

namespace QenAPI {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

TEST(ReadBuffer, ReadsLittleEndianValuesInOrder) {
    // The first byte is 2, so ReadBool has to accept a nonzero byte other than 1. The nine bytes
    // are used up as 1 + 1 + 2 + 4 + 1.
    auto bytes = Bytes({0x02, 0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00});
    ReadBuffer reader(bytes.data(), uint32_t(bytes.size()));
    EXPECT_TRUE(reader.ReadBool());
    EXPECT_EQ(reader.ReadByte(), 0x01);
    EXPECT_EQ(reader.ReadShort(), 0x1234);
    EXPECT_EQ(reader.ReadLong(), 0x12345678u);
    EXPECT_FALSE(reader.ReadBool());
    EXPECT_EQ(reader.Remaining(), 0u);
    reader.Rewind();
    EXPECT_EQ(reader.GetOffset(), 0u);
}

TEST(ReadBuffer, ReadPastTheEndThrowsAndLeavesTheOffset) {
    auto bytes = Bytes({1, 2, 3});
    ReadBuffer reader(bytes.data(), 3);
    reader.ReadByte();
    // A plain try block, since the message is compared as well as the type.
    try {
        reader.ReadLong();
        FAIL() << "no exception";
    } catch (const ReadBufferException& e) {
        EXPECT_STREQ(e.what(), "Attempt to read past end of buffer.");
    }
    EXPECT_EQ(reader.GetOffset(), 1u);
    // Two bytes were left when four were asked for. With the offset still at 1, the short takes
    // 0x02 and 0x03, low byte first.
    EXPECT_EQ(reader.ReadShort(), 0x0302);
    EXPECT_THROW(reader.ReadByte(), ReadBufferException);
}

TEST(ReadBuffer, ReadLengthIsSignedForOneAndTwoBytes) {
    struct Case {
        int fieldSize;
        std::vector<uint8_t> bytes;
        int32_t value;
        uint32_t offsetAfter;
    };
    // One and two byte fields are sign-extended: 0x00, 0x80 is 0x8000, read as -32768. A width
    // other than 1, 2 or 4 gives 0 and consumes nothing.
    const Case cases[] = {
        {1, Bytes({0xFF}), -1, 1},
        {1, Bytes({0x7F}), 127, 1},
        {2, Bytes({0xFF, 0xFF}), -1, 2},
        {2, Bytes({0x00, 0x80}), -32768, 2},
        {4, Bytes({0x10, 0x00, 0x00, 0x00}), 16, 4},
        {4, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), -1, 4},
        {3, Bytes({0x10, 0x00, 0x00}), 0, 0},
        {0, Bytes({0x10}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fieldSize);
        ReadBuffer reader(c.bytes.data(), uint32_t(c.bytes.size()));
        EXPECT_EQ(reader.ReadLength(c.fieldSize), c.value);
        EXPECT_EQ(reader.GetOffset(), c.offsetAfter);
    }
}

TEST(ReadBuffer, NegativeLengthMakesTheStringReadThrow) {
    auto bytes = Bytes({0xFF, 'a', 'b'});
    ReadBuffer reader(bytes.data(), 3);
    EXPECT_EQ(reader.ReadLength(1), -1);
    // Back to the length byte, so that ReadString parses the same 0xFF itself.
    reader.Rewind();
    std::string text = "kept";
    EXPECT_THROW(reader.ReadString(text, 1), ReadBufferException);
    EXPECT_EQ(text, "kept");
}

TEST(ReadBuffer, ReadsAStringAfterItsLengthField) {
    auto bytes = Bytes({0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'});
    ReadBuffer reader(bytes.data(), 7);
    // Filled beforehand to show that the read replaces the text instead of appending to it.
    std::string text = "old contents";
    reader.ReadString(text, 4);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(reader.GetOffset(), 7u);
}

TEST(ReadBuffer, StringLongerThanWhatRemainsThrows) {
    auto bytes = Bytes({0x05, 'a', 'b'});
    ReadBuffer reader(bytes.data(), 3);
    std::string text;
    EXPECT_THROW(reader.ReadString(text, 1), ReadBufferException);
}

TEST(ReadBuffer, ReadsAWideStringCountedInCharacters) {
    // The count of 2 means four bytes here, and each character has its low byte first: 0xE9, 0x20
    // is 0x20E9.
    auto bytes = Bytes({0x02, 0x00, 0x41, 0x00, 0xE9, 0x20});
    ReadBuffer reader(bytes.data(), uint32_t(bytes.size()));
    std::u16string text;
    reader.ReadWString(text, 2);
    EXPECT_EQ(text, std::u16string({u'A', u'\x20E9'}));
}

TEST(ReadBuffer, WideCountWhoseByteSizeWrapsThrows) {
    // 0x80000001 characters are 2 bytes once doubled in 32 bits.
    auto bytes = Bytes({0x01, 0x00, 0x00, 0x80, 'a', 0});
    ReadBuffer reader(bytes.data(), uint32_t(bytes.size()));
    std::u16string text;
    // Exactly two bytes follow the count, so a check against the wrapped size would let this read
    // pass.
    EXPECT_THROW(reader.ReadWString(text, 4), ReadBufferException);
    EXPECT_TRUE(text.empty());
}

TEST(ReadBuffer, ReadsACopyAsAByteBuffer) {
    auto bytes = Bytes({0x02, 0x00, 7, 8, 9});
    ReadBuffer reader(bytes.data(), uint32_t(bytes.size()));
    // The argument is the width of the length field, not the number of bytes to read.
    SmartPtr<ByteBuffer> block = reader.ReadByteBuffer(2);
    ASSERT_EQ(block->GetLength(), 2u);
    EXPECT_NE(block->GetData(), bytes.data() + 2);
    EXPECT_EQ(block->GetData()[1], 8);
    EXPECT_EQ(reader.GetOffset(), 4u);
}

TEST(ReadBuffer, EmptyBufferThrowsOnAnyRead) {
    ReadBuffer reader;
    EXPECT_THROW(reader.ReadByte(), ReadBufferException);
    // Asking for zero bytes passes no end, so it returns null instead of throwing.
    EXPECT_EQ(reader.ReadBytes(0), nullptr);
}

} // namespace
} // namespace QenAPI
