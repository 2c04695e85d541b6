/*
 * Binds keys and macros on a console, writes them out with genconscript and checks the script
 * text, the files in the folder and the printed lines. The round-trip test also runs the script in
 * a second console, which must end up with the same commands. Run executes console lines and
 * TakeLines hands over what was printed since the last take.
 */
#include "engine/EngineUtils.h"
#include "game/data/tests/ConsoleTestSupport.h"
#include "platform/constants.h"

namespace console_test {
namespace {

using KeyBindingScriptTest = ConsoleFixture;

// Keys come out by key code, not in the order they were bound: SPACE is 32 and A is 65. Macros
// keep their order of definition, so zed stays before alpha. Each command here gains a closing
// semicolon.
TEST_F(KeyBindingScriptTest, WritesKeysInOrderDownBeforeUpThenMacros) {
    Run("mapkey -A echo a up; mapkey +A echo a down; mapkey SPACE \"echo jump;echo land\"");
    Run("defmacro zed echo z; defmacro alpha echo %s");
    Run("genconscript keys.con");
    EXPECT_EQ(TakeLines(), Lines{"writing script keys.con."});
    EXPECT_EQ(folder.Read("keys.con"), "mapkey +SPACE \"echo jump;echo land;\";\n"
                                       "mapkey +A \"echo a down;\";\n"
                                       "mapkey -A \"echo a up;\";\n"
                                       "defmacro zed \"echo z;\";\n"
                                       "defmacro alpha \"echo %s;\";\n");
}

TEST_F(KeyBindingScriptTest, NothingToWriteGivesAnEmptyFile) {
    folder.Write("empty.con", "old contents");
    Run("genconscript empty.con");
    EXPECT_EQ(TakeLines(), Lines{"writing script empty.con."});
    EXPECT_EQ(folder.Read("empty.con"), "");
}

TEST_F(KeyBindingScriptTest, TheWrittenScriptBindsTheSameCommands) {
    // These entries are hard to write and read back: key names that are themselves ; + or -, a
    // code without a name (110), a name outside ASCII (223), and commands with semicolons, slashes
    // or leading spaces.
    const struct {
        uint32_t key;
        uint32_t isDown;
        const char* command;
    } bindings[] = {
        {plat::VK_SPACE, 1, "echo jump;echo again"},
        {plat::VK_SPACE, 0, "echo land"},
        {186, 1, "echo semicolon"},
        {186, 0, "echo ;"},
        {187, 1, "echo plus"},
        {189, 0, "echo minus"},
        {110, 1, "echo unnamed"},
        {223, 1, "echo sharp s"},
        {192, 1, "echo tilde"},
        {222, 1, "echo // not a comment"},
        {1, 1, "  echo padded"},
    };
    // Set directly, so that mapkey's parsing cannot change the texts before they are written.
    for (const auto& b : bindings)
        console.SetKeyBinding(b.key, b.isDown, b.command);
    console.SetMacro("fwd", "echo %s;echo tail");
    console.SetMacro("semi;colon", "echo odd name");
    Run("genconscript pcontrol.con");

    // The second console starts without bindings but shares the output, so the lines taken below
    // come from both.
    TestConsole reread(output, game);
    reread.RunConsoleScript("pcontrol.con");
    EXPECT_TRUE(reread.calls.empty()) << "reading the script ran a command";
    EXPECT_EQ(TakeLines(), (Lines{"writing script pcontrol.con.", "running script pcontrol.con."}));
    for (const auto& b : bindings) {
        // The round trip drops leading spaces and adds a semicolon: "  echo padded" becomes "echo
        // padded;".
        const std::string expected = std::string(SkipSpaces(b.command)) + ";";
        EXPECT_EQ(reread.GetKeyBinding(b.key, b.isDown), expected) << b.key;

        console.OnBoundKey(b.key, 0, b.isDown);
        reread.OnBoundKey(b.key, 0, b.isDown);
        EXPECT_EQ(reread.calls, console.calls) << b.key;
        // Cleared after each key so that one difference is not reported again for the next.
        console.calls.clear();
        reread.calls.clear();
    }
    ASSERT_EQ(reread.MacroCount(), 2);
    EXPECT_STREQ(reread.MacroAt(0).body.Text(), "echo %s;echo tail;");
    EXPECT_STREQ(reread.MacroAt(1).name.Text(), "semi;colon");
    EXPECT_STREQ(reread.MacroAt(1).body.Text(), "echo odd name;");
}

TEST_F(KeyBindingScriptTest, TheScriptReplacesTheOldFileInOneStep) {
    folder.Write("keys.con", "old");
    Run("mapkey +A echo a");
    Run("genconscript keys.con");
    EXPECT_EQ(folder.Read("keys.con"), "mapkey +A \"echo a;\";\n");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u); // no temporary file is left behind
}

// A failure prints its own message alone, without the "writing script" line. A path that climbs
// out of the folder or starts at the root is refused as invalid, while a missing folder or a
// directory of that name fails on opening.
TEST_F(KeyBindingScriptTest, ProblemsArePrintedAndNothingIsWritten) {
    std::filesystem::create_directory(folder / "adir");
    Run("mapkey +A echo a");
    struct Case {
        const char* line;
        const char* printed;
    } cases[] = {
        {"genconscript", "Useage: genconscript <filename>"},
        {"genconscript nofolder/keys.con", "nofolder/keys.con - could not open file."},
        {"genconscript adir", "adir - could not open file."},
        {"genconscript ../keys.con", "Invalid path ../keys.con"},
        {"genconscript /tmp/keys.con", "Invalid path /tmp/keys.con"},
    };
    for (const Case& c : cases) {
        Run(c.line);
        EXPECT_EQ(TakeLines(), Lines{c.printed}) << c.line;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "adir"));
    EXPECT_FALSE(std::filesystem::exists(folder / "nofolder"));
}

} // namespace
} // namespace console_test
