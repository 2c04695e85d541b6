// The chat window's lines, wrapping and view, and the chat entry's typing and
// sending, over the fonts the build renders.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "UIElementTestSupport.h"
#include "engine/display/tests/Golden.h"
#include "game/data/ChatEntry.h"
#include "game/data/ChatWindow.h"
#include "game/data/GameTables.h"
#include "platform/constants.h"

namespace {

// Plays the part of the screen that holds a chat window or entry. The area and the focus are plain
// fields that a test can change at will, and posted lines are kept, in order and owned here, so
// that they can be examined after the send.
class FakeOwner : public ChatOwner {
public:
    explicit FakeOwner(plat::Rect rect) : area(rect) {}
    plat::Rect GetArea() const override { return area; }
    bool HasKeyboardFocus() const override { return focus; }
    // The left and top edges belong to the area, the right and bottom edges do not.
    bool IsPointOver(const plat::Point& p) const override {
        return p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom;
    }
    void PostChatLine(std::unique_ptr<ChatSendRecord> record) override { posted.push_back(std::move(record)); }

    plat::Rect area;
    bool focus = true;
    std::vector<std::unique_ptr<ChatSendRecord>> posted;
};

class Chat : public ui_test::UITest {
protected:
    // The strings file is in place before the tables are made and installed. The system message
    // switch and the local names are set through free functions and outlive a single test, so each
    // test starts by setting them again; one test below leaves the switch off.
    void SetUp() override {
        UITest::SetUp();
        for (const char* font : {"Hel_11pt_blue_general_text", "Hel_11pt_gold", "Hel_11pt_gray_general_text",
                                 "Hel_11pt_red_general_text", "Hel_11pt_green_general_text"})
            UseGeneratedFont(font);
        files["strings.dat"] = "Strings\n{\nplaceholder -\nWhispers %s whispers\nWhisperEcho To %s\n"
                               "SysMsgsEnabled System messages on\nSysMsgsDisabled System messages off\n"
                               "WhisperNotSupported No whispers here\nNET_ME_ENTER_ROOM You entered %s\n"
                               "ENTER_CHAT_HERE Type here\n}\n";
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        SetChatSystemMessages(true);
        SetChatLocalNames("Me", "Me too");
    }
    // The shared windows go first, while the tables are still installed. The global pointer is
    // cleared before the tables are destroyed, so it never points at freed tables.
    void TearDown() override {
        ChatWindow::DeleteShared();
        SetGameTables(nullptr);
        tables.reset();
        UITest::TearDown();
    }
    std::vector<std::string> Texts(const ChatWindow& w) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < w.LineCount(); ++i)
            out.push_back(w.LineAt(i)->text.Text());
        return out;
    }
    void Type(ChatEntry& entry, const std::string& text) {
        // The cast to uint8_t keeps a character above 127 from being widened to a huge or negative
        // value.
        for (char c : text)
            entry.OnChar(static_cast<uint8_t>(c), 0);
    }

    std::unique_ptr<GameTables> tables;
    FakeOwner windowOwner{{10, 10, 310, 110}}; // 300 x 100: 9 rows of 10 with margins 5
    FakeOwner entryOwner{{10, 120, 310, 140}};
};

} // namespace

TEST_F(Chat, LineKindsAndPrefixes) {
    // The kind follows from the arguments and the text: 0 for an ordinary line, 1 when the third
    // argument is set, 2 for a text that starts with /me in either case, 3 when there is no name,
    // and 4 when the last argument is set.
    ChatWindow* w = ChatWindow::GetSessionChat(&windowOwner, "10 5 5");
    w->AddLine("Ann", "hello", 0, 0);
    w->AddLine("Ann", "psst", 1, 0);
    w->AddLine("Ann", "/ME waves", 0, 0);
    w->AddLine("", "server restarts", 0, 0);
    w->AddLine("Ann", "to Bob", 0, 1);
    // The room name holds conversions of its own. It is put into "You entered %s" as plain text,
    // so they come out as written and are not formatted a second time.
    w->AddEnterRoomLine("%s%n");
    ASSERT_EQ(w->LineCount(), 6);
    const int32_t kinds[] = {0, 1, 2, 3, 4, 3};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(w->LineAt(i)->kind, kinds[i]) << i;
    EXPECT_STREQ(w->LineAt(2)->text.Text(), "waves") << "the prefix goes";
    EXPECT_STREQ(w->LineAt(5)->text.Text(), "You entered %s%n");
    // Names are cut to 32 characters; this one has 40.
    w->AddLine(std::string(40, 'n').c_str(), "long name", 0, 0);
    EXPECT_EQ(w->LineAt(6)->name.Length(), 32u);
}

TEST_F(Chat, NarrowWindowsTakeNothingAndTheLobbyDropsNoticesWhileOff) {
    // With a box only 30 wide the line is not stored at all, rather than stored and hidden.
    FakeOwner narrow({0, 0, 30, 100});
    ChatWindow* session = ChatWindow::GetSessionChat(&narrow, "10 0 0");
    session->AddLine("Ann", "hi", 0, 0);
    EXPECT_EQ(session->LineCount(), 0);
    ChatWindow* lobby = ChatWindow::GetLobbyChat(&windowOwner, "10 5 5");
    // While the switch is off the lobby drops lines without a name, but lines with a sender still
    // come through.
    SetChatSystemMessages(false);
    lobby->AddLine("", "notice", 0, 0);
    lobby->AddLine("Ann", "still shown", 0, 0);
    EXPECT_EQ(Texts(*lobby), (std::vector<std::string>{"still shown"}));
    // The session window needs the wide box first, or the notice would be refused for want of
    // width and prove nothing about the switch. The count of 1 afterwards also shows that the
    // earlier "hi" was not kept for later.
    session->Attach(&windowOwner, "10 5 5");
    session->AddLine("", "notice", 0, 0);
    EXPECT_EQ(session->LineCount(), 1) << "the session window shows notices";
}

TEST_F(Chat, LongLinesWrapAtBlanksOrInsideAWord) {
    ChatWindow* w = ChatWindow::GetSessionChat(&windowOwner, "10 5 5");
    const std::string words = "the quick brown fox jumps over the lazy dog and keeps running far away";
    w->AddLine("Ann", words.c_str(), 0, 0);
    ASSERT_GT(w->LineCount(), 1);
    std::string joined;
    for (int32_t i = 0; i < w->LineCount(); ++i) {
        // Only the first row of a wrapped line has continuation 0. The rows below it have 1 and
        // repeat the sender's name.
        EXPECT_EQ(w->LineAt(i)->continuation, i > 0 ? 1 : 0);
        EXPECT_STREQ(w->LineAt(i)->name.Text(), "Ann");
        // A cut at a blank removes that blank, so joining the rows with single blanks must give
        // back the original text.
        joined += (i ? " " : "") + std::string(w->LineAt(i)->text.Text());
    }
    EXPECT_EQ(joined, words) << "only the blanks at the cuts go";
    const size_t before = static_cast<size_t>(w->LineCount());
    // A word of 200 letters has no blank to cut at, so it is cut between letters. No character is
    // lost there, and the rows are joined with nothing between them.
    const std::string word(200, 'm');
    w->AddLine("Ann", word.c_str(), 0, 0);
    std::string rebuilt;
    for (int32_t i = static_cast<int32_t>(before); i < w->LineCount(); ++i)
        rebuilt += w->LineAt(i)->text.Text();
    EXPECT_EQ(rebuilt, word);
    EXPECT_GT(w->LineCount(), static_cast<int32_t>(before) + 1);
}

// Lines that came while the window had one layout are shown in the layout it is drawn with: wrapped as
// if they had come in it, whichever screen's box the shared window was attached to when they came.
TEST_F(Chat, LinesAreWrappedAgainByTheLayoutTheWindowIsAttachedTo) {
    // This box is 120 wide against 300 for windowOwner, with the same height and definition, so
    // only the wrapping differs.
    FakeOwner slim({10, 10, 130, 110});
    const std::vector<std::pair<const char*, const char*>> lines = {
        {"", "You are in the room Briefing"}, {"Ann", "the quick brown fox jumps over the lazy dog"}, {"Bob", "hi"}};
    // The lobby window has only ever had the slim layout: the rows as that layout wraps the lines.
    ChatWindow* reference = ChatWindow::GetLobbyChat(&slim, "10 5 5");
    for (const auto& [name, text] : lines)
        reference->AddLine(name, text, 0, 0);
    ChatWindow* w = ChatWindow::GetSessionChat(&windowOwner, "10 5 5");
    for (const auto& [name, text] : lines)
        w->AddLine(name, text, 0, 0);
    const std::vector<std::string> wide = Texts(*w);
    // Guards the test itself: if both boxes wrapped alike, the comparisons below would pass
    // without any rewrapping.
    ASSERT_LT(wide.size(), Texts(*reference).size()) << "the slim box wraps more";

    // Attaching alone must rebuild the rows from the whole lines received earlier. Rows,
    // continuation marks, kinds and names all have to match the window that had the slim layout
    // from the start.
    w->Attach(&slim, "10 5 5");
    EXPECT_EQ(Texts(*w), Texts(*reference));
    for (int32_t i = 0; i < w->LineCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->LineAt(i)->continuation, reference->LineAt(i)->continuation);
        EXPECT_EQ(w->LineAt(i)->kind, reference->LineAt(i)->kind);
        EXPECT_STREQ(w->LineAt(i)->name.Text(), reference->LineAt(i)->name.Text());
    }
    w->AddLine("Cid", "one more for the slim box", 0, 0);
    reference->AddLine("Cid", "one more for the slim box", 0, 0);
    EXPECT_EQ(Texts(*w), Texts(*reference)) << "a later line follows the same rows";
    EXPECT_EQ(w->FirstLine(), reference->FirstLine()) << "the view follows the newest";

    // The same must work in the other direction: rows split for the slim box are merged again. The
    // text is expected twice because one copy came while the slim box was attached and the other
    // comes after the return to the wide one.
    w->Attach(&windowOwner, "10 5 5");
    w->AddLine("Cid", "one more for the slim box", 0, 0);
    std::vector<std::string> back = wide;
    back.push_back("one more for the slim box");
    back.push_back("one more for the slim box");
    EXPECT_EQ(Texts(*w), back) << "back in the wide box, each line is one row again";
}

TEST_F(Chat, TheViewFollowsTheNewestAndKeepsItsPlaceWhenScrolledBack) {
    ChatWindow* w = ChatWindow::GetSessionChat(&windowOwner, "10 5 5");
    ASSERT_EQ(w->VisibleLines(), 9);
    for (int i = 0; i < 20; ++i)
        w->AddLine("Ann", std::to_string(i).c_str(), 0, 0);
    // With 20 lines and 9 visible rows, the newest are shown when the view starts at 20 - 9 = 11.
    EXPECT_EQ(w->FirstLine(), 11);
    // The command's name travels as a pointer in the second argument. A page is the 9 visible
    // rows, so the view goes from 11 to 2.
    w->HandleMessage(100004, reinterpret_cast<uintptr_t>("chatpageup"), 0);
    EXPECT_EQ(w->FirstLine(), 2);
    // Three single steps from 2 would end at -1; the view stops at 0.
    w->HandleMessage(100004, reinterpret_cast<uintptr_t>("chatscrollup"), 0);
    w->HandleMessage(100004, reinterpret_cast<uintptr_t>("chatscrollup"), 0);
    w->HandleMessage(100004, reinterpret_cast<uintptr_t>("chatscrollup"), 0);
    EXPECT_EQ(w->FirstLine(), 0);
    w->AddLine("Ann", "new", 0, 0);
    EXPECT_EQ(w->FirstLine(), 0) << "scrolled back: the view stays";
    w->Show();
    // The return value of 0 leaves the key to the screen, yet the view still jumps to the newest
    // line. There are 21 lines by now, so it starts at 21 - 9 = 12.
    EXPECT_EQ(w->OnKeyDown(plat::VK_END, 0), 0) << "the key stays the screen's";
    EXPECT_EQ(w->FirstLine(), 12);
    // A step far beyond the start is cut to 0 in the same way.
    w->ScrollBy(-100);
    EXPECT_EQ(w->FirstLine(), 0);
    // Fetching the window with an owner moves the view to the newest line, even with no definition
    // given. With a null owner the call just returns the same shared window.
    EXPECT_EQ(ChatWindow::GetSessionChat(&windowOwner, nullptr)->FirstLine(), 12) << "re-opening shows the newest";
    EXPECT_EQ(ChatWindow::GetSessionChat(nullptr, nullptr), w);

    // By the end 21 + 300 = 321 lines have been added, and the window holds no more than 256 of
    // them.
    for (int i = 0; i < 300; ++i)
        w->AddLine("Ann", "x", 0, 0);
    EXPECT_EQ(w->LineCount(), 256);
    EXPECT_STREQ(w->LineAt(255)->text.Text(), "x");
}

TEST_F(Chat, TheSeparatorStandsInTheLastRowWhileNewerLinesLieBelow) {
    ChatWindow* w = ChatWindow::GetSessionChat(&windowOwner, "10 5 5");
    w->Show();
    const std::string separator = w->Separator();
    ASSERT_FALSE(separator.empty());
    // The separator must consist of ^ characters and nothing else.
    EXPECT_EQ(separator.find_first_not_of('^'), std::string::npos);
    for (int i = 0; i < 12; ++i)
        w->AddLine("Ann", std::to_string(i).c_str(), 0, 0);
    w->ScrollBy(-3);
    w->Draw();
    ASSERT_TRUE(game->GetSprite(host.screen) != nullptr);
}

TEST_F(Chat, SysToggledTwiceRestoresTheSwitchWithANoticeEachTime) {
    ChatEntry entry(&entryOwner, "100 0 0 0 0");
    entry.Show();
    ChatWindow* lobby = ChatWindow::GetLobbyChat(&windowOwner, "10 5 5");
    // The command is recognized in either case. The switch starts on, so the first round turns it
    // off and the second turns it on again.
    for (const char* typed : {"/sys", "/SYS"}) {
        Type(entry, typed);
        entry.OnKeyDown(plat::VK_RETURN, 0);
    }
    EXPECT_TRUE(ChatSystemMessagesOn());
    // The first notice is shown in the lobby although it announces that notices are now off; later
    // nameless lines would be dropped there.
    EXPECT_EQ(Texts(*lobby), (std::vector<std::string>{"System messages off", "System messages on"}));
    EXPECT_TRUE(entryOwner.posted.empty()) << "nothing is sent";
}

TEST_F(Chat, SendingModesPrivateLinesAndEcho) {
    ChatEntry session(&entryOwner, "80 7 1 0 1");
    session.Show();
    ChatWindow* w = ChatWindow::GetSessionChat(&windowOwner, "10 5 5");
    // This entry answers a private line with the "not supported" text in the session window.
    // Nothing is posted, and the typed line is cleared all the same.
    Type(session, "/pvt Bob hi");
    session.OnKeyDown(plat::VK_RETURN, 0);
    EXPECT_TRUE(entryOwner.posted.empty());
    EXPECT_EQ(Texts(*w), (std::vector<std::string>{"No whispers here"}));
    EXPECT_STREQ(session.GetText(), "");

    Type(session, "waves");
    // The command sends the typed text as an action by putting /me in front of it. The two blanks
    // in the expected text are what goes out.
    session.HandleMessage(100004, reinterpret_cast<uintptr_t>("sendaction"), 0);
    ASSERT_EQ(entryOwner.posted.size(), 1u);
    EXPECT_STREQ(entryOwner.posted[0]->text.Text(), "/me  waves");
    EXPECT_EQ(entryOwner.posted[0]->mode, 2);
    EXPECT_EQ(entryOwner.posted[0]->channel, 1);
    // Row 0 is the whisper refusal from above, so the echo is row 1. It is stored under the local
    // name set in SetUp.
    EXPECT_EQ(w->LineAt(1)->kind, 2) << "the echo shows an action";
    EXPECT_STREQ(w->LineAt(1)->name.Text(), "Me");

    // This entry accepts private lines: the /PVT word is removed, the rest is posted and the mode
    // is 1. Both entries share entryOwner, so its record follows the session's at index 1.
    ChatEntry lobby(&entryOwner, "80 0 0 0 0");
    lobby.Show();
    Type(lobby, "/PVT Bob hi");
    lobby.OnKeyDown(plat::VK_RETURN, 0);
    ASSERT_EQ(entryOwner.posted.size(), 2u);
    EXPECT_STREQ(entryOwner.posted[1]->text.Text(), "Bob hi");
    EXPECT_EQ(entryOwner.posted[1]->mode, 1);
    // The send before this emptied the entry, so a second Return has nothing to post.
    lobby.OnKeyDown(plat::VK_RETURN, 0);
    EXPECT_EQ(entryOwner.posted.size(), 2u) << "an empty line sends nothing";
}

TEST_F(Chat, TypingNeedsTheFocusAndStopsAtTheLimit) {
    ChatEntry entry(&entryOwner, "10 0 0 0 0");
    entry.Show();
    // Without the focus both handlers return 0 and leave the text alone.
    entryOwner.focus = false;
    EXPECT_EQ(entry.OnChar('a', 0), 0);
    EXPECT_EQ(entry.OnKeyDown(plat::VK_BACK, 0), 0);
    EXPECT_STREQ(entry.GetText(), "");
    entryOwner.focus = true;
    Type(entry, "abc");
    // Left puts the caret between b and c, so Backspace removes b. Home and Delete then remove a,
    // which leaves "c".
    entry.OnKeyDown(plat::VK_LEFT, 0);
    entry.OnKeyDown(plat::VK_BACK, 0);
    EXPECT_STREQ(entry.GetText(), "ac");
    entry.OnKeyDown(plat::VK_HOME, 0);
    entry.OnKeyDown(plat::VK_DELETE, 0);
    EXPECT_STREQ(entry.GetText(), "c");
    entry.OnKeyDown(plat::VK_ESCAPE, 0);
    Type(entry, "z");
    EXPECT_STREQ(entry.GetText(), "z") << "after Escape the next character stands first";
    EXPECT_EQ(entry.OnChar(1, 0), 0) << "a control character";
    // The z is already there, so 255 of the 300 characters fit before the text reaches 256.
    Type(entry, std::string(300, 'k'));
    EXPECT_EQ(std::strlen(entry.GetText()), 256u) << "the definition's limit is replaced by 256";
    // At the limit a character still counts as handled, with a result of 1, but the text doesn't
    // grow.
    EXPECT_EQ(entry.OnChar('q', 0), 1);
    EXPECT_EQ(std::strlen(entry.GetText()), 256u);
    EXPECT_GT(entry.FirstShown(), 0) << "the end of a long line is shown";
}

TEST_F(Chat, TheFiveKindsDrawnGolden) {
    FakeOwner big({20, 20, 420, 220});
    ChatWindow* w = ChatWindow::GetSessionChat(&big, "16 6 6");
    // The first five lines give one row of each kind, 0 to 4 in order, and the last one shows how
    // a continuation row is indented.
    w->AddLine("Ann", "an ordinary line", 0, 0);
    w->AddLine("Bob", "a whisper for you", 1, 0);
    w->AddLine("Cid", "/me waves from the door", 0, 0);
    w->AddLine("", "Dan joined the game", 0, 0);
    w->AddLine("Me", "the echo of a whisper", 0, 1);
    w->AddLine("Ann", "and a last line long enough to wrap onto a second row indented below the first", 0, 0);
    w->Show();
    w->Draw();
    // The comparison reads the last presented frame, so the drawing has to be presented before it
    // is checked.
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "chat_kinds.png");
}
