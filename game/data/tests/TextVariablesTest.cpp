/*
 * Checks the replacement of <NAME> variables in a text by values that a settable source function
 * returns for a code. The source is shared state outside the tests: the fixture installs one
 * before each of its tests and clears it afterwards, and the last test relies on none being set.
 * The cases fix the order of replacement, the treatment of null values and the limit on nesting.
 */
#include <gtest/gtest.h>

#include "game/data/TextVariables.h"

#include <string>

namespace {

// The null value has to come out as empty text. The officer name returns text that itself looks
// like a variable, which would turn into "Reyes" if values were expanded again.
const char* TestValues(int code) {
    switch (code) {
    case kTextVarLastName:
        return "Reyes";
    case kTextVarLanUserName:
        return "lanplayer";
    case kTextVarQenUserName:
        return nullptr;
    case kTextVarCurOfficerName:
        return "<LASTNAME>";
    default:
        return "?";
    }
}

class TextVariablesTest : public ::testing::Test {
protected:
    void SetUp() override { SetTextVariableSource(&TestValues); }
    void TearDown() override { SetTextVariableSource(nullptr); }
};

TEST_F(TextVariablesTest, Cases) {
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"Officer <LASTNAME>, report.", "Officer Reyes, report."},
        {"<LASTNAME> and <LASTNAME>", "Reyes and Reyes"},
        // The earliest-listed variable is chosen; one that stands before it stays.
        {"<GAMEPREFS.LANUSERNAME> <LASTNAME>", "<GAMEPREFS.LANUSERNAME> Reyes"},
        {"<LASTNAME> <GAMEPREFS.LANUSERNAME>", "Reyes lanplayer"},
        {"[<GAMEPREFS.QENUSERNAME>]", "[]"},
        // A value is not expanded again.
        {"<GAMEPREFS.CUROFFICERNAME>!", "<LASTNAME>!"},
        {"<lastname>", "<lastname>"},
        {"no variables", "no variables"},
        {"", ""},
    };
    // Text() is used within the same expression, while the temporary result still exists.
    for (const Case& c : cases)
        EXPECT_STREQ(ExpandTextVariables(c.text).Text(), c.result) << c.text;
    EXPECT_STREQ(ExpandTextVariables(nullptr).Text(), "");
}

// Each variable in a text uses up one level, even though they stand side by side. The 25 in the
// text have to exceed the limit, or no unexpanded tail would be left to check.
TEST_F(TextVariablesTest, NestingStopsAfterTwentyLevels) {
    std::string text;
    for (int i = 0; i < 25; ++i)
        text += "<LASTNAME>.";
    std::string expected;
    for (int i = 0; i < kTextVariableMaxNesting; ++i)
        expected += "Reyes.";
    for (int i = kTextVariableMaxNesting; i < 25; ++i)
        expected += "<LASTNAME>.";
    EXPECT_EQ(ExpandTextVariables(text.c_str()).Text(), expected);
    // The counter came back down: a short text expands fully again.
    EXPECT_STREQ(ExpandTextVariables("<LASTNAME>").Text(), "Reyes");
}

// Uses no fixture, so no source is installed.
TEST(TextVariablesNoSourceTest, VariablesBecomeEmpty) {
    EXPECT_STREQ(ExpandTextVariables("a<LASTNAME>b").Text(), "ab");
}

} // namespace
