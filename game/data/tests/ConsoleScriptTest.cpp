/*
 * Runs console scripts through the "run" command and checks where they are found, how they are
 * split into lines and what a failure prints. Each test writes a script to the scratch game folder
 * or registers it as a resource, sends a command line through Run, then compares the handler
 * records from TakeCalls with the printed text from TakeLines. Both helpers empty their list, so a
 * second check in the same test sees just what came after the first.
 */
#include "game/data/tests/ConsoleTestSupport.h"

namespace console_test {
namespace {

using ConsoleScriptTest = ConsoleFixture;

TEST_F(ConsoleScriptTest, AFileInTheGameFolderRunsLineByLine) {
    // CR LF, LF and a lone CR each end a line here, and the last line has no end at all. Blanks
    // before "#" are skipped but a tab is not, so "\t#tabs" goes to the interpreter as a command
    // and comes back as unknown.
    folder.Write("Setup.con", "echo one\r\n"
                              "   # a note\n"
                              "\n"
                              "      \n"
                              "echo two\recho three\n"
                              "\t#tabs are no blanks\n"
                              "echo //kept\n"
                              "echo last");
    Run("run setup.con"); // names match without regard to case
    // "//kept" reaches the handler whole: a script from the folder does not lose text after "//",
    // unlike a resource script.
    EXPECT_EQ(TakeCalls(), (Lines{"echo:one", "echo:two", "echo:three", "echo://kept", "echo:last"}));
    EXPECT_EQ(TakeLines(), (Lines{"running script setup.con.", "Unknown command: \"#tabs\""}));
}

TEST_F(ConsoleScriptTest, LongScriptLinesComeInPieces) {
    folder.Write("long.con", "echo " + std::string(1200, 'x') + "\necho after\n");
    Run("run long.con");
    const Lines calls = TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    // "echo " takes 5 of the kMaxLineLength characters, which leaves kMaxLineLength - 5 for the
    // x's. The rest of the line begins with x instead of a command name, so it adds no call.
    EXPECT_EQ(calls[0], "echo:" + std::string(ConsoleInterpreter::kMaxLineLength - 5, 'x'));
    EXPECT_EQ(calls[1], "echo:after");
}

TEST_F(ConsoleScriptTest, AResourceScriptRunsSilentlyAsADataFile) {
    // Read as a data file, the text loses its "//" comment together with the blanks before it, so
    // the handler gets "a" and not "a   ". No "running script" line is printed on this path.
    AddResources({{"menu.con", "  echo a   // comment\n# skipped\n\n   #also skipped\necho b\n"}});
    Run("run menu.con");
    EXPECT_EQ(TakeCalls(), (Lines{"echo:a", "echo:b"}));
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(ConsoleScriptTest, TheGameFolderComesBeforeTheResources) {
    folder.Write("both.con", "echo disk\n");
    AddResources({{"both.con", "echo resource\n"}});
    Run("run both.con");
    EXPECT_EQ(TakeCalls(), Lines{"echo:disk"});
}

TEST_F(ConsoleScriptTest, ProblemsArePrintedAndTheLineGoesOn) {
    // A folder under the requested name must count as a missing file, not as an empty script.
    std::filesystem::create_directory(folder / "adir");
    // The "; echo on" behind each failing command shows that the rest of the command line still
    // runs. In "sub\..\..\outside.con" one step down and two up end above the game folder, so
    // backslashes have to count as separators too.
    struct Case {
        const char* line;
        const char* printed;
    } cases[] = {
        {"run missing.con; echo on", "missing.con - file not found."},
        {"run adir; echo on", "adir - file not found."},
        {"run; echo on", "Useage: runconscript <filename>"},
        {"run ../outside.con; echo on", "Invalid path ../outside.con"},
        {"run sub\\..\\..\\outside.con; echo on", "Invalid path sub\\..\\..\\outside.con"},
        {"run /etc/passwd; echo on", "Invalid path /etc/passwd"},
        {"run c:\\outside.con; echo on", "Invalid path c:\\outside.con"},
    };
    for (const Case& c : cases) {
        Run(c.line);
        EXPECT_EQ(TakeLines(), Lines{c.printed}) << c.line;
        EXPECT_EQ(TakeCalls(), Lines{"echo:on"}) << c.line;
    }
}

TEST_F(ConsoleScriptTest, AResourceNameThatLeavesTheFolderIsRefusedToo) {
    // The resource exists under exactly this name, so the refusal comes from the path check and
    // not from a failed lookup.
    AddResources({{"../up.con", "echo escaped\n"}});
    Run("run ../up.con");
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(TakeLines(), Lines{"Invalid path ../up.con"});
}

TEST_F(ConsoleScriptTest, AMacroForwardsItsArgumentToRun) {
    folder.Write("x.con", "echo from x\n");
    // "%s" takes the macro's argument, which turns "go x.con" into "run x.con".
    Run("defmacro go run %s");
    Run("go x.con");
    EXPECT_EQ(TakeCalls(), Lines{"echo:from x"});
    EXPECT_EQ(TakeLines(), Lines{"running script x.con."});
}

TEST_F(ConsoleScriptTest, AScriptThatRunsItselfStopsAtTheNestingCap) {
    // Every level prints its "running script" line, starts the next level and echoes when that
    // returns. With a cap of 32 this gives 32 such lines, one error from the 33rd attempt and then
    // 32 echoes as the levels unwind.
    folder.Write("self.con", "run self.con\necho after\n");
    Run("run self.con");
    const Lines lines = TakeLines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(ConsoleInterpreter::kMaxScriptNesting) + 1);
    for (int i = 0; i < ConsoleInterpreter::kMaxScriptNesting; ++i)
        EXPECT_EQ(lines[i], "running script self.con.");
    // The expected text spells out 32, while the other checks take the cap from the constant.
    EXPECT_EQ(lines.back(), "Error: scripts nest at most 32 deep; self.con is not run.");
    EXPECT_EQ(TakeCalls(), Lines(ConsoleInterpreter::kMaxScriptNesting, "echo:after"));

    Run("run self.con"); // the depth was restored
    EXPECT_EQ(TakeLines().size(), static_cast<size_t>(ConsoleInterpreter::kMaxScriptNesting) + 1);
}

TEST_F(ConsoleScriptTest, ScriptsCalledDirectlyRunTheSameWay) {
    folder.Write("console.con", "echo boot\n");
    // The result is 1 for a script that ran, a missing file and a null name alike, so it does not
    // tell whether anything was executed.
    EXPECT_EQ(console.RunConsoleScript("console.con"), 1);
    EXPECT_EQ(console.RunConsoleScript("nothing.con"), 1);
    EXPECT_EQ(console.RunConsoleScript(nullptr), 1);
    EXPECT_EQ(TakeCalls(), Lines{"echo:boot"});
    EXPECT_EQ(TakeLines(), (Lines{"running script console.con.", "nothing.con - file not found.",
                                  "Useage: runconscript <filename>"}));
}

} // namespace
} // namespace console_test
