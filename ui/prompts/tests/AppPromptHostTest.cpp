#include <gtest/gtest.h>

#include "OptionScreensSupport.h"
#include "ui/prompts/PromptHost.h"

namespace prompt_test {
namespace {

using AppPromptHostTest = OptionScreensTest;

// The slot labels of the set-up screen try the menu strings first and the string table next, which works only
// when the application's host answers a missing key with nothing rather than the table's not-found text.
TEST_F(AppPromptHostTest, AMenuStringIsFoundOrEmpty) {
    files["menustrings.dat"] = "Strings\n{\nplaceholder held\nOPS_GREETING Ready\n}\n";
    SetPromptHost(nullptr);
    EXPECT_STREQ(ThePromptHost().MenuString("OPS_GREETING").Text(), "Ready");
    EXPECT_TRUE(ThePromptHost().MenuString("OPS_SLOT_OPEN_PICK").IsEmpty());
    SetPromptHost(fake.get());
}

} // namespace
} // namespace prompt_test
