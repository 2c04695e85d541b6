/*
 * Pins down the string class that owns one tracked heap block, or none when the text is empty. The
 * tests cover assigning, appending, taking over a block, copying, splitting and trimming, with
 * care for arguments that point into the string's own text. The last test compares the allocator's
 * byte count before and after a mix of these calls to show that the blocks are given back.
 */
#include <gtest/gtest.h>

#include "engine/Memory.h"
#include "game/data/Str.h"

#include <climits>
#include <cstring>
#include <utility>

namespace {

TEST(StrTest, EmptyTextIsNeverStoredAndReadsAsEmpty) {
    Str s("held");
    EXPECT_EQ(s.Assign(""), 0u);
    EXPECT_FALSE(s.HasBlock());
    // Without a block the text is still a valid empty string, so callers can read it without a
    // null check.
    ASSERT_NE(s.Text(), nullptr);
    EXPECT_STREQ(s.Text(), "");

    s.Assign("x");
    s.Assign(nullptr);
    EXPECT_FALSE(s.HasBlock());
    EXPECT_TRUE(Str().IsEmpty());
}

TEST(StrTest, AssignCopiesAndMayTakeItsOwnText) {
    Str s;
    EXPECT_EQ(s.Assign("hello world"), 11u);
    EXPECT_STREQ(s.Text(), "hello world");
    EXPECT_EQ(s.Assign(s.Text()), 11u) << "the same pointer leaves it as it is";
    // The source lies inside the block being replaced: offset 6 in "hello world" is "world". Its
    // characters must be taken before the old block is let go.
    EXPECT_EQ(s.Assign(s.Text() + 6), 5u);
    EXPECT_STREQ(s.Text(), "world");
}

TEST(StrTest, AppendAlwaysLeavesABlockUnlessGivenNull) {
    Str s;
    s.Append(nullptr);
    EXPECT_FALSE(s.HasBlock());
    // This differs from Assign, where an empty text drops the block.
    s.Append("");
    EXPECT_TRUE(s.HasBlock());
    EXPECT_STREQ(s.Text(), "");

    s.Append("ab");
    // The source is the string itself, so its end moves while it is being extended; the length has
    // to be fixed first for "ab" to become "abab".
    s.Append(s.Text());
    EXPECT_STREQ(s.Text(), "abab");
}

TEST(StrTest, AttachTakesOwnershipOfATrackedBlock) {
    // The block comes from TrackedNew because the string will free it through the same allocator.
    // Four bytes hold three letters and the terminator.
    char* block = static_cast<char*>(TrackedNew(4));
    std::memcpy(block, "abc", 4);
    Str s("old");
    s.Attach(block);
    EXPECT_EQ(s.Text(), block);
    // Attaching the block already held must not free it, or the string would keep a dangling
    // pointer.
    s.Attach(block);
    EXPECT_STREQ(s.Text(), "abc");
}

TEST(StrTest, CopiesNeverShareAndConcatTreatsNullAsEmpty) {
    Str a("left");
    Str b(a);
    b.Append("!");
    EXPECT_STREQ(a.Text(), "left");
    EXPECT_NE(a.Text(), b.Text());

    Str moved(std::move(b));
    EXPECT_STREQ(moved.Text(), "left!");
    a = moved;
    EXPECT_STREQ(a.Text(), "left!");

    EXPECT_STREQ(Str::Concat(Str(), "x").Text(), "x");
    EXPECT_STREQ(Str::Concat(Str("a"), nullptr).Text(), "a");
    EXPECT_STREQ(Str("a").ConcatStr(Str("b")).Text(), "ab");
    EXPECT_STREQ(Str("a").ConcatStr(Str()).Text(), "a");
}

TEST(StrTest, IntToStrWritesSignedDecimal) {
    // INT32_MIN has no positive counterpart in 32 bits, so simply negating it before writing the
    // digits would overflow.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {-1, "-1"}, {1825, "1825"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
    for (const auto& [value, text] : cases) {
        Str s;
        IntToStr(s, value);
        EXPECT_STREQ(s.Text(), text);
    }
}

TEST(StrTest, SplitAtKeepsTheHeadAndHandsOutTheTail) {
    struct Case {
        const char* text;
        const char* head;
        const char* tail;
    } cases[] = {
        {"key=value", "key", "value"}, {"a=b=c", "a", "b=c"}, {"=v", "", "v"}, {"k=", "k", ""}, {"none", "none", ""},
    };
    for (const Case& c : cases) {
        Str s(c.text);
        // The stale text proves that a missing delimiter empties the tail. An empty string,
        // checked after the loop, leaves the tail untouched instead.
        Str after("stale");
        s.SplitAt('=', after);
        EXPECT_STREQ(s.Text(), c.head) << c.text;
        EXPECT_STREQ(after.Text(), c.tail) << c.text;
    }
    Str empty;
    Str untouched("kept");
    empty.SplitAt('=', untouched);
    EXPECT_STREQ(untouched.Text(), "kept");
}

TEST(StrTest, SplitEnclosedNestsAndEmptiesMissingParts) {
    // Inner pairs are counted, so "a(b(x)y)z" closes at the second bracket. Without a closing
    // bracket the inner part runs to the end.
    struct Case {
        const char* text;
        const char* head;
        const char* inner;
        const char* after;
    } cases[] = {
        {"a(b(x)y)z", "a", "b(x)y", "z"},
        {"a(bc", "a", "bc", ""},
        {"plain", "plain", "", ""},
        {"(x)", "", "x", ""},
    };
    for (const Case& c : cases) {
        Str s(c.text);
        Str inner("stale"), after("stale");
        s.SplitEnclosed('(', ')', inner, after);
        EXPECT_STREQ(s.Text(), c.head) << c.text;
        EXPECT_STREQ(inner.Text(), c.inner) << c.text;
        EXPECT_STREQ(after.Text(), c.after) << c.text;
    }
}

TEST(StrTest, TrimRemovesTheSetFromBothEnds) {
    Str s(" \t x y \r\n");
    s.Trim();
    EXPECT_STREQ(s.Text(), "x y");
    Str blank(" \r\n\t ");
    blank.Trim();
    EXPECT_FALSE(blank.HasBlock());
    Str quoted("\"name\"");
    // A given set replaces the default blanks and does not add to them.
    quoted.Trim("\"");
    EXPECT_STREQ(quoted.Text(), "name");
}

TEST(StrTest, EveryBlockIsFreed) {
    const size_t before = GetAllocatedBytes();
    {
        Str a("some text");
        Str b(a);
        b.Append(" more");
        a.Assign(b.Text() + 2);
        Str tail;
        b.SplitAt(' ', tail);
        Str inner, rest;
        a.SplitEnclosed('(', ')', inner, rest);
        a.Trim();
        a = Str::Concat(b, "x");
    }
    EXPECT_EQ(GetAllocatedBytes(), before);
}

} // namespace
