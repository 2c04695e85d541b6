/*
 * Exercises the free functions that cut, trim and convert raw character buffers for the data
 * tables. Many of them work in place, ending a piece by writing a terminator and returning
 * pointers into the same buffer, so the tests pass writable copies. Others copy into a caller's
 * buffer of fixed size, and there the tests look at the last byte that fits and at what happens
 * beyond it.
 */
#include <gtest/gtest.h>

#include "engine/math/GVector.h"
#include "game/data/TextHelpers.h"

#include <cstring>
#include <string>

namespace {

TEST(SplitTest, SplitAtCutsAtTheFirstDelimiter) {
    char text[] = "a,b,c";
    char* after = nullptr;
    SplitAt(text, ',', after);
    EXPECT_STREQ(text, "a");
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after, "b,c");

    char none[] = "abc";
    // The pointer still holds the earlier tail, so this also shows that it is reset to null when
    // there is no delimiter.
    SplitAt(none, ',', after);
    EXPECT_EQ(after, nullptr);
    EXPECT_STREQ(none, "abc");
}

TEST(SplitTest, SplitEnclosedCases) {
    // Only the outer pair counts: in "a(b(c)" the one closing bracket belongs to the inner pair,
    // so the outer part runs to the end and nothing follows. With the same character for open and
    // close there is no nesting, and the next quote ends the part.
    struct Case {
        const char* text;
        char open, close;
        const char* head;
        const char* inner; // null: none
        const char* after; // null: none
    } cases[] = {
        {"a(b(x)y)z", '(', ')', "a", "b(x)y", "z"}, {"a(bc", '(', ')', "a", "bc", nullptr},
        {"a(b(c)", '(', ')', "a", "b(c)", nullptr}, {"x'yz'w", '\'', '\'', "x", "yz", "w"},
        {"x'yz", '\'', '\'', "x", "yz", nullptr},   {"plain", '(', ')', "plain", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::string buffer = c.text;
        // Starting from a pointer that is not null proves that the call itself sets both results
        // to null when a part is missing.
        char* inner = reinterpret_cast<char*>(1);
        char* after = reinterpret_cast<char*>(1);
        SplitEnclosed(buffer.data(), c.open, c.close, inner, after);
        EXPECT_STREQ(buffer.c_str(), c.head) << c.text;
        if (c.inner) {
            ASSERT_NE(inner, nullptr) << c.text;
            EXPECT_STREQ(inner, c.inner) << c.text;
        } else {
            EXPECT_EQ(inner, nullptr) << c.text;
        }
        if (c.after) {
            ASSERT_NE(after, nullptr) << c.text;
            EXPECT_STREQ(after, c.after) << c.text;
        } else {
            EXPECT_EQ(after, nullptr) << c.text;
        }
    }
}

TEST(SplitTest, SplitAtAnySkipsTheWholeRunOfSeparators) {
    char text[] = "left, ;right;x";
    char* rest = nullptr;
    // The cut falls at the comma and the whole run of comma, blank and semicolon is skipped. The
    // later semicolon stays in the rest, since only the first run separates.
    SplitAtAny(text, ", ;", rest);
    EXPECT_STREQ(text, "left");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "right;x");

    char none[] = "word";
    SplitAtAny(none, ",;", rest);
    EXPECT_EQ(rest, nullptr);
}

TEST(NextWordTest, WordsAreSeparatedOnlyByBlanksAndTabs) {
    const char* rest = nullptr;
    char word[kWordBufferSize];
    // Commas and brackets do not end a word, so a vector written without blanks stays in one
    // piece. The rest already starts at the next word but keeps its trailing blank.
    ASSERT_EQ(NextWord(" \t one,(1,2)\t two ", rest, word), WordResult::Found);
    EXPECT_STREQ(word, "one,(1,2)");
    EXPECT_STREQ(rest, "two ");
    // The same pointer may be the input and the result, which lets a caller walk through a line in
    // a loop.
    ASSERT_EQ(NextWord(rest, rest, word), WordResult::Found);
    EXPECT_STREQ(word, "two");
    EXPECT_STREQ(rest, "");
    EXPECT_EQ(NextWord(rest, rest, word), WordResult::None);
    EXPECT_EQ(NextWord(" \t \t", rest, word), WordResult::None);
}

TEST(NextWordTest, AWordThatDoesNotFitIsAnErrorAndNothingIsWrittenPastTheBuffer) {
    // The guard bytes sit directly behind the word, so a write past its end would change them.
    struct Guarded {
        char word[kWordBufferSize];
        char canary[8];
    } g;
    std::memset(g.canary, 'C', sizeof g.canary);

    const std::string fits(kWordBufferSize - 1, 'w');
    const char* rest = nullptr;
    EXPECT_EQ(NextWord(fits.c_str(), rest, g.word), WordResult::Found);
    EXPECT_EQ(std::strlen(g.word), kWordBufferSize - 1);

    // This word is one character longer than the longest that fits. The word comes back empty, yet
    // the rest moves on to the next word, so reading can continue.
    const std::string line = std::string(kWordBufferSize, 'w') + "  next";
    EXPECT_EQ(NextWord(line.c_str(), rest, g.word), WordResult::TooLong);
    EXPECT_STREQ(g.word, "");
    EXPECT_STREQ(rest, "next");
    for (char c : g.canary)
        EXPECT_EQ(c, 'C');
}

TEST(ReadFieldTest, FieldsEndAtTheDelimiterOrALineEnd) {
    // A line end of \r\n counts as two ends: \r closes "cd" and is passed, then \n closes an empty
    // field. A caller that reads whole lines must allow for that extra field.
    const char* cursor = "ab,cd\r\nef";
    char field[16];
    ReadField(field, cursor, ',');
    EXPECT_STREQ(field, "ab");
    ReadField(field, cursor, ',');
    EXPECT_STREQ(field, "cd");
    EXPECT_STREQ(cursor, "\nef");
    ReadField(field, cursor, ',');
    EXPECT_STREQ(field, "");
    ReadField(field, cursor, ',');
    EXPECT_STREQ(field, "ef");
    EXPECT_EQ(*cursor, '\0');
    // Reading at the end of the text does not advance, so a loop has to test for the terminator
    // itself.
    ReadField(field, cursor, ',');
    EXPECT_EQ(*cursor, '\0') << "the cursor stays on the final terminator";
}

TEST(ReadFieldTest, ALongFieldIsCutAndTheCursorStillPassesIt) {
    const char* cursor = "abcdefgh,next";
    // Four bytes leave room for three letters. The result is false to report the cut, but the
    // cursor still passes the comma, so the next field is read from its proper start.
    char field[4];
    EXPECT_FALSE(ReadField(field, cursor, ','));
    EXPECT_STREQ(field, "abc");
    EXPECT_STREQ(cursor, "next");
    char wide[8];
    EXPECT_TRUE(ReadField(wide, cursor, ','));
    EXPECT_STREQ(wide, "next");
}

TEST(TrimInPlaceTest, RemovesTheSetAndMovesTheRestToTheStart) {
    // A null set means the default white space. A given set replaces it, which is why " a "
    // trimmed of x keeps its blanks.
    struct Case {
        const char* text;
        const char* set;
        const char* result;
    } cases[] = {
        {" \t a b \r\n", nullptr, "a b"},
        {"   ", nullptr, ""},
        {"", nullptr, ""},
        {"xxaxx", "x", "a"},
        {" a ", "x", " a "},
    };
    for (const Case& c : cases) {
        std::string buffer = c.text;
        TrimInPlace(buffer.data(), c.set);
        EXPECT_STREQ(buffer.c_str(), c.result) << '"' << c.text << '"';
    }
}

TEST(ParseVector3Test, Cases) {
    // The text must begin with the opening bracket, so even a leading blank fails, and it needs
    // three parts and a closing bracket; anything behind that is ignored. A part that is no number
    // reads as 0, as in "(a,,7)". For the length limit, "1,2," gives 4 characters, the zeros 294
    // and "4)" 2, together exactly 300; one more zero fails.
    struct Case {
        std::string text;
        int result;
        float x, y, z;
    } cases[] = {
        {"(1,2,3)", 1, 1, 2, 3},
        {"( 1.5, -2 , 3e1)tail", 1, 1.5f, -2, 30},
        {"(a,,7)", 1, 0, 0, 7},
        {"1,2,3)", 0, 0, 0, 0},
        {" (1,2,3)", 0, 0, 0, 0},
        {"(1,2)", 0, 0, 0, 0},
        {"(1,2,3", 0, 0, 0, 0},
        {"(", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        // 300 characters behind the bracket fit; 301 do not.
        {"(1,2," + std::string(kVectorTextMax - 6, '0') + "4)", 1, 1, 2, 4},
        {"(1,2," + std::string(kVectorTextMax - 5, '0') + "4)", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        float v[3] = {-9, -9, -9};
        ASSERT_EQ(ParseVector3(c.text.c_str(), v), c.result) << c.text.size() << ": " << c.text.substr(0, 20);
        if (c.result) {
            EXPECT_FLOAT_EQ(v[0], c.x) << c.text;
            EXPECT_FLOAT_EQ(v[1], c.y) << c.text;
            EXPECT_FLOAT_EQ(v[2], c.z) << c.text;
        }
    }
    EXPECT_EQ(ParseVector3(nullptr, static_cast<float*>(nullptr)), 0);

    // The vector overload follows the same form and fills the three members in order.
    GVector g{};
    ASSERT_EQ(ParseVector3("(4,5,6)", g), 1);
    EXPECT_FLOAT_EQ(g.x, 4);
    EXPECT_FLOAT_EQ(g.y, 5);
    EXPECT_FLOAT_EQ(g.z, 6);
}

TEST(ReplaceNoCaseTest, ReplacesEveryMatchInAnyCase) {
    char out[64];
    EXPECT_EQ(ReplaceNoCase("Body_CAMO_01", "camo", "woodland", out, sizeof out), 1);
    EXPECT_STREQ(out, "Body_woodland_01");
    // The result is a flag, not a count: two matches are replaced here and it is still 1.
    EXPECT_EQ(ReplaceNoCase("camoCamo", "CAMO", "x", out, sizeof out), 1);
    EXPECT_STREQ(out, "xx");
    // A match cut off by the end of the source is not replaced, and the text is copied unchanged.
    EXPECT_EQ(ReplaceNoCase("Body_CAM", "camo", "x", out, sizeof out), 0);
    EXPECT_STREQ(out, "Body_CAM");
}

TEST(ReplaceNoCaseTest, OutputIsCutAndAlwaysTerminated) {
    // Nine bytes hold eight characters and the terminator, so "Body_" leaves room for three
    // letters of the replacement. The result still reports a match.
    char out[9];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(ReplaceNoCase("Body_CAMO_01", "camo", "woodland", out, sizeof out), 1);
    EXPECT_STREQ(out, "Body_woo");

    // With a single byte there is room for the terminator alone.
    char one[1] = {'Z'};
    ReplaceNoCase("abc", "b", "x", one, 1);
    EXPECT_EQ(one[0], '\0');
}

TEST(ReplaceNoCaseTest, AnEmptyFindCopiesTheSource) {
    char out[16];
    // An empty search text would match at every position, so it is treated as no match and the
    // source is copied.
    EXPECT_EQ(ReplaceNoCase("abc", "", "x", out, sizeof out), 0);
    EXPECT_STREQ(out, "abc");
}

TEST(ContainsAnyTest, AnyListedTextMatchesCaseSensitively) {
    // The list ends with a null pointer, so it needs no length, and a list of just that null
    // matches nothing. An entry may stand anywhere in the text, as ammo does in the path, but here
    // case counts.
    const char* const list[] = {"guns", "ammo", nullptr};
    EXPECT_TRUE(ContainsAny("data\\ammodefs.dat", list));
    EXPECT_FALSE(ContainsAny("data\\AMMODEFS.dat", list));
    EXPECT_FALSE(ContainsAny("strings.dat", list));
    const char* const empty[] = {nullptr};
    EXPECT_FALSE(ContainsAny("guns", empty));
}

} // namespace
