/*
 * Checks the conversion between narrow strings in code page 1252 and UTF-16, both through the
 * string functions and through the low-level converters that fill an array given by the caller.
 */
#include <gtest/gtest.h>

#include <string>

#include "online/core/StringConvert.h"

namespace QenAPI {
namespace {

TEST(StringConvert, PlainTextRoundTrips) {
    EXPECT_EQ(StringToWString("abc"), u"abc");
    EXPECT_EQ(WStringToString(u"abc"), "abc");
    EXPECT_EQ(WStringToString(StringToWString("abc")), "abc");
}

TEST(StringConvert, UsesCodePage1252) {
    struct Case {
        std::string narrow;
        std::u16string wide;
    };
    // 0x80 and 0x9F are the telling rows: widening the byte alone would give U+0080 and U+009F,
    // while 0xE9 has the same value in both encodings.
    const Case cases[] = {
        {"\xE9", u"\u00E9"},
        {"caf\xE9", u"caf\u00E9"},
        {"\x80", u"\u20AC"},
        {"\x9F", u"\u0178"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringToWString(c.narrow), c.wide);
        EXPECT_EQ(WStringToString(c.wide), c.narrow);
    }
}

TEST(StringConvert, CharacterMissingFromTheCodePageBecomesTheDefault) {
    EXPECT_EQ(WStringToString(u"a\u4E00b"), "a?b");
}

TEST(StringConvert, NulInsideTheInputEndsTheResult) {
    // The explicit length of 5 carries the NUL and "cd" into the input; without it the literal
    // would already end at "ab".
    EXPECT_EQ(StringToWString(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(WStringToString(std::u16string(u"ab\0cd", 5)), "ab");
}

TEST(StringConvert, EmptyStaysEmpty) {
    EXPECT_TRUE(StringToWString("").empty());
    EXPECT_TRUE(WStringToString(u"").empty());
}

TEST(StringConvert, LowLevelConvertersHandleNullArguments) {
    EXPECT_EQ(MultiByteToWide(nullptr, "abc", 3), nullptr);
    EXPECT_EQ(WideToMultiByte(nullptr, u"abc", 3), nullptr);
    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    // With a destination but no source, the converter writes a terminator at the front and returns
    // the destination.
    EXPECT_EQ(MultiByteToWide(wide, nullptr, 3), wide);
    EXPECT_EQ(wide[0], u'\0');
    char narrow[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(WideToMultiByte(narrow, nullptr, 3), narrow);
    EXPECT_EQ(narrow[0], '\0');
}

TEST(StringConvert, LowLevelConvertersWriteNoMoreThanCount) {
    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    MultiByteToWide(wide, "abcdef", 3);
    // Three characters use up the count and no terminator follows, so the fourth element keeps its
    // x. A caller that needs a terminator must add it.
    EXPECT_EQ(std::u16string(wide, 4), u"abcx");
}

} // namespace
} // namespace QenAPI
