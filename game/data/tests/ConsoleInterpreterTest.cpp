/*
 * Feeds command lines to the console and compares the commands that ran and the lines that were
 * printed. A line is split into segments at semicolons, and the first word of each is looked up
 * among commands, macros, comments and cheat words in that order. TakeCalls and TakeLines hand
 * over what has gathered since they were last called, so each check sees only its own output.
 * Macros, key bindings and cheat flags last from one Run to the next within a test, so the order
 * of the runs matters.
 */
#include "game/data/tests/ConsoleTestSupport.h"

namespace console_test {
namespace {

using ConsoleInterpreterTest = ConsoleFixture;

TEST_F(ConsoleInterpreterTest, SplitsLinesIntoCommands) {
    struct Case {
        const char* line;
        Lines calls;
        Lines printed;
    } cases[] = {
        {"echo a;echo b", {"echo:a", "echo:b"}, {}},
        {">echo a", {"echo:a"}, {}},
        {">", {}, {}},
        {"   ", {}, {}},
        {"echo a;", {"echo:a"}, {}},
        {"ECHO up", {"echo:up"}, {}},
        {"echo   spaced out   ", {"echo:spaced out"}, {}},
        // Quotes keep a separator inside them and turn into blanks.
        {"echo \"a;b\"", {"echo:a;b"}, {}},
        {"echo x\"a;b\"y;echo z", {"echo:x a;b y", "echo:z"}, {}},
        // Only the first pair of a segment counts; the next quote starts a new search.
        {"echo \"a\" \"b;c\"; echo d", {"echo:a  \"b"}, {"Error: unmatched quotes in command line."}},
        // A lone quote stops the line after the segments ahead of it have run.
        {"echo a; echo b \"c; echo d", {"echo:a"}, {"Error: unmatched quotes in command line."}},
        {"\"", {}, {"Error: unmatched quotes in command line."}},
        // A ';' that opens a segment belongs to it.
        {";echo a", {}, {"Unknown command: \";echo\""}},
        // The command word ends at a blank only.
        {"echo\ta", {}, {"Unknown command: \"echo\ta\""}},
        {"nosuch arg", {}, {"Unknown command: \"nosuch\""}},
        {"fail x  y ", {"fail:x  y"}, {"Invalid parameter(s): \"x  y\""}},
        {"//note; echo after", {"echo:after"}, {}},
        {"echo //kept", {"echo://kept"}, {}},
    };
    for (const Case& c : cases) {
        Run(c.line);
        EXPECT_EQ(TakeCalls(), c.calls) << c.line;
        EXPECT_EQ(TakeLines(), c.printed) << c.line;
    }
}

TEST_F(ConsoleInterpreterTest, CutsLongLinesWithoutAMessage) {
    // The limit covers the whole line, command word included. "echo " takes 5 characters, so the
    // argument keeps kMaxLineLength - 5 of its 1500.
    const std::string line = "echo " + std::string(1500, 'x');
    Run(line.c_str());
    EXPECT_EQ(TakeCalls(), Lines{"echo:" + std::string(ConsoleInterpreter::kMaxLineLength - 5, 'x')});
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(ConsoleInterpreterTest, EveryFinishedLineResetsTheInputLine) {
    Run(">");
    EXPECT_EQ(output.endedLines, 1);
    Run("exec echo a");
    EXPECT_EQ(output.endedLines, 3); // the nested line too
}

TEST_F(ConsoleInterpreterTest, LookupOrderIsCommandsMacrosCommentsCheats) {
    // A macro may bear a command's name, but the command wins and the macro's "fail never" doesn't
    // run.
    Run("defmacro echo fail never");
    Run("echo command");
    EXPECT_EQ(TakeCalls(), Lines{"echo:command"});

    // A macro placed over a cheat word hides the cheat, which is why the flags stay 0. Likewise a
    // macro named //x runs instead of being skipped as a comment.
    Run("defmacro kelpmoon echo macro");
    Run("KelpMoon");
    EXPECT_EQ(TakeCalls(), Lines{"echo:macro"});
    EXPECT_EQ(game.cheatFlags, 0u);

    Run("defmacro //x echo macro");
    Run("//x");
    EXPECT_EQ(TakeCalls(), Lines{"echo:macro"});
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(ConsoleInterpreterTest, TypedLinesAreToldApartFromWhatTheyStart) {
    Run("defmacro m typed");
    // Only words that stand directly in the typed line count as typed; those reached through exec
    // or a macro count as started by the program. The last segment shows that the typed state is
    // back once the nested lines have finished.
    console.ExecuteTypedLine("typed; exec typed; m; typed");
    EXPECT_EQ(TakeCalls(), (Lines{"typed", "program", "program", "typed"}));
    // Lines passed to Run and commands started by a bound key also count as started by the
    // program.
    Run("typed");
    console.OnBoundKey(32, 0, 1); // unbound: nothing
    Run("mapkey SPACE typed");
    console.OnBoundKey(32, 0, 1);
    EXPECT_EQ(TakeCalls(), (Lines{"program", "program"}));
}

TEST_F(ConsoleInterpreterTest, CheatWordTogglesItsBit) {
    Run("kelpmoon");
    EXPECT_EQ(game.cheatFlags, 1u);
    Run("KELPMOON");
    EXPECT_EQ(game.cheatFlags, 0u);
    // The message uses the word's own spelling, not the one that was entered.
    EXPECT_EQ(TakeLines(), (Lines{"kelpmoon enabled", "kelpmoon disabled"}));
}

TEST_F(ConsoleInterpreterTest, EachCheatWordOwnsOneBit) {
    const struct {
        const char* word;
        uint32_t bit;
    } words[] = {{"kelpmoon", 1},       {"fernglow", 2048}, {"quietriver", 2}, {"zimbal", 4},     {"qx42", 8},
                 {"lanternfields", 16}, {"orbeta", 64},     {"whirlpen", 32},  {"tukmel", 128},   {"marbleox", 256},
                 {"pinecrestway", 512}, {"dravlik", 1024},  {"yonbeck", 4096}, {"rivetjam", 8192}};
    for (const auto& w : words) {
        // Clearing the flags before each word means the comparison shows the one bit that word
        // sets, with nothing left over from the word before.
        game.cheatFlags = 0;
        EXPECT_EQ(console.ToggleCheat(w.word), 1) << w.word;
        EXPECT_EQ(game.cheatFlags, w.bit) << w.word;
    }
    EXPECT_EQ(console.ToggleCheat(""), 0);
    // The whole word has to match; a word with its last letter missing is no cheat.
    EXPECT_EQ(console.ToggleCheat("kelpmoo"), 0);
}

TEST_F(ConsoleInterpreterTest, CheatWordsAreUnknownInANetworkGame) {
    game.multiplayer = true;
    Run("kelpmoon");
    EXPECT_EQ(game.cheatFlags, 0u);
    EXPECT_EQ(TakeLines(), Lines{"Unknown command: \"kelpmoon\""});
}

TEST_F(ConsoleInterpreterTest, LightingCheatSwitchesTheLightingUnlessSoftware) {
    game.lightingMode = 4;
    // The new mode depends on the current mode and not on whether the cheat goes on or off: 4
    // becomes 2, while 2 and 3 become 4. The first and third runs both switch the cheat on, yet
    // they end in different modes.
    Run("whirlpen");
    EXPECT_EQ(game.lightingMode, 2);
    Run("whirlpen");
    EXPECT_EQ(game.lightingMode, 4);
    game.lightingMode = 3;
    Run("whirlpen");
    EXPECT_EQ(game.lightingMode, 4);

    // With software set, the mode is left as it is.
    game.software = true;
    Run("whirlpen");
    EXPECT_EQ(game.lightingMode, 4);
}

TEST_F(ConsoleInterpreterTest, TimeDivisorIsResetWhenItsCheatGoesOff) {
    // Switching the cheat on sets the divisor to 4, and switching it off puts it back to 1.
    Run("dravlik");
    EXPECT_EQ(game.timeDivisor, 4.0f);
    Run("dravlik");
    EXPECT_EQ(game.timeDivisor, 1.0f);
}

TEST_F(ConsoleInterpreterTest, DeepCommandNestingStopsWithOneMessage) {
    // A chain of macros deeper than the stack should hold.
    const int chain = 5000;
    for (int i = 0; i < chain; ++i) {
        const std::string line = "defmacro m" + std::to_string(i) + " m" + std::to_string(i + 1);
        Run(line.c_str());
    }
    TakeLines();
    Run("m0");
    const Lines lines = TakeLines();
    // Exactly one line is expected: the levels above the one that was refused must not repeat the
    // message as they return.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("nested more than 128 deep"), std::string::npos) << lines[0];
}

TEST_F(ConsoleInterpreterTest, CommandsFannedOutByMacrosStopAtTheBudget) {
    console.SetCommandBudget(500);
    // Each level runs the next ten times: ten thousand commands from one line.
    for (int i = 0; i < 4; ++i) {
        std::string body;
        // Levels m0 to m2 each name the next level ten times, and m3 holds ten comments that do
        // nothing. Nesting stays only a few levels deep, so it is the number of commands and not
        // the depth that stops the line.
        for (int k = 0; k < 10; ++k)
            body += (i < 3 ? "m" + std::to_string(i + 1) : std::string("//")) + ";";
        // The quotes keep the semicolons inside the body; without them the line would be split
        // there and the macro would get only the first word.
        Run(("defmacro m" + std::to_string(i) + " \"" + body + "\"").c_str());
    }
    TakeLines();
    // Running out of budget ends the outermost line as well as the macro, so "echo next" must not
    // run.
    Run("m0; echo next");
    EXPECT_EQ(TakeLines(), Lines{"Error: more than 500 commands from one line; the rest is not run."});
    EXPECT_TRUE(TakeCalls().empty());

    Run("echo fresh"); // the budget is per outermost line
    EXPECT_EQ(TakeCalls(), Lines{"echo:fresh"});
}

} // namespace
} // namespace console_test
