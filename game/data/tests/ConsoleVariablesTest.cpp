/*
 * Pins down where a console variable's value comes from: the first default given for a name is
 * kept, whatever the case of the name, until SetVariable replaces it. The second test asks through
 * GetConsoleVariable, which falls back on the caller's default while no console is set.
 */
#include "game/data/ConsoleVariables.h"
#include "game/data/tests/ConsoleTestSupport.h"

namespace console_test {
namespace {

TEST(ConsoleVariablesTest, TheFirstDefaultStays) {
    RecordingOutput output;
    FakeGame game;
    TestConsole console(output, game);
    EXPECT_STREQ(console.GetVariable("Gravity", "9.80"), "9.80");
    EXPECT_STREQ(console.GetVariable("GRAVITY", "1.00"), "9.80");
    EXPECT_EQ(console.SetVariable("gravity", "3.50"), 0);
    EXPECT_STREQ(console.GetVariable("Gravity", "9.80"), "3.50");
    EXPECT_EQ(console.SetVariable("Friction", nullptr), 1);
    EXPECT_STREQ(console.GetVariable("friction", "0.50"), "");
}

TEST(ConsoleVariablesTest, GameConsoleServesTheOtherSubsystems) {
    EXPECT_STREQ(GetConsoleVariable("Gravity", "2.00"), "2.00");
    EXPECT_STREQ(GetConsoleVariable("Gravity", nullptr), "");
    RecordingOutput output;
    FakeGame game;
    TestConsole console(output, game);
    // The 2.00 asked for earlier was stored nowhere. From here on the console keeps it, so the
    // later default 5.00 has no effect.
    SetGameConsole(&console);
    EXPECT_STREQ(GetConsoleVariable("Gravity", "2.00"), "2.00");
    EXPECT_STREQ(GetConsoleVariable("Gravity", "5.00"), "2.00");
    // The console is a local object, so the global pointer to it is cleared before it is
    // destroyed.
    SetGameConsole(nullptr);
}

} // namespace
} // namespace console_test
