/*
 * Exercises the console window as an interface element: its stored lines, the scrolled view, the
 * input line, its keys and its drawing. Tests send OnKeyDown and OnChar straight to the window and
 * read its state back, and commands that run end in CmdNote, which writes to gTyped. The element
 * host is a global that SetUp installs and TearDown takes away again. ConsoleDrawing is a fixture
 * of its own, because it reads pixels from a screen sprite.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/ConsoleWindow.h"
#include "game/data/KeyNames.h"
#include "game/data/tests/ConsoleTestSupport.h"
#include "game/data/tests/UIElementTestSupport.h"

namespace {

using console_test::FakeGame;

// Handlers are plain functions without access to the fixture, so their records live at file level.
// SetUp clears them to keep tests apart.
std::vector<std::string> gTyped;

// The prefix tells a line entered at the prompt from one passed to ExecuteCommand by code.
int32_t CmdNote(ConsoleInterpreter& console, const char* arguments) {
    gTyped.push_back(std::string(console.IsTypedCommand() ? "typed:" : "program:") + arguments);
    return 1;
}

const ConsoleCommand kCommands[] = {{"note", CmdNote, "notes its arguments"}, {nullptr, nullptr, nullptr}};

class ConsoleWindowTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        gTyped.clear();
        SetUIElementHost(&host);
    }
    void TearDown() override {
        // Cleared while host still exists, so the global does not point to a destroyed member.
        SetUIElementHost(nullptr);
        SpineTest::TearDown();
    }
    // The cast to uint8_t matters for characters above 127: where char is signed, '\xe9' would
    // otherwise arrive as a negative number instead of 233.
    void Type(const std::string& text) {
        for (char c : text)
            console.OnChar(static_cast<uint8_t>(c), 0);
    }
    void PrintLines(int n) {
        for (int i = 0; i < n; ++i)
            console.ConsolePrint("line %d", i);
    }

    FakeGame game;
    ui_test::RecordingHost host;
    // 150 pixels high: 10 rows for the scroll keys.
    ConsoleWindow console{plat::Rect{0, 330, 640, 480}, game, GetStandardKeyNames(), kCommands};
};

TEST_F(ConsoleWindowTest, ANewConsoleIsHiddenAtItsAreaWithAnEmptyPrompt) {
    EXPECT_FALSE(console.IsVisible());
    EXPECT_EQ(console.X(), 0);
    EXPECT_EQ(console.Y(), 330);
    EXPECT_STREQ(console.InputLine(), ">");
    // The prompt is stored in the input line and counts in its length.
    EXPECT_EQ(console.InputLength(), 1);
    EXPECT_STREQ(console.RecallLine(), "");
    EXPECT_EQ(console.ViewIndex(), 0);
    EXPECT_EQ(console.LineCount(), 0);
}

TEST_F(ConsoleWindowTest, AThousandAndOnePrintsLeaveOnlyTheAutoClearNotice) {
    PrintLines(1000);
    EXPECT_EQ(console.LineCount(), 1000);
    // The 1001st print finds 1000 lines stored and clears them. Its own text is lost as well, as
    // just the notice remains.
    PrintLines(1);
    ASSERT_EQ(console.LineCount(), 1);
    EXPECT_STREQ(console.Line(0), "Auto-clearing console");
    EXPECT_EQ(console.ViewIndex(), 1);
}

TEST_F(ConsoleWindowTest, PrintingFollowsTheViewOnlyWhenTheNewestLineIsInView) {
    PrintLines(30);
    EXPECT_EQ(console.ViewIndex(), 30);
    console.Show();
    // The view index stands one past the last line shown, so 30 means that the newest of 30 lines
    // is in view. One step up gives 29, and the two prints that follow leave it there until End
    // jumps to 32.
    console.OnKeyDown(33, 0); // Page Up
    EXPECT_EQ(console.ViewIndex(), 29);
    PrintLines(2);
    EXPECT_EQ(console.ViewIndex(), 29);
    console.OnKeyDown(35, 0); // End
    EXPECT_EQ(console.ViewIndex(), 32);
}

TEST_F(ConsoleWindowTest, ScrollKeysStayInsideTheLines) {
    console.Show();
    // Twelve lines do not fit, so the index can move between 9 and 12. Twenty presses in either
    // direction overshoot on purpose to reach both limits.
    PrintLines(12);
    for (int i = 0; i < 20; ++i)
        console.OnKeyDown(33, 0);
    EXPECT_EQ(console.ViewIndex(), 9) << "Page Up stops one row short of the area's 10 rows";
    for (int i = 0; i < 20; ++i)
        console.OnKeyDown(34, 0);
    EXPECT_EQ(console.ViewIndex(), 12);
    console.OnKeyDown(36, 0); // Home
    EXPECT_EQ(console.ViewIndex(), 9);
    console.CmdClearCon();
    PrintLines(4);
    // With 4 lines Home stops at the line count instead of at 9.
    console.OnKeyDown(36, 0);
    EXPECT_EQ(console.ViewIndex(), 4) << "all lines fit";
}

TEST_F(ConsoleWindowTest, TypingEditsTheInputLine) {
    console.Show();
    console.OnChar(8, 0);
    EXPECT_STREQ(console.InputLine(), ">") << "Backspace keeps the prompt";
    // The characters "`" and "~" and the control code 1 are dropped, while the byte 0xE9 is
    // accepted as text.
    Type("ab`c~d\x01\xe9");
    EXPECT_STREQ(console.InputLine(), ">abcd\xe9");
    console.OnChar(8, 0);
    EXPECT_STREQ(console.InputLine(), ">abcd");
}

TEST_F(ConsoleWindowTest, TheInputLineHoldsAtMostNineHundredAndNinetyNineCharacters) {
    console.Show();
    Type(std::string(1200, 'x'));
    // The 1000 include the prompt: 999 of the 1200 typed characters fit and the other 201 are
    // ignored.
    EXPECT_EQ(console.InputLength(), 1000);
    EXPECT_EQ(std::string(console.InputLine()), ">" + std::string(999, 'x'));
}

TEST_F(ConsoleWindowTest, EnterRunsTheLineAsTypedAndInsertRecallsIt) {
    console.Show();
    console.OnKeyDown(45, 0); // Insert with nothing to recall
    EXPECT_STREQ(console.InputLine(), ">");
    // The "\r" runs the line without its prompt. The recall line keeps the prompt, so Insert
    // brings back ">note one" with a length of 9.
    Type("note one\r");
    EXPECT_EQ(gTyped, std::vector<std::string>{"typed:one"});
    EXPECT_STREQ(console.InputLine(), ">");
    EXPECT_STREQ(console.RecallLine(), ">note one");
    console.OnKeyDown(45, 0);
    EXPECT_STREQ(console.InputLine(), ">note one");
    EXPECT_EQ(console.InputLength(), 9);
    console.ExecuteCommand("note two");
    EXPECT_EQ(gTyped.back(), "program:two");
}

TEST_F(ConsoleWindowTest, AVisibleConsoleTakesEveryKeyAndAHiddenOneNone) {
    const uint32_t keys[] = {27, 33, 65, 112, 192, 13, 255};
    for (uint32_t key : keys) {
        // Every key is tried hidden and then visible. Escape (27) is in the list once, so a single
        // request to the host proves that the hidden console ignored it.
        console.Hide();
        EXPECT_EQ(console.OnKeyDown(key, 0), 0) << key;
        EXPECT_EQ(console.OnKeyUp(key, 0), 0) << key;
        EXPECT_EQ(console.OnChar('a', 0), 0) << key;
        console.Show();
        EXPECT_EQ(console.OnKeyDown(key, 0), 1) << key;
        EXPECT_EQ(console.OnKeyUp(key, 0), 1) << key;
        // The window claims this character but does not insert it, which is why the input line is
        // still the bare prompt after the loop.
        EXPECT_EQ(console.OnChar('`', 0), 1) << key;
    }
    EXPECT_STREQ(console.InputLine(), ">");
    EXPECT_EQ(host.hideConsoleCalls, 1) << "Escape asks the application to hide the console";
}

TEST_F(ConsoleWindowTest, MovingTheConsoleMovesItsArea) {
    const plat::Point to{10, 280};
    console.SetPosition(&to);
    // The size stays at 640 by 150, so the right edge becomes 10 + 640 = 650 and the bottom 280 +
    // 150 = 430.
    EXPECT_EQ(console.Area().left, 10);
    EXPECT_EQ(console.Area().top, 280);
    EXPECT_EQ(console.Area().right, 650);
    EXPECT_EQ(console.Area().bottom, 430);
}

TEST_F(ConsoleWindowTest, PrintedTextIsNeverAFormat) {
    // Used as a format, this text would make the printing code read arguments that were not
    // passed, and "%n" would even write through one.
    console.ExecuteCommand("note %s%n%x");
    console.PrintLine("100% %s %n");
    EXPECT_STREQ(console.Line(console.LineCount() - 1), "100% %s %n");
    console.PrintLine(std::string(7000, 'y').c_str());
    // Longer text is cut to the print buffer, with one byte left for the terminator.
    EXPECT_EQ(std::string(console.Line(console.LineCount() - 1)).size(), ConsoleWindow::kPrintBufferSize - 1);
}

TEST_F(ConsoleWindowTest, SaveConWritesEveryLineInsideTheGameFolderOnly) {
    plat::test::TempDir folder;
    const std::string saved = plat::GetCurrentDirectory();
    // CmdSaveCon resolves names against the current directory, so the test moves into a scratch
    // folder and moves back at the end, before the folder object is destroyed.
    ASSERT_TRUE(plat::SetCurrentDirectory(folder.path()));
    console.PrintLine("first");
    console.PrintLine("");
    console.PrintLine("third");
    EXPECT_EQ(console.CmdSaveCon("console.txt"), 1);
    EXPECT_EQ(folder.Read("console.txt"), "first\n\nthird\n");
    EXPECT_EQ(console.CmdSaveCon("log\\console.txt"), 0) << "the folder does not exist";
    EXPECT_STREQ(console.Line(console.LineCount() - 1), "Error writing log\\console.txt");
    // Refused names are a step upwards, an absolute path, a drive letter and the empty name. Each
    // refusal is added to the console as its newest line.
    for (const char* bad : {"../out.txt", "/tmp/out.txt", "c:\\..\\out.txt", ""}) {
        EXPECT_EQ(console.CmdSaveCon(bad), 0) << bad;
        EXPECT_EQ(std::string(console.Line(console.LineCount() - 1)), std::string("Invalid path ") + bad);
    }
    plat::SetCurrentDirectory(saved);
}

class ConsoleDrawing : public ui_test::UITest {
protected:
    // Named apart from the inherited game, which holds the screen sprite used below.
    FakeGame consoleGame;
};

TEST_F(ConsoleDrawing, TheVisibleConsoleBlackensItsAreaAndMarksAScrolledView) {
    ConsoleWindow console{plat::Rect{0, 280, 640, 480}, consoleGame, GetStandardKeyNames(), kCommands};
    // White reads back as 0xF8FCF8 because the sprite keeps fewer bits per channel and the lowest
    // ones are lost.
    game->FillSprite(game->screenSprite, 0xFFFFFF, nullptr, 1.0f);
    console.Draw();
    EXPECT_EQ(game->GetSpritePixel(game->screenSprite, 5, 470), 0xF8FCF8u) << "hidden: nothing drawn";
    for (int i = 0; i < 20; ++i)
        console.ConsolePrint("%d", i);
    console.Show();
    // One step up takes the newest line out of view, which is the condition for the row of dots.
    console.OnKeyDown(33, 0);
    console.Draw();
    EXPECT_EQ(game->GetSpritePixel(game->screenSprite, 639, 281), 0u);
    EXPECT_EQ(game->GetSpritePixel(game->screenSprite, 5, 279), 0xF8FCF8u) << "above the area";
    // The row of dots stands where the newest line would.
    int yellow = 0;
    // Rows are 15 pixels high, so y from 450 to 464 is the row above the bottom one. The check
    // asks for more than 50 yellow pixels instead of an exact count, which leaves the spacing of
    // the dots open.
    for (int x = 0; x < 640; ++x)
        for (int y = 450; y < 465; ++y)
            yellow += game->GetSpritePixel(game->screenSprite, x, y) == 0x00FCF8u;
    EXPECT_GT(yellow, 50);
}

} // namespace
