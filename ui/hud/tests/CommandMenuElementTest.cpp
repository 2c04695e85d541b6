// The command menu on the HUD: what it draws where, how often it works out
// its lines, and the game buttons it answers.
#include <cstdio>
#include <cstring>
#include <memory>

#include "CommandTestSupport.h"
#include "ai/core/CommandTypes.h"
#include "engine/GMemStream.h"
#include "engine/Memory.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/HudShellElements.h"
#include "ui/hud/UICommandMenu.h"
#include "ui/hud/UIOrderQueue.h"

namespace {

// The officer's layout: the menu's indicator line and a small menu.
const char* const kLayout = "Indicators\n{\n"
                            "Progress\tNONE\t0\t8\t0\t40\t0\t1\t0\tNONE\t0\tNONE\t0\n"
                            "Throw\tNONE\t0\t8\t0\t60\t0\t0\t0\tNONE\t0\tNONE\t0\n"
                            "CommandMenu\tNONE\t0\t6\t0\t0\t0\t0\t0\tNONE\t0\tNONE\t0\n"
                            "Chat\tNONE\t0\t5\t0\t-120\t0\t0\t0\tNONE\t0\tNONE\t0\n"
                            "}\nButtons\n{\n}\n"
                            "Menu\n{\n"
                            "0\t0\t0\thint\tNONE\tNONE\tNONE\tNone\tNone\t3\t3\t0\t0\t0\n"
                            "1\t0\t2\tteam\tNONE\tNONE\tNONE\tNone\tReport\t2\t3\t0\t0\t0\n"
                            "1\t1\t0\tfall in\tDefault\tFALL_IN\tNONE\tFallIn\tFallIn\t3\t3\t0\t0\t0\n"
                            "1\t2\t0\tgrey\tX\tY\tZ\tCompleteOrder\tFallIn\t3\t3\t0\t0\t0\n"
                            "1\t3\t0\tcover\tDefault\tCOVER\tNONE\tCover\tCover\t3\t3\t0\t0\t0\n"
                            "1\t4\t0\tcover\tDefault\tCOVER\tNONE\tCover\tCover\t3\t3\t0\t0\t0\n"
                            "1\t5\t0\tcover\tDefault\tCOVER\tNONE\tCover\tCover\t3\t3\t0\t0\t0\n"
                            "1\t6\t0\tcomply\tPlayer\tCOMPLY_%d\tNONE\tCompliance\tCompliance\t3\t3\t0\t0\t0\n"
                            "2\t0\t0\tstack\tDefault\tSTACK\tNONE\tFallIn\tStack\t3\t3\t0\t0\t0\n"
                            "}\n";

// The player, an officer of the red pair (role 1) in the first side.
class Officer : public GameEntity {
public:
    bool IsCharacter() const override { return true; }
    int32_t GetCurCharRole() const override { return 1; }
    int32_t GetCharID() const override { return 4; }
    bool IsAIFriendly() const override { return true; }
};

// Runs the real menu and queue inside a real HudRoot, with fakes on the game's side. Keys go in
// through the root as in play, and the results are read from the painter, the fake game and the
// menu's table.
class CommandMenuElementTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The HUD's game and the command interface are in place before the root is built, because
        // the root makes its elements from the layout text that hud serves.
        SetHudGame(&hud);
        InstallCommandInterface();
        root = std::make_unique<HudRoot>(player);
        root->Show();
        // The cast gives null when the element is missing or of another type, so the tests that
        // use menu first assert that it is there.
        menu = dynamic_cast<UICommandMenu*>(root->FindHudElement(8));
        queue = dynamic_cast<UIOrderQueue*>(root->FindHudElement(9));
        game.player = &player;
    }
    void TearDown() override {
        // The root and its elements go first, while the interface and the HUD's game they were
        // built with are still installed. The rest undoes SetUp in reverse.
        root.reset();
        UninstallCommandInterface();
        SetHudGame(nullptr);
        CommandTest::TearDown();
    }
    // The second argument 1 is a press; 0 would be a release, which the menu ignores.
    void Press(int32_t button) { root->HandleGameButton(button, 1); }
    // The calls of one drawing.
    std::vector<std::string> DrawCalls() {
        // The list is emptied first so that the indexes used by the tests count from this
        // drawing's first call.
        painter.calls.clear();
        menu->Draw();
        return painter.calls;
    }

    LayoutGame hud{kLayout};
    Officer player;
    std::unique_ptr<HudRoot> root;
    UICommandMenu* menu = nullptr;
    UIOrderQueue* queue = nullptr;
};

TEST_F(CommandMenuElementTest, TheRootMakesTheMenuAndTheQueueFromTheLayout) {
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_EQ(menu->GetPosition().x, 10) << "anchor 6, the left middle";
}

// Builds the text a blit call is expected to leave in the recording painter, such as "blit 0 at
// 10,40".
std::string At(const char* what, int32_t slot, int32_t x, int32_t y) {
    return std::string(what) + " " + std::to_string(slot) + " at " + std::to_string(x) + "," + std::to_string(y);
}

TEST_F(CommandMenuElementTest, TheHeaderShowsTheOwnTeamsStatusAndTheLinesFollow) {
    ASSERT_NE(menu, nullptr);
    const plat::Point p = menu->GetPosition();
    status.At(0).command = Cmd::Stack; // the red pair
    // With a status header above them the lines start 25 pixels below the element; each further
    // line is 15 lower.
    const int32_t y = p.y + 25;
    char frame[64];
    // "[ui_stack]" is 10 characters of 7 pixels, 12 high.
    std::snprintf(frame, sizeof frame, "frame %d,%d-%d,%d 57e057", p.x - 3, p.y - 2, p.x + 70, p.y + 12);
    // Each line is two texts and a blit: its number at x 0, then its label at x 25. The line whose
    // condition is CompleteOrder is written in the grey fonts but keeps its place and number.
    const std::vector<std::string> expected = {
        frame,
        "clear",
        "text 0 UI_Hel_12pt_blue-Communications '0 ' x0",
        "text 0 UI_Hel_12pt_blue-CommText '[team]' x25",
        At("blit", 0, p.x, y),
        "text 1 UI_Hel_12pt_blue-Communications '1 ' x0",
        "text 1 UI_Hel_12pt_blue-CommText '[fall in]' x25",
        At("blit", 1, p.x, y + 15),
        "text 2 UI_Hel_12pt_gray-Communications '2 ' x0",
        "text 2 UI_Hel_12pt_gray-CommText '[grey]' x25",
        At("blit", 2, p.x, y + 30),
    };
    const std::vector<std::string> calls = DrawCalls();
    ASSERT_GE(calls.size(), expected.size());
    // Only the opening calls are compared, so the cover and comply lines that follow can change
    // without touching this list.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected);
    EXPECT_EQ(menu->Text(), "[ui_stack]");
    // The hint comes last. The page's seven lines take slots 0 to 6, which leaves it slot 7, and
    // it is blitted at y + 150, ten line heights below the first line.
    const std::vector<std::string> hint(calls.end() - 3, calls.end());
    EXPECT_EQ(hint, (std::vector<std::string>{"text 7 UI_Hel_12pt_blue-Communications '!' x0",
                                              "text 7 UI_Hel_12pt_blue-CommText '[hint]' x35",
                                              At("blit", 7, p.x, y + 150)}));
    // Call 0 is the frame, so call 1 would be "clear" if the lines had changed.
    EXPECT_EQ(DrawCalls()[1], "text 0 UI_Hel_12pt_blue-Communications '0 ' x0") << "the same lines: no clearing";
    // Without a status of its own the team shows the element's; with neither, an empty header.
    status.At(0).command = Cmd::None;
    // Team 2 is the whole element. The clock has not moved since the first drawing, yet the header
    // changes: it is read at every drawing and does not wait for the lines' next rebuild.
    status.At(2).command = Cmd::FallIn;
    DrawCalls();
    EXPECT_EQ(menu->Text(), "[ui_fallIn]");
    status.At(2).command = Cmd::None;
    game.now += 1.0f;
    const std::vector<std::string> empty = DrawCalls();
    EXPECT_EQ(menu->Text(), "");
    // Empty text measures 0 by 0, so the frame shrinks to its margin: 3 pixels to the left and 2
    // above the element's position, and nothing to the right or below.
    std::snprintf(frame, sizeof frame, "frame %d,%d-%d,%d 57e057", p.x - 3, p.y - 2, p.x, p.y);
    EXPECT_EQ(empty[0], frame);
}

TEST_F(CommandMenuElementTest, WithoutTheTeamsStatusNothingIsOfferedAndTheLinesStartAtTheElement) {
    ASSERT_NE(menu, nullptr);
    const plat::Point p = menu->GetPosition();
    SetAITeamStatus(nullptr);
    const std::vector<std::string> calls = DrawCalls();
    // No frame is drawn, and the lines move up from p.y + 25 to p.y. With nothing available the
    // page ends after key 1, both lines grey. The hint then falls into slot 2 but stays blue and
    // 150 below the first line, so its place does not depend on its slot.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "clear",
                         "text 0 UI_Hel_12pt_gray-Communications '0 ' x0",
                         "text 0 UI_Hel_12pt_gray-CommText '[team]' x25",
                         At("blit", 0, p.x, p.y),
                         "text 1 UI_Hel_12pt_gray-Communications '1 ' x0",
                         "text 1 UI_Hel_12pt_gray-CommText '[fall in]' x25",
                         At("blit", 1, p.x, p.y + 15),
                         "text 2 UI_Hel_12pt_blue-Communications '!' x0",
                         "text 2 UI_Hel_12pt_blue-CommText '[hint]' x35",
                         At("blit", 2, p.x, p.y + 150),
                     }));
}

TEST_F(CommandMenuElementTest, BreadcrumbsIndentTheLinesBelowThem) {
    ASSERT_NE(menu, nullptr);
    const plat::Point p = menu->GetPosition();
    // A key acts on the lines last worked out, so the page has to be drawn once before one is
    // pressed.
    menu->Draw();
    // Buttons for the lines count up from 55: 55 is key 0, 56 is key 1 and 58 is key 3.
    Press(55); // the team page
    const std::vector<std::string> calls = DrawCalls();
    const int32_t y = p.y + 25;
    ASSERT_GE(calls.size(), 8u);
    // The frame at index 0 is skipped. The chosen label becomes a gold line without a number in
    // slot 0, and the new page's first line follows in slot 1, 15 lower and 10 further right.
    // Numbering starts again at 0.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.begin() + 7),
              (std::vector<std::string>{"clear", "text 0 UI_Hel_12pt_gold-CommText '[team]' x0", At("blit", 0, p.x, y),
                                        "text 1 UI_Hel_12pt_blue-Communications '0 ' x0",
                                        "text 1 UI_Hel_12pt_blue-CommText '[stack]' x25",
                                        At("blit", 1, p.x + 10, y + 15)}));
    EXPECT_EQ(calls.back(), At("blit", 2, p.x, y + 150)) << "the hint keeps its place";
}

TEST_F(CommandMenuElementTest, LinesAreWorkedOutFiveTimesASecond) {
    ASSERT_NE(menu, nullptr);
    // One room covers the whole world and there are no walls or things, so every rebuild costs the
    // same number of traces and their count tells how many rebuilds took place.
    world.roomBoxes = {{{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}, Thing()}};
    menu->Draw();
    const size_t traces = world.traceFlags.size();
    EXPECT_EQ(traces, 2u) << "nothing hit: no trace behind a character";
    game.now += 0.2f;
    menu->Draw();
    EXPECT_EQ(world.traceFlags.size(), traces) << "not more than 0.2 s later";
    // The two steps add up to 0.21 s since the last rebuild, just past the interval, and the count
    // goes from 2 to 4.
    game.now += 0.01f;
    menu->Draw();
    EXPECT_EQ(world.traceFlags.size(), 2 * traces);
    // The clock stands still here, so the rise from 4 to 6 can come only from the key. Button 64
    // is key 9, for which the page has no line: the rebuild is forced even when nothing is chosen.
    Press(64); // a command key forces the next rebuild
    menu->Draw();
    EXPECT_EQ(world.traceFlags.size(), 3 * traces);
}

TEST_F(CommandMenuElementTest, TwoCommandKeysInOneFrameRunOneLine) {
    ASSERT_NE(menu, nullptr);
    menu->Draw();
    Press(56); // fall in
    // No drawing lies between the two presses, so the second one finds the lines already used and
    // is dropped. After the next drawing the same key works.
    Press(58); // cover
    EXPECT_EQ(game.dialogs.size(), 1u);
    menu->Draw();
    Press(58);
    EXPECT_EQ(game.dialogs.size(), 2u);
    for (int i = 0; i < 2; ++i)
        queue->Update();
    // The dropped press queued no order either: two orders for three presses, in the order the
    // keys were accepted.
    ASSERT_EQ(game.orders.size(), 2u);
    EXPECT_EQ(game.orders[0].command, Cmd::FallIn);
    EXPECT_EQ(game.orders[1].command, Cmd::Cover);
    EXPECT_EQ(game.dialogs[0].first, "RED_TEAM") << "role 1 is of the red pair";
    EXPECT_EQ(game.dialogs[0].speaker, 4);
}

TEST_F(CommandMenuElementTest, TheMenuKeyShowsAndHidesAndTheOthersAnswerZero) {
    ASSERT_NE(menu, nullptr);
    // The answer 1 means the menu took the button. The line keys and releases answer 0.
    EXPECT_EQ(menu->OnGameButton(33, 1), 1);
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_EQ(menu->OnGameButton(33, 0), 0) << "releases do nothing";
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_EQ(menu->OnGameButton(33, 1), 1);
    EXPECT_TRUE(menu->IsVisible());
    // A line key answers 0 even though the menu acts on it, so the answer alone does not show
    // whether a line was run.
    EXPECT_EQ(menu->OnGameButton(55, 1), 0);
    // Without permission the menu key is not taken and visibility stays as it was, but Draw makes
    // no calls at all, not even a clear.
    game.allowed = false;
    EXPECT_EQ(menu->OnGameButton(33, 1), 0);
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_TRUE(DrawCalls().empty()) << "nothing is drawn without the officers' AI";
}

TEST_F(CommandMenuElementTest, CollapseAndComplyGoBackToTheRootPage) {
    ASSERT_NE(menu, nullptr);
    menu->Draw();
    Press(55);
    menu->Draw();
    EXPECT_EQ(menu->Table().currentMenu, 2);
    // Button 53 collapses the menu. The page is checked after the next drawing, and the breadcrumb
    // must be gone with it.
    Press(53);
    menu->Draw();
    EXPECT_EQ(menu->Table().currentMenu, 1);
    EXPECT_EQ(menu->Table().Breadcrumb(0), "");

    Press(55);
    menu->Draw();
    game.dialogs.clear();
    Press(19); // comply: the root page at once, then its seventh line in a team game
    // Nothing was drawn since the press, so comply must work out the root page's lines itself
    // before it chooses one. The word carries the level before the raise, hence COMPLY_0 while
    // compliance ends at 1.
    ASSERT_EQ(game.dialogs.size(), 1u);
    EXPECT_EQ(game.dialogs[0].second, "COMPLY_0");
    EXPECT_EQ(game.compliance, 1);
    game.teamGame = false;
    menu->Draw();
    game.dialogs.clear();
    Press(19);
    ASSERT_EQ(game.dialogs.size(), 1u);
    // The first line's second word is NONE in the layout, which tells it apart from the comply
    // line. Choosing it also opens page 2, as its number key would.
    EXPECT_EQ(game.dialogs[0].second, "NONE") << "the first line (the team page) outside team games";
    EXPECT_EQ(menu->Table().currentMenu, 2);
}

TEST_F(CommandMenuElementTest, TheGamesCustomChatLinesGoThroughTheChatEntry) {
    auto* chat = dynamic_cast<UIChatEntry*>(root->FindHudElement(16));
    ASSERT_NE(chat, nullptr);
    // Taking the fake away makes TheCommandGame answer with the application's own object, whose
    // chat lines go on to the HUD's game. The fake is put back before the checks.
    SetCommandGame(nullptr); // the application's answers
    TheCommandGame().SendChatLine("Hold your fire", "hold.wav", 6);
    SetCommandGame(&game);
    ASSERT_EQ(hud.chats.size(), 1u);
    EXPECT_EQ(hud.chats[0].text, "Hold your fire");
    EXPECT_EQ(hud.chats[0].header[0], 4) << "send mode 6 is the blue team";
    // The sound's name starts at byte 14 of the header and must end with a zero inside the 51
    // recorded bytes, since it is compared as a C string.
    EXPECT_STREQ(reinterpret_cast<const char*>(hud.chats[0].header.data() + 14), "hold.wav");
}

} // namespace
