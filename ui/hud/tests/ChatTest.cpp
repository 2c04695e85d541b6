// The message log (element 15) and the chat box (element 16): the five lines
// and their fonts, the box's keys and history, the chat header it sends, and
// the chat commands' answers.
#include <gtest/gtest.h>

#include <cstring>

#include "HudTestSupport.h"
#include "ai/core/AITeamStatus.h"
#include "ai/core/CommandTypes.h"
#include "game/app/ChatMessage.h"
#include "game/entity/WireBytes.h"
#include "platform/constants.h"
#include "ui/hud/UIChatEntry.h"
#include "ui/hud/UIDialogText.h"

namespace hudtest {
namespace {

constexpr int32_t kChatButton = 42;

// Team orders for the chat box's own-team addressing. Command 1 stands for having none: a team
// left at it is not named as recipient. An index outside 0 to 5 gets the same answer.
class FakeTeams : public AITeamStatusService {
public:
    int32_t GetCommand(int32_t team) override { return team >= 0 && team < 6 ? commands[team] : 1; }
    GameEntity* GetCharacter(int32_t) override { return nullptr; }
    GameEntity* GetLastCell(int32_t) override { return nullptr; }
    GameEntity* GetLastDoor(int32_t) override { return nullptr; }
    GVector GetLastPoint(int32_t) override { return {0, 0, 0}; }
    bool IsTeamValid(int32_t) override { return true; }
    GameEntity* GetLeaderTarget(int32_t, int32_t) override { return nullptr; }
    int32_t commands[6] = {1, 1, 1, 1, 1, 1};
};

class ChatTest : public HudTest {
protected:
    // Gives the layout's chat line four pictures, one for each addressee that Tab steps through,
    // and sets the strings of the chat commands. Tests that depend on game type or host set those
    // and then build.
    void SetUp() override {
        HudTest::SetUp();
        // The chat box with its four addressee pictures.
        std::string layout = LayoutText();
        const std::string plain = IndicatorLine("Chat");
        // The plain line must occur in the base layout exactly as IndicatorLine writes it;
        // otherwise find returns npos and replace throws.
        layout.replace(layout.find(plain), plain.size(), IndicatorLine("Chat", "NONE", 4, 0, 1));
        // The same text goes under all five names, so the box has its pictures whichever layout a
        // role or game type loads.
        for (const char* name : {"UIOfficerLead.dat", "UIOfficer.dat", "UIDMLead.dat", "UIDMOfficer.dat",
                                 "UIDeathmatch.dat"})
            Put(name, layout);
        game.multiplayer = true;
        game.strings = {{"KillCmd", "kick"},
                        {"KillCmdUsage", "usage"},
                        {"KillIsServerOnly", "server only"},
                        {"UnknownCommand", "unknown [%s]"}};
    }
    // The team service is a member of this fixture, so the global pointer to it is cleared before
    // the fixture goes away.
    void TearDown() override {
        SetAITeamStatus(nullptr);
        HudTest::TearDown();
    }
    // Looked up anew on each call, as with Box, because Build makes new elements and a kept
    // reference would point to the old ones.
    UIDialogText& Log() { return *dynamic_cast<UIDialogText*>(root->FindHudElement(15)); }
    UIChatEntry& Box() { return *dynamic_cast<UIChatEntry*>(root->FindHudElement(16)); }
    void Open() {
        root->HandleGameButton(kChatButton, 1);
        Box().OnKeyDown('T', 0); // the key that opened the box is swallowed
    }
    void Type(const std::string& text) {
        // The cast keeps a character above 127 from being widened to a negative number.
        for (char c : text)
            Box().OnChar(static_cast<uint8_t>(c), 0);
    }
    void Key(uint32_t key) { Box().OnKeyDown(key, 0); }
    // The whole way a player's line takes, through the opening button, the keys and Return. Tests
    // of addressing alone call Send instead and skip the commands and the history.
    void Say(const std::string& text) {
        Open();
        Type(text);
        Key(plat::VK_RETURN);
    }
    // Reads all five slots, so an emptied one shows as an empty string in its place.
    std::vector<std::string> LogTexts() {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < UIDialogText::kLineCount; ++i)
            texts.push_back(Log().LineText(i));
        return texts;
    }
    FakeTeams teams;
};

TEST_F(ChatTest, ASixthLinePushesOutTheOldestAndEachLineKeepsItsFont) {
    Build();
    for (int32_t i = 1; i <= 6; ++i)
        Log().AddLine(("line " + std::to_string(i)).c_str(), i);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"line 2", "line 3", "line 4", "line 5", "line 6"}));
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Log().LineFont(i), i + 2);
    Log().RemoveLines(3);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"line 5", "line 6", "", "", ""}));
    EXPECT_EQ(Log().LineFont(1), 6);
    Log().ClearLines();
    EXPECT_TRUE(Log().Lines().empty());
    EXPECT_EQ(Log().LineFont(1), 6) << "clearing keeps the fonts";
}

TEST_F(ChatTest, AnIdleLogDropsALineEveryTenSecondsAndANewLineRestartsTheWait) {
    Build();
    Log().AddLine("a", 16);
    // The second line moves the end of the wait from 110 to 119, so both are there at 118.9 and
    // the first is gone at 119.1. That removal starts a new wait of ten seconds, which keeps the
    // second line at 129.0 and drops it by 129.2.
    game.now = 109.0f;
    Log().AddLine("b", 16);
    game.now = 118.9f;
    Log().Update();
    EXPECT_EQ(Log().Lines().size(), 2u) << "the line 9 s later kept both";
    game.now = 119.1f;
    Log().Update();
    EXPECT_EQ(LogTexts()[0], "b");
    game.now = 129.0f;
    Log().Update();
    EXPECT_EQ(LogTexts()[0], "b");
    game.now = 129.2f;
    Log().Update();
    EXPECT_TRUE(Log().Lines().empty());
}

TEST_F(ChatTest, AnEmptySlotLeavesAGapInTheLog) {
    Build();
    Log().AddLine("first", 16);
    Log().AddLine("second", 16);
    Log().AddLine("third", 16);
    // Removing no lines must not move anything: the third line stays in slot 2.
    Log().RemoveLines(0);
    EXPECT_EQ(Log().LineText(2), "third");
    // Lines sit at their slot's height, so a slot emptied in place keeps its place.
    EXPECT_EQ(Log().LineSpacing(), 15);
}

TEST_F(ChatTest, AChatLineLongerThanTheBoxIsCutInTheLog) {
    Build();
    root->AddChatLine(std::string(300, 'x').c_str(), -1, 0);
    EXPECT_EQ(Log().LineText(0).size(), 104u);
}

TEST_F(ChatTest, TheHeaderIsFiftyOneBytesFieldByField) {
    Build();
    player->mCharID.value = 9;
    player->mAIFriendly.value = 1;
    // The sound name has 50 characters but its field holds 36 and a zero. It starts at byte 14, so
    // the name ends at 49, the zero is byte 50 and the header has 14 + 36 + 1 = 51 bytes.
    Box().Send("go", std::string(50, 's').c_str(), 2);
    ASSERT_EQ(game.chats.size(), 1u);
    const std::vector<uint8_t>& h = game.chats[0].header;
    ASSERT_EQ(h.size(), kChatHeaderSize);
    EXPECT_EQ(GetU32(&h[0]), 2u);
    EXPECT_EQ(GetU32(&h[4]), 9u);
    EXPECT_EQ(GetU32(&h[8]), 1u);
    EXPECT_EQ(h[12], 1);
    EXPECT_EQ(h[13], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[14])), std::string(36, 's')) << "the sound is cut";
    EXPECT_EQ(h[50], 0);
    // The length passed is the header's alone, so the check has to refuse it although the header
    // itself is complete.
    EXPECT_TRUE(IsWellFormedChat(h.data(), kChatHeaderSize) == false) << "no text after the header";
}

TEST_F(ChatTest, PreparedLinesAreAddressedByTheirModeAndTheSendersElement) {
    struct Case {
        int32_t mode, role, gameType;
        uint32_t recipient, teamOnly;
    };
    // Modes 2 and 4 to 7 give the first element 2, 5, 3, 4 and 6, and the other element the same
    // plus 5: mode 4 is 5 for role 2 and 10 for role 8. Roles 0 and 5 have no team, so mode 3
    // falls back to everybody. Addressing everybody in mode 1 is team-only in game type 0 but not
    // in 2.
    const Case cases[] = {
        {1, 1, 0, 1, 1},  {1, 1, 2, 1, 0},  {2, 1, 0, 2, 1},  {2, 6, 0, 7, 1},  {4, 2, 0, 5, 1},
        {4, 8, 0, 10, 1}, {5, 3, 0, 3, 1},  {5, 9, 0, 8, 1},  {6, 1, 0, 4, 1},  {6, 7, 0, 9, 1},
        {7, 1, 0, 6, 1},  {7, 5, 0, 11, 1}, {9, 1, 0, 1, 0},  {3, 0, 0, 1, 0},  {3, 5, 0, 1, 0},
        {3, 1, 0, 5, 1},  {3, 8, 0, 10, 1},
    };
    for (const Case& c : cases) {
        game.gameType = c.gameType;
        Build();
        player->mCurCharRole.value = static_cast<uint8_t>(c.role);
        // The fake game outlives each Build, so earlier chats are dropped to make this line number
        // 0.
        game.chats.clear();
        Box().Send("x", nullptr, c.mode);
        ASSERT_EQ(game.chats.size(), 1u);
        EXPECT_EQ(GetU32(&game.chats[0].header[0]), c.recipient) << "mode " << c.mode << " role " << c.role;
        EXPECT_EQ(GetU32(&game.chats[0].header[8]), c.teamOnly) << "mode " << c.mode << " role " << c.role;
    }
}

TEST_F(ChatTest, TheOwnTeamModeNamesTheTeamOnlyWhileItHasACommand) {
    SetAITeamStatus(&teams);
    // Roles 1 and 2 look at team 0 and role 8 at team 4, so they reach their team as 3 and 9.
    // Roles 3 and 6 belong to teams without an order and get the whole element, 5 and 10.
    teams.commands[0] = Cmd::FallIn;
    teams.commands[4] = Cmd::FallIn;
    const struct {
        int32_t role;
        uint32_t recipient;
    } cases[] = {{1, 3}, {2, 3}, {3, 5}, {8, 9}, {6, 10}};
    for (const auto& c : cases) {
        Build();
        player->mCurCharRole.value = static_cast<uint8_t>(c.role);
        game.chats.clear();
        Box().Send("x", nullptr, 3);
        EXPECT_EQ(GetU32(&game.chats[0].header[0]), c.recipient) << c.role;
    }
}

TEST_F(ChatTest, TypedLinesAreAddressedByThePictureChosenWithTab) {
    struct Case {
        int32_t tabs, role, gameType;
        uint32_t recipient, teamOnly;
    };
    // Tab goes round the four pictures, so four presses give the same recipient as none. In game
    // type 1 there are no teams, and even the first picture addresses everybody.
    const Case cases[] = {
        {0, 1, 0, 3, 1}, {1, 1, 0, 4, 1}, {2, 1, 0, 2, 1}, {3, 1, 0, 1, 1}, {4, 1, 0, 3, 1},
        {0, 6, 2, 8, 1}, {1, 6, 2, 9, 1}, {2, 6, 2, 7, 1}, {3, 6, 2, 1, 0}, {0, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        game.gameType = c.gameType;
        Build();
        player->mCurCharRole.value = static_cast<uint8_t>(c.role);
        game.chats.clear();
        Open();
        for (int32_t i = 0; i < c.tabs; ++i)
            Key(plat::VK_TAB);
        Type("hi");
        Key(plat::VK_RETURN);
        ASSERT_EQ(game.chats.size(), 1u);
        EXPECT_EQ(game.chats[0].text, "hi");
        EXPECT_EQ(GetU32(&game.chats[0].header[0]), c.recipient) << c.tabs << " tabs, role " << c.role;
        EXPECT_EQ(GetU32(&game.chats[0].header[8]), c.teamOnly) << c.tabs << " tabs, role " << c.role;
    }
}

TEST_F(ChatTest, ShiftTabStepsBackAndADeadPlayerAddressesEverybody) {
    Build();
    Open();
    // A new box starts at mode 0, so one step back wraps to 3, the last of the four, and the next
    // gives 2.
    game.shift = true;
    Key(plat::VK_TAB);
    EXPECT_EQ(Box().SendMode(), 3);
    Key(plat::VK_TAB);
    EXPECT_EQ(Box().SendMode(), 2);
    game.shift = false;
    // The player dies with the box already open, so it is the next Tab that has to notice. It goes
    // to 3 and stays there instead of stepping round.
    player->mState.value = kCharDead;
    Key(plat::VK_TAB);
    EXPECT_EQ(Box().SendMode(), 3) << "Tab no longer changes the addressee";
    Key(plat::VK_TAB);
    EXPECT_EQ(Box().SendMode(), 3);
    Key(plat::VK_ESCAPE);
    Box().OnGameButton(kChatButton, 1);
    EXPECT_EQ(Box().SendMode(), 3) << "opening while down addresses everybody";
}

TEST_F(ChatTest, TheBoxOpensOnlyInMultiplayerAsALayerAndSwallowsTheOpeningKey) {
    game.multiplayer = false;
    Build();
    root->HandleGameButton(kChatButton, 1);
    EXPECT_FALSE(Box().IsVisible());
    // Switched on without a new Build: the box asks for multiplayer at the press, not when it is
    // made.
    game.multiplayer = true;
    root->HandleGameButton(kChatButton, 1);
    EXPECT_TRUE(Box().IsVisible());
    ASSERT_EQ(game.layers.size(), 1u);
    UIElement* layer = game.layers[0];
    // Swallowing is for one event only. Here the character ends it and the next one is typed; in
    // Open the key press ends it, so the first typed character already counts.
    EXPECT_EQ(layer->OnChar('t', 0), 0) << "the opening key's character is swallowed";
    EXPECT_EQ(layer->OnChar('a', 0), 1) << "the application's layer hands the box its keys";
    EXPECT_STREQ(Box().Typed(), "a");
    EXPECT_EQ(Box().OnKeyDown(plat::VK_F1, 0), 0) << "keys beyond Delete are not the box's";
    Key(plat::VK_ESCAPE);
    EXPECT_FALSE(Box().IsVisible());
    EXPECT_TRUE(game.layers.empty());
    EXPECT_STREQ(Box().Typed(), "");
    // Another button that the box answers itself, even while it is closed.
    EXPECT_EQ(Box().OnGameButton(45, 1), 1);
    EXPECT_EQ(game.dialogToggles, 1);
}

TEST_F(ChatTest, TheKeyLayerAndTheBoxMayGoInEitherOrder) {
    Build();
    root->HandleGameButton(kChatButton, 1);
    ASSERT_EQ(game.layers.size(), 1u);
    // The application ends first: its layers go, then the HUD.
    delete game.layers[0];
    game.layers.clear();
    Key('T');
    Key(plat::VK_ESCAPE);
    EXPECT_FALSE(Box().IsVisible());
    root->HandleGameButton(kChatButton, 1);
    ASSERT_EQ(game.layers.size(), 1u);
    root.reset();
    EXPECT_TRUE(game.layers.empty()) << "the HUD took its layer away";
}

TEST_F(ChatTest, EditingKeysMoveTheCursorAndCutTheText) {
    Build();
    Open();
    Type("abcd");
    // Two steps back from the end put the cursor at 2. Backspace takes the b before it and leaves
    // it at 1, Delete takes the c behind it, and the X goes in at 1.
    Key(plat::VK_LEFT);
    Key(plat::VK_LEFT);
    Key(plat::VK_BACK);
    EXPECT_STREQ(Box().Typed(), "acd");
    EXPECT_EQ(Box().Cursor(), 1);
    Key(plat::VK_DELETE);
    EXPECT_STREQ(Box().Typed(), "ad");
    Type("X");
    EXPECT_STREQ(Box().Typed(), "aXd");
    Key(plat::VK_HOME);
    EXPECT_EQ(Box().Cursor(), 0);
    // At the start there is nothing before the cursor, and at the end below nothing behind it, so
    // these keys leave the text as it is.
    Key(plat::VK_BACK);
    EXPECT_STREQ(Box().Typed(), "aXd");
    Key(plat::VK_END);
    EXPECT_EQ(Box().Cursor(), 3);
    Key(plat::VK_RIGHT);
    EXPECT_EQ(Box().Cursor(), 3);
    Key(plat::VK_DELETE);
    EXPECT_STREQ(Box().Typed(), "aXd");
}

TEST_F(ChatTest, TheHundredAndFifthCharacterIsRefused) {
    Build();
    Open();
    Type(std::string(104, 'a'));
    // The refused character is still answered with 1, so it counts as handled and goes to nobody
    // else; the control character gets 0 and is passed on.
    EXPECT_EQ(Box().OnChar('b', 0), 1);
    EXPECT_EQ(std::string(Box().Typed()), std::string(104, 'a'));
    EXPECT_EQ(Box().OnChar(0x07, 0), 0) << "a control character is no text";
}

TEST_F(ChatTest, ASingleBlankIsNotSentButTwoAreAndTheHistoryComesBackWithUpAndDown) {
    Build();
    Open();
    Key(plat::VK_UP);
    EXPECT_STREQ(Box().Typed(), " ") << "a fresh box's history is blanks";
    Key(plat::VK_RETURN);
    EXPECT_TRUE(game.chats.empty());
    EXPECT_STREQ(Box().Typed(), " ") << "a line not sent stays in the box";
    Open();
    Key(plat::VK_ESCAPE);
    // Only a line of exactly one blank is held back, so two blanks go out and enter the history
    // like any text.
    Say("  ");
    ASSERT_EQ(game.chats.size(), 1u);
    EXPECT_EQ(game.chats[0].text, "  ");
    Say("hello");
    Open();
    Key(plat::VK_UP);
    EXPECT_STREQ(Box().Typed(), "hello");
    Key(plat::VK_UP);
    EXPECT_STREQ(Box().Typed(), "  ");
    // From the older entry the first Down leads to the newest and the second past it, back to the
    // line being typed, which is empty.
    Key(plat::VK_DOWN);
    Key(plat::VK_DOWN);
    EXPECT_STREQ(Box().Typed(), "");
    EXPECT_EQ(Box().HistoryIndex(), UIChatEntry::kTypedLine);
    Open();
    EXPECT_TRUE(game.chats.size() == 2u && game.chats[1].text == "hello");
}

TEST_F(ChatTest, ChatCommandsAnswerInTheLogAndSendNothing) {
    struct Case {
        const char* typed;
        bool host;
        const char* answer;
    };
    // The word after the slash must match whole, so kickBob is unknown, but its case does not
    // matter. A kick with no name or with an unknown one gets the usage text. The last case shows
    // that percent signs in typed text are copied into the answer and not read as formats.
    const Case cases[] = {
        {"/", true, "unknown []"},
        {"/kickBob", true, "unknown [kickBob]"},
        {"/KICK ", true, "usage"},
        {"/kick Nobody", true, "usage"},
        {"/kick Bob", false, "server only"},
        {"/say %n%s", true, "unknown [say %n%s]"},
    };
    for (const Case& c : cases) {
        game.host = c.host;
        Build();
        Say(c.typed);
        EXPECT_TRUE(game.chats.empty()) << c.typed;
        EXPECT_EQ(Log().LineText(0), c.answer) << c.typed;
        EXPECT_EQ(Log().LineFont(0), UIChatEntry::kAnswerFont);
        Open();
        Key(plat::VK_UP);
        EXPECT_STREQ(Box().Typed(), c.answer) << "the answer is the newest history line";
    }
    game.host = true;
    // With the host's rights and a listed name the kick goes through.
    game.playerNames = {"Bob"};
    Build();
    Say("/kick Bob");
    EXPECT_EQ(game.kicked.back(), "Bob");
    EXPECT_TRUE(Log().Lines().empty()) << "a kick has no answer";
}

TEST_F(ChatTest, AHistoryLineLongerThanTheBoxIsCutWhenLoaded) {
    // The answer is 200 characters plus the typed x, and it enters the history at full length.
    // Only loading it into the box cuts it to 104.
    game.strings["UnknownCommand"] = std::string(200, 'u') + "%s";
    Build();
    Say("/x");
    Open();
    Key(plat::VK_UP);
    EXPECT_EQ(std::string(Box().Typed()).size(), 104u);
}

TEST_F(ChatTest, TheCursorBarBlinksEveryHalfSecond) {
    Build();
    Open();
    game.now = 101.0f;
    Box().Draw();
    EXPECT_TRUE(Box().BlinkOn());
    // Exactly half a second after the last change is not yet enough; the bar goes off only when
    // more has passed, as at 101.6.
    game.now = 101.5f;
    Box().Draw();
    EXPECT_TRUE(Box().BlinkOn());
    game.now = 101.6f;
    Box().Draw();
    EXPECT_FALSE(Box().BlinkOn());
}

} // namespace
} // namespace hudtest
