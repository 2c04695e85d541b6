// The debrief prompt (its script choice, controls by role, the map choice, the
// ways out and the host's messages), the debrief and career variables and the
// item lists.
#include <memory>

#include "DebriefTestSupport.h"
#include "PromptTestSupport.h"
#include "game/app/AppSwitches.h"
#include "game/data/ChatWindow.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/DebriefPrompt.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/DebriefVars.h"
#include "ui/prompts/FixedPromptGame.h"
#include "ui/prompts/ItemList.h"
#include "ui/prompts/PromptInstall.h"
#include "ui/prompts/PromptState.h"

namespace prompt_test {
namespace {

// Exercises the debrief prompt, its variables and its lists against a fake game whose setup, maps,
// campaigns and results a test fills in, and whose events, scripts and records it reads back.
// Prompt tests open the prompt through the fixture, send it codes or network messages, and look at
// the prompt stack and at what went out on each player's link. Variable tests need no prompt: they
// exchange a named variable through small helpers for texts, sprites and actions. The game's state
// must be set before the prompt is opened or the variable exchanged, since both work from what
// they find then.
class DebriefTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        InstallPrompts();
        SetDebriefGame(&game);
        // The career picks outlive a test, and one of the tests below leaves a pick of 1000
        // behind.
        ResetCareerPicks();
    }
    void TearDown() override {
        // The base goes first, while the fake is still installed, so anything torn down there can
        // still reach the game. The pointer is dropped before the fake itself dies.
        PromptTest::TearDown();
        SetDebriefGame(nullptr);
    }
    DebriefPrompt* Open(bool network, bool host) {
        // The role is written to the setup before the prompt is made, so it is already in force
        // when the prompt is built.
        game.setup.multiplayer = network ? 1 : 0;
        game.setup.host = host ? 1 : 0;
        auto* prompt = dynamic_cast<DebriefPrompt*>(PromptTest::Open("DebriefPrompt debrief none 0 0 800 600 0"));
        return prompt;
    }
    std::string Text(const char* variable) {
        // Starts empty on purpose: a text that already holds something can be left as it is, as
        // the hostage count shows further down.
        Str text;
        ExchangePromptVar(variable, PromptVarSlot::Text(&text));
        return text.Text() ? text.Text() : "";
    }
    std::string SpriteName(const char* variable) {
        uint32_t sprite = 0;
        ExchangePromptVar(variable, PromptVarSlot::Sprite(&sprite));
        char name[128] = {};
        // No sprite leaves the name empty, which a test can tell apart from the name of a blank
        // picture.
        if (sprite) PromptEngine()->GetSpriteName(sprite, name, sizeof name);
        return name;
    }
    void Action(const char* variable) {
        // The value 1 stands for the press that sets the named action off.
        int32_t value = 1;
        ExchangePromptVar(variable, PromptVarSlot::Integer(&value));
    }
    static std::string Payload(const std::string& map) {
        // A map name travels as 32 bytes filled up with zeros: "beta" is four letters and 28
        // zeros. The name must fit, or the text would grow past 32.
        std::string p(32, '\0');
        p.replace(0, map.size(), map);
        return p;
    }

    FakeDebriefGame game;
};

TEST_F(DebriefTest, TheScriptFollowsTheGameKindAndTheCampaignsOutcome) {
    struct Case {
        int32_t gameType;
        bool custom, network, server;
        uint8_t outcome;
        const char* script;
    };
    // Games outside a custom career go by their type. In the custom network rows outcome 1 gives
    // the won script and 2 the lost one, while 0 gives the plain career debrief; the row without a
    // network gets the script of its own for single player.
    const Case cases[] = {
        {2, false, true, true, 0, "teamdeathmatchdebrief.con"}, {3, false, true, true, 0, "lmsdebrief.con"},
        {1, false, true, true, 0, "deathmatchdebrief.con"},     {0, false, false, true, 0, "coopdebrief.con"},
        {0, true, true, false, 1, "careerwon.con"},             {0, true, true, false, 2, "careerlost.con"},
        {0, true, true, true, 0, "careerdebrief.con"},          {0, true, false, false, 0, "careerdebrief_sp.con"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Emptied for each row, so the comparison also shows that exactly one script ran.
        game.scripts.clear();
        game.setup.gameType = c.gameType;
        game.setup.multiplayer = c.network;
        game.campaigns.SetCustomCareer(c.custom);
        game.runsServer = c.server;
        game.career.Results().campaignOutcome = c.outcome;
        RunDebriefScriptOfGame();
        EXPECT_EQ(game.scripts, std::vector<std::string>{c.script});
        EXPECT_EQ(game.size, (std::pair<int32_t, int32_t>{800, 600}));
    }
}

// The debrief's panels fill their own mode; the screens after it are drawn in the front end's.
TEST_F(DebriefTest, ClosingTheDebriefGivesTheFrontEndItsModeBack) {
    game.AddMap("demo", 1);
    RunDebriefScriptOfGame();
    // Checked first, because the test would prove nothing if the debrief had never changed the
    // mode.
    ASSERT_EQ(game.size, (std::pair<int32_t, int32_t>{800, 600}));
    Open(false, true)->OnClose();
    EXPECT_EQ(game.size, (std::pair<int32_t, int32_t>{menuModeSize.width, menuModeSize.height}));
}

TEST_F(DebriefTest, OnlyASinglePlayerDebriefPauses) {
    game.AddMap("demo", 1);
    EXPECT_TRUE(Open(false, true)->IsPausing());
    fake->stack.Pop(false);
    EXPECT_FALSE(Open(true, true)->IsPausing());
}

TEST_F(DebriefTest, HostOnlyControlsAreRefusedOrDisabledOnAPlayerAndStayOnTheHost) {
    game.AddMap("demo", 1);
    for (const bool host : {false, true}) {
        for (const bool editing : {false, true}) {
            SCOPED_TRACE(std::to_string(host) + std::to_string(editing));
            // Set before the controls are added, because a control is refused at the moment it is
            // added.
            ThePromptState().editingAllowed = editing;
            DebriefPrompt* prompt = Open(true, host);
            SpriteControl* only = Add(prompt, "sprite 6 0 0 (btnHostOnly 0 0 10 10 0 0 0 0 1 1 0 1)");
            SpriteControl* both = Add(prompt, "sprite 6 0 0 (btnhostonlydisable 0 0 10 10 0 0 0 0 1 1 0 1)");
            if (host) {
                ASSERT_NE(only, nullptr);
                EXPECT_TRUE(only->IsVisible());
            } else if (editing) {
                ASSERT_NE(only, nullptr);
                // While editing, the control is made and only hidden, so that it can still be
                // worked on; otherwise a player doesn't get it at all.
                EXPECT_FALSE(only->IsVisible());
            } else {
                EXPECT_EQ(only, nullptr);
            }
            // This kind is made in all four combinations, for the host and for a player.
            ASSERT_NE(both, nullptr);
            fake->stack.Pop(false);
        }
    }
    ThePromptState().editingAllowed = false;
}

TEST_F(DebriefTest, MapChoicesReachThePlayersAtMostEvery2000MsAsTheLast) {
    for (const char* name : {"alpha", "beta", "gamma", "delta"})
        game.AddMap(name, 1);
    // Names the first map in the list, so the choice starts at index 0 and the first step leads to
    // "beta".
    game.setup.mapName.Assign("alpha");
    auto* link = new SentLink;
    game.AddPlayer("Host", 0, true, nullptr);
    game.AddPlayer("Guest", 1, false, link);
    DebriefPrompt* prompt = Open(true, true);
    prompt->OnPushed();
    EXPECT_EQ(prompt->MapIndex(), 0);
    // Moves well past the 2000 ms gap, so that the first change isn't held back.
    Advance(5000);
    // The steps reach beta, gamma and delta at 0, 100 and 200 ms. Beta goes out at once and starts
    // the gap; the other two wait.
    for (int i = 0; i < 3; ++i) {
        prompt->HandleMessage(DebriefPrompt::kNextMap, 0, 0);
        prompt->Update();
        Advance(100);
    }
    ASSERT_EQ(link->Types(), std::vector<int32_t>{92}); // the first goes at once
    EXPECT_EQ(link->sent[0].payload, Payload("beta"));
    prompt->Update();
    EXPECT_EQ(link->sent.size(), 1u);
    Advance(2000);
    prompt->Update();
    ASSERT_EQ(link->sent.size(), 2u);
    // Just the latest choice is sent when the gap is over. Gamma was replaced while it waited and
    // never goes out.
    EXPECT_EQ(link->sent[1].payload, Payload("delta"));
    // Nothing has changed since the last message, so another Update sends nothing.
    prompt->Update();
    EXPECT_EQ(link->sent.size(), 2u);
}

TEST_F(DebriefTest, AnIndexBelowZeroTakesTheLastMapAndStepsSkipTheUnplayable) {
    game.AddMap("alpha", 1);
    game.AddMap("beta", 0);
    game.AddMap("gamma", 1);
    DebriefPrompt* prompt = Open(false, true);
    EXPECT_STREQ(prompt->ChosenMap()->name.Text(), "gamma"); // -1 at the start
    // The last map is the current one, so the step wraps round to the first.
    prompt->HandleMessage(DebriefPrompt::kNextMap, 0, 0);
    EXPECT_STREQ(prompt->ChosenMap()->name.Text(), "alpha");
    // "beta" was added with 0 and can't be played, so the step from "alpha" passes over it.
    prompt->HandleMessage(DebriefPrompt::kNextMap, 0, 0);
    EXPECT_STREQ(prompt->ChosenMap()->name.Text(), "gamma");
}

TEST_F(DebriefTest, NoPlayableMapStopsTheOpeningAndLeavesTheStepping) {
    game.AddMap("alpha", 0);
    game.AddMap("beta", 0);
    DebriefPrompt* prompt = Open(false, true);
    prompt->OnPushed();
    // The fake records the fatal text and returns, so the test can go on to the stepping.
    EXPECT_EQ(game.fatal, "Unable to find playable map.");
    const int32_t index = prompt->MapIndex();
    // With no map to stop at, the search has to give up after looking through the list. It leaves
    // the index alone and doesn't mark the choice as changed, so nothing would be sent to the
    // players.
    prompt->HandleMessage(DebriefPrompt::kPreviousMap, 0, 0);
    EXPECT_EQ(prompt->MapIndex(), index);
    EXPECT_FALSE(prompt->MapChoiceChanged());
}

TEST_F(DebriefTest, ASecondCancelOrLossChangesNothing) {
    game.AddMap("demo", 1);
    DebriefPrompt* prompt = Open(true, false);
    prompt->OnNetMessage(1, 0, 0, 22, nullptr, 0, kLocalOriginAddress, 0);
    // The first message 22 puts up a notice that waits for an answer. After it, neither a 54 nor
    // another 22 opens a second one.
    ASSERT_NE(dynamic_cast<OkayPrompt*>(fake->stack.Top()), nullptr);
    fake->stack.Pop(false);
    prompt->OnNetMessage(2, 0, 0, 54, nullptr, 0, kLocalOriginAddress, 0);
    prompt->OnNetMessage(3, 0, 0, 22, nullptr, 0, kLocalOriginAddress, 0);
    EXPECT_EQ(fake->stack.Top(), prompt);
}

TEST_F(DebriefTest, APlayerTakesTheHostsMessagesOnlyFromTheHost) {
    game.AddMap("demo", 1);
    game.setup.hostAddress = 0x0100007F;
    DebriefPrompt* prompt = Open(true, false);
    // The wrong sender comes first, which also shows that a refused message doesn't use up the
    // single notice: the same message from the host's address still opens it.
    prompt->OnNetMessage(1, 0, 0, 22, nullptr, 0, 0x0200007F, 0);
    EXPECT_EQ(fake->stack.Top(), prompt);
    prompt->OnNetMessage(1, 0, 0, 22, nullptr, 0, 0x0100007F, 0);
    EXPECT_NE(fake->stack.Top(), prompt);
}

TEST_F(DebriefTest, APlayersChatLineGoesOnlyToTheHost) {
    game.AddMap("demo", 1);
    auto* toHost = new SentLink;
    auto* other = new SentLink;
    // The link on the player's own entry is the one that leads to the host, so the line is
    // expected there and not on the other player's.
    game.AddPlayer("Me", 4, true, toHost);
    game.AddPlayer("Other", 5, false, other);
    DebriefPrompt* prompt = Open(true, false);
    const char line[] = "hello";
    prompt->HandleMessage(DebriefPrompt::kChatLine, reinterpret_cast<uintptr_t>(line), sizeof line);
    ASSERT_EQ(toHost->Types(), std::vector<int32_t>{33});
    // The payload is the sender's number 4 in four bytes, lowest first, then "hello" with its
    // closing zero: 4 + 6 = 10 bytes.
    EXPECT_EQ(toHost->sent[0].payload, std::string("\x04\0\0\0hello\0", 10));
    EXPECT_TRUE(other->sent.empty());
}

TEST_F(DebriefTest, ChatAndLeaveNoticesAreCheckedBeforeUse) {
    game.AddMap("demo", 1);
    auto* link = new SentLink;
    game.AddPlayer("Host", 0, true, nullptr);
    PlayerInfo* guest = game.AddPlayer("Guest", 1, false, link);
    DebriefPrompt* prompt = Open(true, true);
    // Player 1's number and then three letters without a closing zero. Read as a text, it would
    // run past the seven bytes received.
    const std::string unterminated("\x01\0\0\0abc", 7);
    prompt->OnNetMessage(1, 0, 1, 33, reinterpret_cast<const uint8_t*>(unterminated.data()), 7, 0x0200007F, 0);
    const std::string spoofed("\x01\0\0\0hi\0", 7);
    // The bytes say player 1 but the message comes from player 2, so it is dropped. The same bytes
    // from player 1 are passed on below.
    prompt->OnNetMessage(1, 0, 2, 33, reinterpret_cast<const uint8_t*>(spoofed.data()), 7, 0x0200007F, 0);
    EXPECT_TRUE(link->sent.empty());
    prompt->OnNetMessage(1, 0, 1, 33, reinterpret_cast<const uint8_t*>(spoofed.data()), 7, 0x0200007F, 0);
    EXPECT_EQ(link->Types(), std::vector<int32_t>{33}); // relayed
    // Four bytes hold the player's number and nothing more, which is too short for a leave notice.
    // The full one has 12 bytes, and only that marks the guest as gone.
    const std::string shortLeave("\x01\0\0\0", 4);
    prompt->OnNetMessage(1, 0, 1, 55, reinterpret_cast<const uint8_t*>(shortLeave.data()), 4, 0x0200007F, 0);
    EXPECT_EQ(guest->left, 0);
    const std::string leave("\x01\0\0\0\0\0\0\0\0\0\0\0", 12);
    prompt->OnNetMessage(1, 0, 1, 55, reinterpret_cast<const uint8_t*>(leave.data()), 12, 0x0200007F, 0);
    EXPECT_EQ(guest->left, 1);
}

TEST_F(DebriefTest, ARestartOnTheHostTellsThePlayersThenClosesAndRestarts) {
    game.AddMap("demo", 1);
    auto* link = new SentLink;
    game.AddPlayer("Host", 0, true, nullptr);
    game.AddPlayer("Guest", 1, false, link);
    DebriefPrompt* prompt = Open(true, true);
    prompt->HandleMessage(DebriefPrompt::kRestart, 0, 0);
    EXPECT_EQ(link->Types(), std::vector<int32_t>{90});
    // The close, 7, must come before the restart, 17, so the debrief is gone when the game starts
    // again.
    EXPECT_EQ(game.events, (std::vector<uint32_t>{7, 17}));
}

// The session chat outlives a debrief left for the next game and goes with one left for the
// main menu, where the network game's shared screens end.
TEST_F(DebriefTest, TheSessionChatIsKeptForTheNextGameAndDroppedForTheMainMenu) {
    game.AddMap("demo", 1);
    const struct {
        uint32_t code;
        bool kept;
    } ways[] = {{DebriefPrompt::kNextGame, true}, {DebriefPrompt::kToMainMenu, false}};
    for (const auto& way : ways) {
        DebriefPrompt* prompt = Open(false, true);
        // The log and the entry line are both on the prompt, as the shared chat exists only once
        // controls have asked for it.
        Add(prompt, "container 6 0 0 ((ctrOpsOpsChat 0 0 200 100 0 0 0 0 1 1 0 1)gamechatlog(15 2 2))");
        Add(prompt, "container 6 0 0 ((ctrOpsChatEnt 0 110 200 130 0 0 0 0 1 1 0 1)chatentry(0))");
        // With false the call only looks the chat up and doesn't make one; otherwise the check for
        // a dropped chat below could never find it missing.
        ChatWindow* chat = ChatWindow::FindShared(false);
        ASSERT_NE(chat, nullptr);
        chat->AddLine("Ann", "stack up", 0, 0);
        prompt->HandleMessage(way.code, 0, 0);
        // Popping destroys the chat controls as well, so a chat that is still found has outlived
        // the prompt that showed it.
        fake->stack.Pop(false);
        Deliver();
        ChatWindow* after = ChatWindow::FindShared(false);
        EXPECT_EQ(after != nullptr, way.kept) << way.code;
        if (after) {
            EXPECT_GE(after->LineCount(), 1) << way.code;
        }
        // Clears the kept chat away, so that the second way out starts without lines from the
        // first.
        ChatWindow::DeleteShared();
    }
}

TEST_F(DebriefTest, ThePromptCommandsPostTheirCodes) {
    game.AddMap("demo", 1);
    DebriefPrompt* prompt = Open(false, true);
    game.setup.singlePlayerMode = 1;
    game.campaigns.SetCustomCareer(true);
    // Both commands stand in one string and run from left to right, which the order of the events
    // shows.
    prompt->RunPromptCommand("gotocallup() restartmission()");
    Deliver();
    // 26001: the menus, then closing; 26003: closing, then the restart.
    EXPECT_EQ(game.events, (std::vector<uint32_t>{7, 7, 17}));
    EXPECT_EQ(game.menuOpens, 1);
}

TEST_F(DebriefTest, ScoreColumnsLineUpAndRowsOutsideTheTableReadRowZero) {
    ScoreRow* rows = game.setup.scoreRows;
    rows[0].name.Assign("Zero");
    rows[3].name.Assign("Three");
    rows[3].goodKills = 9;
    rows[3].badKills = 10;
    rows[3].timesDied = 100;
    rows[3].evacuations = 5;
    rows[3].score = -7;
    // Each of the first three columns is 16 characters wide whatever the number's length: 1 + 15,
    // 2 + 14 and 3 + 13. The fourth takes 21, and the score ends the line without filling.
    EXPECT_EQ(Text("debriefdm_stats3"),
              "9" + std::string(15, ' ') + "10" + std::string(14, ' ') + "100" + std::string(13, ' ') + "5" +
                  std::string(20, ' ') + "-7");
    // Row 13 lies outside the table and falls back to row 0 instead of reading past the end.
    EXPECT_EQ(Text("deathmatchprompt_name13"), "Zero");
    EXPECT_EQ(Text("deathmatchprompt_score3"), "-7");
}

TEST_F(DebriefTest, LastManStandingShowsAliveThenWinner) {
    game.setup.gameType = kGameLastManStanding;
    game.setup.scoreRows[0].name.Assign("Last");
    // This score is shown as a word and not as a time: alive while the match runs and winner once
    // it is over.
    game.setup.scoreRows[0].score = 999999999;
    const std::string alive = Text("deathmatchprompt_score0");
    game.setup.matchOver = 1;
    const std::string winner = Text("deathmatchprompt_score0");
    EXPECT_EQ(alive, std::string(LookupString("prompt_lms_alive")));
    EXPECT_EQ(winner, std::string(LookupString("prompt_lms_winner")));
    game.setup.scoreRows[0].score = 75;
    // Any ordinary score here is a time in seconds: 75 is one minute and 15 seconds.
    EXPECT_EQ(Text("deathmatchprompt_score0"), "1:15");
}

TEST_F(DebriefTest, TheTimeLeftNeverGoesBelowZero) {
    game.setup.timeLimit = 2;
    // The limit of 2 minutes is 120 seconds and the game has run for 130.6, so plain subtraction
    // would give less than zero. The expected text has 0 for both numbers.
    game.gameSeconds = 130.6f;
    game.setup.killLimit = 0;
    const std::string text = Text("deathmatchprompt_gamelimit");
    char expected[256];
    CheckedFormat(expected, sizeof expected, LookupString("prompt_endgametime"), {0, 0});
    EXPECT_EQ(text, expected);
}

TEST_F(DebriefTest, DebriefNumbersAreBoundedAndFilledOnce) {
    MissionResults& r = game.career.Results();
    r.sumFiredAt = 1200;
    r.rows[2].name.Assign("Ann");
    r.rows[2].health = 0;
    r.hostages.secured = 3;
    // The 1200 shots are held at 999, so the number keeps to three digits.
    EXPECT_EQ(Text("debriefcareer_squadstats").substr(0, 4), "999\n");
    EXPECT_EQ(Text("debriefcareer_health2"), "");
    // A row without health still has a badge picture, the blank one, while its health text is
    // empty.
    EXPECT_EQ(SpriteName("debriefcoop_badge2"), "Dbrf_null");
    EXPECT_EQ(Text("debriefcoop_name2"), "Ann");
    // A row past the results gives an empty text here, unlike the score table, which falls back to
    // row 0.
    EXPECT_EQ(Text("debriefcoop_name12"), "");
    EXPECT_EQ(Text("MP_Loading_10name"), "");
    EXPECT_EQ(Text("MP_Loading_3status"), "loading 3");
    // The text already holds "7", so the exchange leaves it there although the results say 3. The
    // empty text on the line after gets the 3.
    Str filled("7");
    ExchangePromptVar("debriefcoop_mission_hostages_secured", PromptVarSlot::Text(&filled));
    EXPECT_STREQ(filled.Text(), "7");
    EXPECT_EQ(Text("debriefcoop_mission_hostages_secured"), "3");
}

TEST_F(DebriefTest, HealthTextsByBand) {
    const struct {
        uint8_t health;
        const char* key;
    } cases[] = {{1, "dbrf_downed"}, {20, "dbrf_hwounded"}, {60, "dbrf_lwounded"}, {99, "dbrf_wounded"},
                 {100, "dbrf_healthy"}};
    // One value for each band; 99 still counts as wounded and only full health reads as healthy.
    // Zero isn't among them, because it gives an empty text.
    for (const auto& c : cases) {
        game.career.Results().rows[0].health = c.health;
        const std::string expected = LookupString(c.key); // a missing key's text lives only until the next lookup
        EXPECT_EQ(Text("debriefcareer_health0"), expected) << int(c.health);
    }
}

TEST_F(DebriefTest, CustomMissionsStepOverMapsNotOfferedAndWrap) {
    game.AddMap("alpha", 1);
    game.AddMap("beta", 0);
    game.AddMap("gamma", 1);
    game.mission = "alpha";
    // From "alpha" the next map is "beta", which isn't offered, so the step goes on to "gamma".
    // The step after that wraps to the start, and a step back from there wraps to the end.
    Action("custommission.nextmission");
    EXPECT_EQ(game.mission, "gamma");
    Action("custommission.nextmission");
    EXPECT_EQ(game.mission, "alpha");
    Action("custommission.prevmission");
    EXPECT_EQ(game.mission, "gamma");
}

TEST_F(DebriefTest, WithNoMapOfferedSteppingChangesNothing) {
    game.AddMap("alpha", 0);
    game.AddMap("beta", 0);
    game.mission = "beta";
    Action("custommission.prevmission");
    // The mission stays as it was, even though it isn't offered itself. The search has to stop
    // after one round, or it would never end.
    EXPECT_EQ(game.mission, "beta");
}

TEST_F(DebriefTest, CreatingACustomMissionClosesThenStartsTheSetUp) {
    game.setup.gameType = 2;
    game.mission = std::string(40, 'm');
    Action("custommission.createbtn");
    // An assertion and not an expectation, so the test stops before it reads a record that was
    // never posted.
    ASSERT_EQ(game.events, (std::vector<uint32_t>{7, 21}));
    auto* record = dynamic_cast<SessionStartParams*>(game.records[0].get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->host, 1u);
    EXPECT_EQ(record->lan, 0u);
    EXPECT_EQ(record->singlePlayer, 1u);
    EXPECT_STREQ(record->gameName, "CUSTOMMISSION");
    // The name of 40 letters is cut to 31 and still closed with a zero, so it can be read as a
    // text.
    EXPECT_EQ(std::string(record->mapName), std::string(31, 'm'));
    EXPECT_EQ(record->gameType, 2u);
    EXPECT_EQ(record->maxPlayers, 1u);
    EXPECT_EQ(game.setup.careerGame, 0);
}

TEST_F(DebriefTest, TheDefaultCareerStartsAndTellsTheMenus) {
    // Set to 1 beforehand, so the zero expected below shows that choosing the career really ends
    // the network setting.
    game.setup.multiplayer = 1;
    Action("career.select");
    EXPECT_EQ(game.menuCommands, std::vector<std::string>{"at once App PlayerInfo 1 0 0"});
    EXPECT_EQ(game.setup.careerGame, 1);
    EXPECT_EQ(game.setup.multiplayer, 0);
    EXPECT_FALSE(game.campaigns.IsCustomCareer());
}

TEST_F(DebriefTest, ARestorePickPastTheListDoesNothing) {
    int32_t pick = 1000;
    // The pick is kept between the two exchanges; the restore that follows looks it up and finds
    // no such entry.
    ExchangePromptVar("career.restorepick_in", PromptVarSlot::Integer(&pick));
    Action("career.restore");
    EXPECT_TRUE(game.events.empty());
    // Neither an event nor a question comes of it, so a pick that no longer fits the list is
    // harmless.
    EXPECT_EQ(fake->stack.Top(), nullptr);
}

// Adds a container with a list of the wanted kind to the debrief's set-up, since the lists take
// their items from an installed game object.
class ListFixture : public DebriefTest {
protected:
    // A container of 100 pixels' height at (100, 100) on a prompt.
    SpriteControl* Container(const char* type, const char* layout) {
        prompt = PromptTest::Open("EPrompt lists none 0 0 800 600 0");
        const std::string line =
            std::string("container 6 0 0 ((ctr 100 100 300 200 0 0 0 0 1 1 0 1)") + type + "(" + layout + "))";
        return Add(prompt, line.c_str());
    }
    EPrompt* prompt = nullptr;
};

// Answers the list with three saved careers, few enough to fit in the container with room below
// them. The other methods are there because the interface demands them and give plain fixed
// answers.
class FakeSaves : public FixedPromptGame {
public:
    bool IsNetworkGame() override { return false; }
    bool IsLanGame() override { return false; }
    bool IsSinglePlayerMode() override { return false; }
    bool IsDeathmatchGame() override { return false; }
    bool ObjectivesMet() override { return false; }
    void PressObserverView() override {}
    bool TakeOverOfficer() override { return false; }
    void RebuildScoreTable() override {}
    void RunScript(const char*) override {}
    std::vector<SavedCareer> ListSavedCareers() override {
        std::vector<SavedCareer> saves(3);
        saves[0].name.Assign("one");
        saves[1].name.Assign("two");
        saves[2].name.Assign("six");
        return saves;
    }
    int32_t SaveCareer(const char*) override { return 0; }
    void SetTutorialFlags(uint32_t) override {}
    uint32_t TutorialFlags() override { return 0; }
};

TEST_F(ListFixture, ClicksBelowTheItemsChooseNothingAndScrollingStaysInTheList) {
    FakeSaves saves;
    // The object lives on this test's stack, so it has to be taken out again at the end.
    SetFixedPromptGame(&saves);
    SpriteControl* container = Container("savegamelist", "Arial_15pt_WHITE_Vest:0 0 255:255 0 0");
    ASSERT_NE(container, nullptr);
    auto* list = dynamic_cast<SavedCareerItemList*>(dynamic_cast<ContainerControl*>(container)->Element());
    ASSERT_NE(list, nullptr);
    // The layout's colours are written with the lowest byte first: "0 0 255" puts 255 in the third
    // byte, which is 255 * 65536, and "255 0 0" is plain 255.
    EXPECT_EQ(list->SelectColour(), 255u * 65536u);
    EXPECT_EQ(list->HoverColour(), 255u);
    EXPECT_EQ(list->FrameColour(), 127u);
    EXPECT_EQ(list->GetSelectedItemText(), "");
    // All three items fit, so there is nothing to scroll to and the first row stays 0.
    list->ScrollBy(5);
    EXPECT_EQ(list->FirstShown(), 0);
    const plat::Point below{list->X() + 5, list->Y() + 90};
    recorder->codes.clear();
    // The point lies inside the 100 pixel container but under the last item. The click is taken,
    // as the 1 says, and the selection stays at -1.
    EXPECT_EQ(list->OnLButtonDown(&below), 1);
    EXPECT_EQ(list->SelectedRow(), -1);
    const plat::Point first{list->X() + 5, list->Y() + 2};
    list->OnLButtonDown(&first);
    EXPECT_EQ(list->GetSelectedItemText(), "one");
    SetFixedPromptGame(nullptr);
}

} // namespace
} // namespace prompt_test
