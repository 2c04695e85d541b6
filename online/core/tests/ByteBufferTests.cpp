/*
 * Checks how a buffer comes by its bytes: from text, by copying a block, or by taking a block
 * over.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/Memory.h"
#include "online/core/ByteBuffer.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {
namespace {

TEST(ByteBuffer, FromTextKeepsTheTerminatingNul) {
    SmartPtr<ByteBuffer> buffer(new ByteBuffer("abc"));
    ASSERT_EQ(buffer->GetLength(), 4u);
    // Comparing four bytes includes the NUL.
    EXPECT_EQ(std::memcmp(buffer->GetData(), "abc", 4), 0);
    EXPECT_EQ(buffer->GetData()[3], 0);
}

TEST(ByteBuffer, FromNullTextIsEmpty) {
    SmartPtr<ByteBuffer> buffer(new ByteBuffer(static_cast<const char*>(nullptr)));
    EXPECT_EQ(buffer->GetLength(), 0u);
    EXPECT_EQ(buffer->GetData(), nullptr);
}

TEST(ByteBuffer, CopiesUnlessItTakesTheBlock) {
    uint8_t bytes[3] = {1, 2, 3};
    SmartPtr<ByteBuffer> copy(new ByteBuffer(bytes, 3, false));
    // Changing the source afterwards shows that the buffer holds bytes of its own.
    bytes[0] = 9;
    EXPECT_EQ(copy->GetData()[0], 1);
    EXPECT_NE(copy->GetData(), bytes);

    // The buffer will free this block, so it must come from the allocator and must not be freed
    // here as well.
    auto* block = static_cast<uint8_t*>(TrackedNew(3));
    std::memcpy(block, bytes, 3);
    SmartPtr<ByteBuffer> adopted(new ByteBuffer(block, 3, true));
    EXPECT_EQ(adopted->GetData(), block); // freed with the buffer
    EXPECT_EQ(adopted->GetLength(), 3u);
}

} // namespace
} // namespace QenAPI
