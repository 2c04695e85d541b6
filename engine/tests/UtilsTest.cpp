/*
 * Tests the small string helpers of the engine: bounded copies, blank skipping, splitting at
 * commas and comparison without case. Most tests run a table of cases or a short text through one
 * helper and compare the whole result. Null input, exact limits and bytes of 128 and above come up
 * repeatedly, because these are where such helpers tend to differ.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineUtils.h"

struct CopyCase {
    const char* source;
    size_t size;
    const char* expected;
};

TEST(SafeStrCopy, CopiesAtMostSizeMinusOneAndTerminates) {
    for (const CopyCase& c : {CopyCase{"hello", 1, ""}, CopyCase{"hello", 3, "he"}, CopyCase{"hello", 6, "hello"},
                              CopyCase{"hello", 10, "hello"}, CopyCase{nullptr, 4, ""}}) {
        SCOPED_TRACE(testing::Message() << (c.source ? c.source : "(null)") << " into " << c.size);
        char buffer[16];
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(SafeStrCopy(buffer, c.source, c.size), buffer);
        EXPECT_STREQ(buffer, c.expected);
        // The rest of the destination is filled with zeros, not just terminated: "hello" into 10
        // leaves bytes 5 to 9 zero and byte 10 still 'X'.
        for (size_t i = std::strlen(c.expected); i < c.size; ++i)
            EXPECT_EQ(buffer[i], '\0') << "byte " << i;
        EXPECT_EQ(buffer[c.size], 'X') << "nothing beyond the size";
    }
}

TEST(SafeStrCopy, WritesNothingForSizeZero) {
    char buffer[2] = {'X', 'X'};
    SafeStrCopy(buffer, "abc", 0);
    EXPECT_EQ(buffer[0], 'X');
}

TEST(CopyTrimRight, RemovesWhiteSpaceAfterTheCut) {
    // The cut comes first and the trimming second: "ab  cd" with 4 loses "cd" and then the blanks
    // that have become the end. The byte 0xA0 stays, as it is not treated as white space.
    for (const CopyCase& c : {CopyCase{"ab \t\r\n", 16, "ab"}, CopyCase{"ab  cd", 4, "ab"}, CopyCase{"  ", 16, ""},
                              CopyCase{"a\xA0", 16, "a\xA0"}}) {
        SCOPED_TRACE(c.source);
        char buffer[16];
        CopyTrimRight(buffer, c.source, c.size);
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(SkipSpaces, StopsAtTheFirstNonBlankOrTheEnd) {
    const char* text = " \t\v\f\r\nx y";
    // Six different blanks stand before the x: space, tab, vertical tab, form feed, carriage
    // return and line feed.
    EXPECT_EQ(SkipSpaces(text), text + 6);
    const char* blank = "   ";
    EXPECT_EQ(SkipSpaces(blank), blank + 3);
    const char* high = "\xA0x";
    EXPECT_EQ(SkipSpaces(high), high) << "bytes of 128 and above are not white space";
}

TEST(NextCommaToken, WalksTheTokensOfAList) {
    char text[] = "a, b,,c";
    char token[8];
    std::vector<std::string> tokens;
    // The result points at the text after the token. For the last token, "c", it points at the
    // terminator and not to null, so the body still runs for it; the following call finds nothing
    // and ends the loop. The text must be writable, since each comma is overwritten.
    for (char* rest = NextCommaToken(token, sizeof token, text); rest;
         rest = NextCommaToken(token, sizeof token, rest)) {
        tokens.emplace_back(token);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_STREQ(token, "") << "the destination is emptied when nothing is left";
    EXPECT_STREQ(text, "a") << "the commas became terminators";
}

TEST(NextCommaToken, KeepsBlanksBeforeTheCommaAndCutsLongTokens) {
    char text[] = "  ab  ,abcdefgh";
    char token[4];
    char* rest = NextCommaToken(token, sizeof token, text);
    // Leading blanks are skipped, leaving "ab  " before the comma; 4 bytes hold 3 characters and
    // the terminator, so one blank remains.
    EXPECT_STREQ(token, "ab ");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "abcdefgh");
    rest = NextCommaToken(token, sizeof token, rest);
    EXPECT_STREQ(token, "abc");
    ASSERT_NE(rest, nullptr);
    // The part of "abcdefgh" that did not fit is dropped, not returned as the next token.
    EXPECT_EQ(*rest, '\0');
    EXPECT_EQ(NextCommaToken(token, sizeof token, rest), nullptr);
}

TEST(NextCommaToken, GivesNullForNullOrBlankText) {
    char token[4] = "old";
    EXPECT_EQ(NextCommaToken(token, sizeof token, nullptr), nullptr);
    EXPECT_STREQ(token, "");
    char blank[] = " \t ";
    EXPECT_EQ(NextCommaToken(token, sizeof token, blank), nullptr);
}

TEST(StrEqualNoCase, FoldsOnlyTheLettersAToZ) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // '[' and '{', '@' and '`', 0xC0 and 0xE0 each differ by 0x20 alone, as upper and lower case
    // letters do, so folding by that bit without a range check would make them equal. Null counts
    // as an empty string.
    for (const Case& c :
         {Case{"Menu", "mENU", true}, Case{"", "", true}, Case{"abc", "abd", false}, Case{"abc", "abcd", false},
          Case{"abcd", "abc", false}, Case{"[", "{", false}, Case{"@", "`", false}, Case{"\xC0", "\xE0", false},
          Case{nullptr, "", true}, Case{"a", nullptr, false}}) {
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)"));
        EXPECT_EQ(StrEqualNoCase(c.a, c.b), c.equal);
        // Swapped, because the shorter or null string may stand on either side.
        EXPECT_EQ(StrEqualNoCase(c.b, c.a), c.equal);
    }
}
