/*
 * Checks how console macros are defined, shown, replaced and removed, and how their bodies run
 * with arguments. Macros are set either by a defmacro line, which the console first splits at
 * semicolons, or by SetMacro, which takes the body whole. They are then run by name, and the tests
 * compare the commands that ran and the lines printed. The list of macros lasts through a test, so
 * later steps build on earlier ones.
 */
#include "game/data/tests/ConsoleTestSupport.h"

namespace console_test {
namespace {

using ConsoleMacroTest = ConsoleFixture;

TEST_F(ConsoleMacroTest, DefmacroWithoutABodyShowsTheMacro) {
    Run("defmacro");
    Run("defmacro jump");
    // The semicolon is outside quotes, so it ends the command and doesn't become part of the body.
    // Defining a macro prints nothing.
    Run("defmacro jump echo up;");
    EXPECT_EQ(TakeLines(), (Lines{"Useage: defmacro <macroname> <commandstring>", "jump is not defined."}));
    Run("defmacro JUMP");
    EXPECT_EQ(TakeLines(), (Lines{"JUMP is currently mapped to:", "echo up"}));
}

TEST_F(ConsoleMacroTest, BodiesRunWithTheirArgumentsWhereTheyAskForThem) {
    struct Case {
        const char* body;
        const char* call;
        Lines calls;
        Lines printed;
    } cases[] = {
        {"echo %s", "m hello world", {"echo:hello world"}, {}},
        {"echo %s and the rest", "m first", {"echo:first"}, {}}, // the text after the mark is dropped
        {"echo%s", "m x", {}, {"Unknown command: \"ech\""}},     // the character before the mark gives way
        {"%s", "m echo front", {"echo:front"}, {}},
        {"echo fixed", "m ignored", {"echo:fixed"}, {}},
        {"echo a;echo b", "m", {"echo:a", "echo:b"}, {}},
        {"\"echo a;echo b\"", "m", {"echo:a;echo b"}, {}},
    };
    for (const Case& c : cases) {
        // SetMacro bypasses the splitting of the line, so a body with a bare semicolon is stored
        // as it stands and split only when it runs. Each case replaces the body of the one before.
        console.SetMacro("m", c.body);
        Run(c.call);
        EXPECT_EQ(TakeCalls(), c.calls) << c.body;
        EXPECT_EQ(TakeLines(), c.printed) << c.body;
    }
}

TEST_F(ConsoleMacroTest, AMacroThatReachesItselfIsStoppedOnce) {
    // The echo runs once; the call to loop behind it is refused because loop is still running.
    Run("defmacro loop \"echo in;loop\"");
    Run("loop");
    EXPECT_EQ(TakeCalls(), Lines{"echo:in"});
    EXPECT_EQ(TakeLines(), Lines{"Macro loop attempted to call itself."});

    Run("defmacro ping pong; defmacro pong ping");
    // ping runs pong, and pong's body names ping again while it is still running. The message
    // spells the name as it was defined, not as it was called.
    Run("PING"); // refused where the word reaches it again: in pong's body
    EXPECT_EQ(TakeLines(), Lines{"Macro ping attempted to call itself."});
    Run("ping"); // the flags were cleared
    EXPECT_EQ(TakeLines(), Lines{"Macro ping attempted to call itself."});
}

TEST_F(ConsoleMacroTest, RedefinitionKeepsThePlaceAndTakesTheNewName) {
    // The third definition matches the first without regard to case. It replaces both name and
    // body and stays at index 0, ahead of "two".
    Run("defmacro One echo 1; defmacro two echo 2; defmacro ONE echo 3");
    ASSERT_EQ(console.MacroCount(), 2);
    EXPECT_STREQ(console.MacroAt(0).name.Text(), "ONE");
    EXPECT_STREQ(console.MacroAt(0).body.Text(), "echo 3");
    EXPECT_STREQ(console.MacroAt(1).name.Text(), "two");

    // An empty body removes the macro, and a null body for an unknown name changes nothing.
    console.SetMacro("one", "");
    ASSERT_EQ(console.MacroCount(), 1);
    EXPECT_EQ(console.FindMacro("one"), nullptr);
    console.SetMacro("absent", nullptr);
    EXPECT_EQ(console.MacroCount(), 1);
}

TEST_F(ConsoleMacroTest, AMacroMayRedefineOrRemoveItselfWhileItRuns) {
    // The first run replaces m and still finishes the old body with "echo one"; the new body takes
    // effect in the second run. A running body must therefore not depend on the stored macro,
    // which can change or vanish under it.
    Run("defmacro m \"defmacro m echo two;echo one\"");
    Run("m");
    Run("m");
    EXPECT_EQ(TakeCalls(), (Lines{"echo:one", "echo:two"}));

    // The macro is removed by its own first command, and the rest of its body still runs.
    Run("defmacro gone \"unset gone;echo after\"");
    Run("gone");
    EXPECT_EQ(TakeCalls(), Lines{"echo:after"});
    EXPECT_EQ(console.FindMacro("gone"), nullptr);
}

} // namespace
} // namespace console_test
