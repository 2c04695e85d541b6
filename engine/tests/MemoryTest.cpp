/*
 * Checks the tracked allocator through the running byte count that GetAllocatedBytes reports. Each
 * counting test reads that number first and compares against it, so blocks still held from
 * elsewhere don't matter. The last two tests ask for a block that can't exist, with and without a
 * game, and expect the process to end with code 1.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "SpineFixture.h"
#include "engine/Memory.h"
#include "platform/headless.h"
#include "platform/process.h"

TEST(TrackedMemory, NewAndDeleteReturnTheCountToWhereItWas) {
    size_t before = GetAllocatedBytes();
    void* a = TrackedNew(100);
    void* b = TrackedNew(0);
    // The count holds the sizes asked for: 100 and 0 add 100, with nothing for bookkeeping.
    EXPECT_EQ(GetAllocatedBytes(), before + 100);
    TrackedDelete(a);
    TrackedDelete(b);
    EXPECT_EQ(GetAllocatedBytes(), before);
}

TEST(TrackedMemory, AZeroSizeBlockIsABlockOfItsOwn) {
    size_t before = GetAllocatedBytes();
    auto* a = static_cast<unsigned char*>(TrackedNew(0));
    auto* b = static_cast<unsigned char*>(TrackedNew(0));
    // Both blocks are alive, so they need different addresses although neither adds to the count.
    EXPECT_NE(a, b);
    EXPECT_EQ(GetAllocatedBytes(), before);
    // The sanitizer build reports a pointer past its allocation here.
    *a = 1;
    *b = 2;
    EXPECT_EQ(*a, 1);
    TrackedDelete(a);
    TrackedDelete(b);
    EXPECT_EQ(GetAllocatedBytes(), before);
}

TEST(TrackedMemory, DeleteOfNullChangesNothing) {
    size_t before = GetAllocatedBytes();
    TrackedDelete(nullptr);
    EXPECT_EQ(GetAllocatedBytes(), before);
}

TEST(TrackedMemory, BlocksAreAlignedForAnyType) {
    for (size_t size : {1u, 3u, 8u, 24u, 4096u}) {
        void* block = TrackedNew(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
        TrackedDelete(block);
    }
}

TEST(TrackedMemory, TrackedObjectsAreCounted) {
    struct Thing : TrackedObject {
        double values[4];
    };
    size_t before = GetAllocatedBytes();
    Thing* thing = new Thing;
    EXPECT_EQ(GetAllocatedBytes(), before + sizeof(Thing));
    delete thing;
    Thing* many = new Thing[3];
    // At least, not equal, because an array new may ask for extra room to store the number of
    // elements.
    EXPECT_GE(GetAllocatedBytes(), before + 3 * sizeof(Thing));
    delete[] many;
    EXPECT_EQ(GetAllocatedBytes(), before);
}

using TrackedMemoryExhausted = SpineTest;

TEST_F(TrackedMemoryExhausted, WithoutAGameEndsTheProcessWithCode1SayingWhy) {
    testing::internal::CaptureStderr();
    try {
        // So near the top that adding a header would wrap around: with 16 bytes more, the sum
        // would be 11 and a tiny allocation would succeed.
        TrackedNew(SIZE_MAX - 4);
        ADD_FAILURE() << "returned";
    } catch (const plat::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "out of memory\n");
}

TEST_F(TrackedMemoryExhausted, WithAGameReportsOutOfMemoryAsAFatalError) {
    MakeReadyGame();
    try {
        TrackedNew(SIZE_MAX - 4);
        FAIL() << "returned";
    } catch (const plat::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    auto boxes = plat::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Out of memory");
    // The shortage takes the same way out as other fatal errors, so the game is gone too.
    EXPECT_EQ(gEngineGlobals->game, nullptr);
}
