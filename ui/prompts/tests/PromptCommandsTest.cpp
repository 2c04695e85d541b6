// The "prompt" and "promptctrl" line forms, the class and kind tables, the
// number formatting beside them and the notify-code names.
#include "PromptTestSupport.h"
#include "game/app/PromptMusic.h"

namespace prompt_test {
namespace {

// Checks how script lines become prompts and controls, and the small conversions used beside them.
// PromptFactory and ControlFactory return an object that the caller owns, or null for a line they
// cannot read, while Open also places the prompt on the stack. Class registrations and the current
// music are shared state, so tests that change them also undo the change.
class PromptCommandsTest : public PromptTest {};

TEST_F(PromptCommandsTest, APromptLineOpensANamedGenericPrompt) {
    EPrompt* info = PromptFactory("EPrompt info infobg 0 0 640 480 0");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "info");
    EXPECT_STREQ(info->GetClassName(), "EPrompt");
    EXPECT_EQ(info->underlying, nullptr);
    EXPECT_EQ(info->keepUnderlying, 0) << "a ninth word 1 with no prompt open keeps nothing";
    delete info;
}

TEST_F(PromptCommandsTest, TheNinthWordKeepsThePromptUnderItOnlyWhenOneIsOpen) {
    // The ninth word is 1 but the stack is still empty, so there is nothing to keep. The second
    // prompt has the first under it at index 0, and a ninth word of 0 keeps nothing even with
    // prompts open.
    EXPECT_EQ(Open("EPrompt first bg 0 0 10 10 0 1")->keepUnderlying, 0);
    EPrompt* over = Open("EPrompt over bg 0 0 10 10 0 1");
    EXPECT_EQ(over->keepUnderlying, 1);
    EXPECT_EQ(over->underlying, fake->stack.At(0));
    EXPECT_EQ(Open("EPrompt plain bg 0 0 10 10 0 0")->keepUnderlying, 0);
}

TEST_F(PromptCommandsTest, OnlyATenthWordSetsTheMusic) {
    // The music file must exist among the memory files before a line names it.
    files["theme.wav"] = "RIFF";
    delete PromptFactory("EPrompt a bg 0 0 10 10 0 1");
    EXPECT_STREQ(CurrentPromptMusic(), "");
    EPrompt* scored = PromptFactory("EPrompt a bg 0 0 10 10 0 1 theme");
    EXPECT_STREQ(CurrentPromptMusic(), "theme");
    delete scored;
    EXPECT_STREQ(CurrentPromptMusic(), "") << "the prompt's music goes with it";
}

TEST_F(PromptCommandsTest, LinesThatCannotBeReadMakeNothing) {
    // In turn: an empty line, one word too few, an unknown class, and a bracket that swallows the
    // words after the name.
    for (const char* line :
         {"", "EPrompt a bg 0 0 10 10", "NoSuchClass a bg 0 0 10 10 0", "EPrompt a (bg 0 0 10 10 0)"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(PromptFactory(line), nullptr);
    }
    // These fail through missing words, too few numbers before the bracket, a word where a number
    // belongs, an unknown kind, an unclosed bracket and a property list that is too short.
    for (const char* line : {"", "sprite 6 1 1", "sprite 6 1 (a 0 0 1 1 0 0 0 0 1 1 0 1)",
                             "sprite six 1 1 (a 0 0 1 1 0 0 0 0 1 1 0 1)", "gadget 6 1 1 (a 0 0 1 1 0 0 0 0 1 1 0 1)",
                             "sprite 6 1 1 (a 0 0 1 1 0 0 0 0 1 1 0 1", "sprite 6 1 1 (a 0 0)"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ControlFactory(line), nullptr);
    }
}

TEST_F(PromptCommandsTest, ClassAndKindNamesMatchInAnyCase) {
    std::unique_ptr<EPrompt> prompt(PromptFactory("eprompt a bg 0 0 10 10 0"));
    ASSERT_NE(prompt, nullptr);
    std::unique_ptr<SpriteControl> button(ControlFactory("TextButton 6 0 0 (((b 0 0 10 10 0 0 0 0 1 1 0 1)0 0 0 (0) "
                                                         "(0) (0))((t 0 0 10 10 0 0 0 0 1 1 0 1)f (x) 0 0 0) f f f)"));
    ASSERT_NE(button, nullptr);
    // The kind comes back in its own lower-case spelling, not as the line wrote it.
    EXPECT_STREQ(button->GetKind(), "textbutton");
}

TEST_F(PromptCommandsTest, EveryClassOfTheTableIsMadeAndAnswersItsName) {
    // Walks the class table itself, so a class added there is tested without a change here.
    for (int32_t i = 0; i < PromptClassCount(); ++i) {
        const std::string line = std::string(PromptClassName(i)) + " a bg 0 0 10 10 0";
        std::unique_ptr<EPrompt> prompt(PromptFactory(line.c_str()));
        ASSERT_NE(prompt, nullptr) << line;
        EXPECT_STREQ(prompt->GetClassName(), PromptClassName(i));
    }
}

TEST_F(PromptCommandsTest, OptionsInARunningGameResetsTheVideoModeFirst) {
    // Outside a game the same line runs no event; with a client game running, making the prompt
    // runs event 23.
    delete PromptFactory("Options o bg 0 0 10 10 0");
    EXPECT_TRUE(fake->ranEvents.empty());
    fake->clientGame = true;
    std::unique_ptr<EPrompt> options(PromptFactory("Options o bg 0 0 10 10 0"));
    EXPECT_EQ(fake->ranEvents, std::vector<uint32_t>{23});
}

TEST_F(PromptCommandsTest, FormatFixedTruncatesTowardZero) {
    // Digits past the requested count are dropped, so -1.25 with one decimal is -1.2 and not -1.3.
    // The sign survives a whole part of zero, no decimals still leaves the point, and a request
    // for 20 stops at nine.
    const struct {
        float value;
        int32_t decimals;
        const char* text;
    } cases[] = {{-0.5f, 2, "-0.50"}, {2.5f, 3, "2.500"},          {-1.25f, 1, "-1.2"},
                 {3.0f, 0, "3."},     {0.125f, 20, "0.125000000"}, {-7.0f, 2, "-7.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST_F(PromptCommandsTest, NotifyCodesHaveNamesAndOtherCodesAreNumbers) {
    EXPECT_EQ(PromptCodeFromName("PromptCmd"), 100002);
    EXPECT_EQ(PromptCodeFromName("controlcmd"), 100004);
    EXPECT_EQ(PromptCodeFromName("6000"), 6000);
    // A word that is neither a known name nor a number gives 0.
    EXPECT_EQ(PromptCodeFromName("none"), 0);
    EXPECT_EQ(PromptCodeFromName("99999999999"), INT32_MAX) << "numbers saturate";
    EXPECT_EQ(PromptCodeName(100000), "consolecmd");
    // A code without a name comes back as its digits, which PromptCodeFromName can read again.
    EXPECT_EQ(PromptCodeName(100003), "100003");
}

TEST_F(PromptCommandsTest, ARegisteredClassReplacesTheStandIn) {
    static int made = 0;
    ASSERT_TRUE(RegisterPromptClass("KeyMapPrompt", [](const char* bg, GameSize size, uint32_t fill) -> EPrompt* {
        ++made;
        return new EPrompt(nullptr, 0, bg, size, fill, 1);
    }));
    // The lower-case line still finds the maker registered as KeyMapPrompt, and the counter proves
    // that it was called once.
    delete PromptFactory("keymapprompt k bg 0 0 10 10 0");
    EXPECT_EQ(made, 1);
    // Registration replaces the maker of a class already in the table; a name that is not there is
    // refused.
    EXPECT_FALSE(RegisterPromptClass("NotAClass", nullptr));
    // A null maker withdraws the registration, so later tests do not get the counting one.
    RegisterPromptClass("KeyMapPrompt", nullptr);
}

} // namespace
} // namespace prompt_test
