/*
 * Checks conversion between Windows-1252 and Unicode in both directions, by single code point and
 * by whole string in UTF-8 and UTF-16. Literal byte values pin down the special cases, and round
 * trips cover the full byte range.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

namespace plat {
namespace {

TEST(Text, AsciiIsUnchanged) {
    EXPECT_EQ(Cp1252ToUtf8("Hello, 1.25!"), "Hello, 1.25!");
    EXPECT_EQ(Utf8ToCp1252("Hello"), "Hello");
}

TEST(Text, EuroAndTheOtherUpperControlsMapToTheirCharacters) {
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC"); // €
    EXPECT_EQ(Cp1252ToUtf8("\x99"), "\xE2\x84\xA2"); // ™
    EXPECT_EQ(Cp1252ToUtf8("\x9F"), "\xC5\xB8");     // Ÿ
    EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");     // a hole: the C1 control
    EXPECT_EQ(Cp1252ToCodePoint(0x8A), U'\u0160');   // Š
    EXPECT_EQ(CodePointToCp1252(U'\u2014'), 0x97);   // em dash
    EXPECT_EQ(CodePointToCp1252(U'\u0090'), 0x90);
}

TEST(Text, Latin1HalfMapsToItself) {
    EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9"); // é
    EXPECT_EQ(Utf8ToCp1252("\xC3\xBC"), "\xFC"); // ü
}

TEST(Text, EveryByteRoundTripsThroughUtf8AndUtf16) {
    std::string all;
    // Starts at 1; the zero byte has its own test below, and the loop over code points includes
    // it.
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(CodePointToCp1252(Cp1252ToCodePoint(static_cast<unsigned char>(c))), c);
}

TEST(Text, Utf16OfTheEuroIsItsCodePoint) {
    // The literal is split because a hex escape takes as many hex digits as follow, so the A would
    // otherwise become part of it.
    EXPECT_EQ(Cp1252ToUtf16("\x80"
                            "A"),
              u"\u20AC"
              u"A");
}

TEST(Text, UnmappedCharactersBecomeQuestionMarks) {
    // The arrow is three bytes in UTF-8 but one character, so it gives a single question mark.
    EXPECT_EQ(Utf8ToCp1252("a\xE2\x86\x92"
                           "b"),
              "a?b");                                 // →
    EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80"), "?"); // an emoji, one character
    EXPECT_EQ(Utf16ToCp1252(u"x\u0100y"), "x?y");     // Ā
    EXPECT_EQ(Utf16ToCp1252(u"\U0001F600"), "?");     // a surrogate pair
    // The code point function returns 0 for a character with no mapping, which is also the right
    // answer for U+0000, so a caller must tell the two apart.
    EXPECT_EQ(CodePointToCp1252(U'\u0100'), 0);
}

TEST(Text, MalformedUtf8BecomesQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1252("a\xFF"
                           "b"),
              "a?b");
    EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");           // cut short
    // Here each rejected byte gives its own question mark, two for this pair and three for the
    // encoded surrogate below, while a sequence cut short after its lead byte gives one.
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");      // over-long '/'
    EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80"), "???"); // a surrogate
}

TEST(Text, LoneSurrogatesBecomeQuestionMarks) {
    std::u16string lone;
    // Built one unit at a time because a string literal may not name a lone surrogate.
    lone += static_cast<char16_t>(0xD800);
    lone += u'a';
    EXPECT_EQ(Utf16ToCp1252(lone), "?a");
}

TEST(Text, ZeroBytesSurvive) {
    // The length is passed explicitly; without it the string would stop at the zero byte.
    std::string z("a\0b", 3);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(z)), z);
}

} // namespace
} // namespace plat
