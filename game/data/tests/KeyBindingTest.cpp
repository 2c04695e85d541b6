/*
 * Checks the table that binds one command to the press and one to the release of a key, and the
 * names that stand for key codes. The binding tests store commands through mapkey or
 * SetKeyBinding, then send key events with OnBoundKey or read the stored text back. Codes from 256
 * up lie outside the table and are ignored.
 */
#include "game/data/tests/ConsoleTestSupport.h"
#include "platform/constants.h"

namespace console_test {
namespace {

using KeyBindingTest = ConsoleFixture;

// The repeat bit marks a key that was already down, so the second and third calls run nothing.
// Windows sets that bit on a release too, so it must not stop the up binding.
TEST_F(KeyBindingTest, AHeldKeyRunsItsDownBindingOnce) {
    Run("mapkey +SPACE echo down; mapkey -SPACE echo up");
    console.OnBoundKey(plat::VK_SPACE, 0, 1);
    console.OnBoundKey(plat::VK_SPACE, plat::KF_REPEAT_BIT, 1);
    console.OnBoundKey(plat::VK_SPACE, plat::KF_REPEAT_BIT, 1);
    console.OnBoundKey(plat::VK_SPACE, plat::KF_REPEAT_BIT | plat::KF_UP_BIT, 0);
    EXPECT_EQ(TakeCalls(), (Lines{"echo:down", "echo:up"}));
}

TEST_F(KeyBindingTest, KeysWithoutABindingInAHalfDoNothing) {
    Run("mapkey -A echo released");
    console.OnBoundKey('A', 0, 1);
    console.OnBoundKey('B', 0, 1);
    // Cut to one byte, this code would be 'A' and run the release binding, so the range has to be
    // checked on the full value.
    console.OnBoundKey(256 + 'A', 0, 0); // beyond the table
    console.OnBoundKey(0xFFFFFFFFu, 0, 1);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(TakeLines().empty());
}

// The rows share one console and run in order: "mapkey +SPACE" shows the command that the first
// row bound. Rows with a bad name or no arguments look at key 0, which must stay unbound. In "++"
// the first plus picks the down half and the second is the key name.
TEST_F(KeyBindingTest, MapkeyBindsAndShows) {
    struct Case {
        const char* line;
        uint32_t key;
        uint32_t isDown;
        const char* binding; // afterwards
        Lines printed;
    } cases[] = {
        {"mapkey +space echo jump", plat::VK_SPACE, 1, "echo jump", {}},
        {"mapkey -SPACE echo land", plat::VK_SPACE, 0, "echo land", {}},
        {"mapkey F1 echo help", plat::VK_F1, 1, "echo help", {}}, // no prefix: the down half
        {"mapkey +SPACE", plat::VK_SPACE, 1, "echo jump", {"+SPACE is currently mapped to:", "echo jump"}},
        {"mapkey -F1", plat::VK_F1, 0, "", {"-F1 is currently mapped to:", ""}},
        {"mapkey +bogus echo x", 0, 1, "", {"bogus is not a valid key name."}},
        {"mapkey SPACEBAR", 0, 1, "", {"SPACEBAR is not a valid key name."}},
        {"mapkey ++ echo plus", 187, 1, "echo plus", {}},
        {"mapkey ??110 echo unnamed", 110, 1, "echo unnamed", {}},
        {"mapkey", 0, 1, "", {"Useage: [+=down|-=up]<keyname> <commandstring>"}},
    };
    for (const Case& c : cases) {
        Run(c.line);
        EXPECT_EQ(TakeLines(), c.printed) << c.line;
        EXPECT_STREQ(console.GetKeyBinding(c.key, c.isDown), c.binding) << c.line;
    }
}

TEST_F(KeyBindingTest, SetKeyBindingStoresAndClears) {
    console.SetKeyBinding('W', 1, "btn +up");
    EXPECT_STREQ(console.GetKeyBinding('W', 1), "btn +up");
    EXPECT_STREQ(console.GetKeyBinding('W', 0), "");
    // A null command clears the binding, which then reads as empty text and not as null.
    console.SetKeyBinding('W', 1, nullptr);
    EXPECT_STREQ(console.GetKeyBinding('W', 1), "");
    console.SetKeyBinding(300, 1, "ignored");
    EXPECT_STREQ(console.GetKeyBinding(300, 1), "");
}

// S is bound first but C has the lower code, so C is found. B is lower still, but it is bound in
// the up half only.
TEST_F(KeyBindingTest, FindKeyForCommandTakesTheLowestKeyOfTheHalf) {
    console.SetKeyBinding('S', 1, "btn +crouch");
    console.SetKeyBinding('C', 1, "btn +crouch");
    console.SetKeyBinding('B', 0, "btn +crouch");
    EXPECT_EQ(console.FindKeyForCommand("BTN +Crouch", 1), 'C');
    EXPECT_EQ(console.FindKeyForCommand("btn +crouch", 0), 'B');
    EXPECT_EQ(console.FindKeyForCommand("btn +stand", 1), -1);
    EXPECT_EQ(console.FindKeyForCommand("", 1), 0); // an empty binding equals the empty text
}

TEST(KeyNamesTest, NamesAndCodesFindEachOther) {
    struct Case {
        uint32_t code;
        const char* name;
    } cases[] = {
        {0, "??0"},    {8, "BACKSPACE"}, {20, "CAPSLOCK"}, {108, "SEPARATOR"}, {1, "LMOUSE"},
        {32, "SPACE"}, {48, "0"},        {57, "9"},        {65, "A"},          {90, "Z"},
        {96, "NUM_0"}, {105, "NUM_9"},   {110, "??110"},   {112, "F1"},        {135, "F24"},
        {186, ";"},    {187, "+"},       {189, "-"},       {192, "~"},         {220, "BSLASH"},
        {222, "'"},    {161, "\xA1"},    {223, "\xDF"},    {252, "\xFC"},      {255, "??255"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(StandardKeyShortName(c.code), c.name) << c.code;
        EXPECT_EQ(FindStandardKeyCode(c.name), static_cast<int32_t>(c.code)) << c.name;
    }
    for (uint32_t code = 0; code < 256; ++code)
        EXPECT_EQ(FindStandardKeyCode(StandardKeyShortName(code)), static_cast<int32_t>(code)) << code;
    EXPECT_EQ(FindStandardKeyCode("space"), 32);
    EXPECT_EQ(FindStandardKeyCode("num_5"), 101);
    EXPECT_EQ(FindStandardKeyCode(""), -1);
    EXPECT_EQ(FindStandardKeyCode(nullptr), -1);
    EXPECT_EQ(FindStandardKeyCode("??256"), -1);
    EXPECT_STREQ(StandardKeyShortName(256), "");
}

} // namespace
} // namespace console_test
