// Application events, the screens they lead to, the prompt stack with its
// pause, leaving a network game, the quit prompt and taking over an officer.
#include <cstring>
#include <string>

#include "AppFixture.h"
#include "game/app/Career.h"
#include "game/app/ClientButtons.h"
#include "game/app/GameSetup.h"
#include "game/app/LobbyClient.h"
#include "game/app/StandInMenu.h"
#include "game/app/PlayerCharacters.h"
#include "game/app/PromptStack.h"
#include "game/app/Prompts.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/DataTableRegistry.h"
#include "game/data/PluginRegistry.h"
#include "game/data/StringLookup.h"
#include "game/data/TextLabel.h"
#include "game/entity/HudService.h"

namespace {

// The menu data's table, as far as the application handles it: made on a request, released with the menus.
class MenuTable : public DataTable {
public:
    // The table holds no records, so the index callback returns an empty key and the release
    // callback has nothing to free.
    MenuTable() : DataTable([](const void*) { return IndexKey{}; }, [](void*) {}) {}
    void Parse(GMemStream&, int) override {}
    const char* GetClassName() const override { return "ControlDataTable"; }
};
PluginDescriptor gMenuTable(&CreatePluginAs<DataTable, MenuTable>, kPluginDataTable, "ControlDataTable", 9901);
// Registration is a side effect of setting this constant, so it happens before any test runs. The
// descriptor is defined above it in the same file and is therefore constructed first, which
// matters because its address is what gets registered.
const int32_t gMenuTableRegistered = RegisterPlugin(&gMenuTable);

class StillPrompt : public PromptBase {
public:
    explicit StillPrompt(bool pausing) : PromptBase("Still", pausing) {}
};

// Characters as a game would list them.
class FakeCharacters : public PlayerCharacters {
public:
    // controller starts at 10, the value the take-over test expects for a character run by the
    // computer. SetController replaces it, so a test can see who was handed what.
    struct Character {
        int32_t rosterSlot;
        int32_t standsFor;
        bool playerControlled;
        int32_t health;
        int32_t controller = 10;
    };
    bool IsLocalPlayerDown() const override { return down; }
    int32_t OrderRow() const override { return row; }
    int32_t Count() const override { return static_cast<int32_t>(list.size()); }
    // The index goes straight into the list unchecked, as in the accessors below, so callers must
    // stay between 0 and Count() - 1.
    int32_t RosterSlot(int32_t i) const override { return list[i].rosterSlot; }
    int32_t StandsForSlot(int32_t i) const override { return list[i].standsFor; }
    bool IsPlayerControlled(int32_t i) const override { return list[i].playerControlled; }
    int32_t Health(int32_t i) const override { return list[i].health; }
    void SetController(int32_t i, int32_t clientId) override { list[i].controller = clientId; }
    int32_t LocalCharacter() const override { return local; }
    std::vector<Character> list;
    bool down = false;
    int32_t row = 0;
    int32_t local = -1;
};

// The client game's buttons: 1 held, anything else as it was set.
class FakeButtons : public ClientButtons {
public:
    int32_t GetButtonState(int32_t button) const override { return states[button]; }
    void SetButtonState(int32_t button, int32_t state) override { states[button] = state; }
    // Valid button numbers are 0 to 64; the tests use the first and the last to cover both ends.
    int32_t states[65] = {};
};

// The HUD's shows and hides, each with how often the probe layer had been drawn.
class RecordingHud : public HudService {
public:
    // The probe is held by reference and must outlive the calls recorded here. Its draw count is
    // the clock of this record: "show 0" followed by "hide 1" means that exactly one draw happened
    // while the HUD was visible.
    explicit RecordingHud(const ProbeLayer& probe) : probe_(probe) {}
    void Show() override { seen.push_back("show " + std::to_string(probe_.draws)); }
    void Hide() override { seen.push_back("hide " + std::to_string(probe_.draws)); }
    std::vector<std::string> seen;

private:
    const ProbeLayer& probe_;
};

class ScreensTest : public AppTest {
protected:
    // The services are global pointers to fakes that belong to the tests. They are cleared before
    // the base class deletes the application, so nothing in its shutdown can call a fake.
    void TearDown() override {
        SetClientButtons(nullptr);
        SetHudService(nullptr);
        SetPlayerCharacters(nullptr);
        AppTest::TearDown();
    }
    // Frames until the screen changes or the limit is reached; the screens seen, in order.
    std::vector<int32_t> ScreensOver(RecordingApp& app, int frames) {
        // The list opens with the screen at the call and grows when a later frame ends on a
        // different one. All the frames are run even after a change, and a screen that comes and
        // goes within one frame isn't recorded.
        std::vector<int32_t> seen{app.appScreen};
        for (int i = 0; i < frames; ++i) {
            Frame();
            if (app.appScreen != seen.back()) seen.push_back(app.appScreen);
        }
        return seen;
    }
    const char* TopText(RecordingApp& app) {
        // The cast gives null both for an empty stack and for a top prompt without text, and both
        // cases read as an empty string.
        auto* prompt = dynamic_cast<TextPrompt*>(app.promptStack->Top());
        return prompt ? prompt->GetText() : "";
    }
    FakeCharacters characters;
};

TEST_F(ScreensTest, LogoThenIntroThenMenus) {
    // The fixture's default words include -nointro, so an empty list is passed to get the two
    // movies. Forty frames of 40 ms cover 1.6 seconds, enough for both to end.
    RecordingApp& app = Start({});
    EXPECT_EQ(ScreensOver(app, 40), (std::vector<int32_t>{kScreenLogoMovie, kScreenIntroMovie, kScreenMenus}));
    EXPECT_EQ(app.promptStack->Count(), 0);
    EXPECT_NE(app.menuDialog, nullptr);
}

TEST_F(ScreensTest, EscapeOnTheLogoGoesStraightToTheMenus) {
    RecordingApp& app = Start({});
    // One Escape on the logo skips the intro as well: the intro would show in the list if any of
    // the three frames ended on it.
    app.OnKeyDown(plat::VK_ESCAPE, 0);
    EXPECT_EQ(ScreensOver(app, 3), (std::vector<int32_t>{kScreenLogoMovie, kScreenMenus}));
}

TEST_F(ScreensTest, MissingMovieEndsAtOnce) {
    RecordingApp& app = Start();
    // A movie file that can't be found must not hold up the program. One frame is enough to take
    // the prompt off again, and the screen beneath stays as it was.
    app.PushPrompt(new MoviePrompt("no_such_movie.avi", &app, 9, 11));
    Frame();
    EXPECT_EQ(app.promptStack->Count(), 0);
    EXPECT_EQ(app.appScreen, kScreenMenus);
}

TEST_F(ScreensTest, EventsThatDoNothingHere) {
    RecordingApp& app = Start();
    MenuLayer* menu = app.menuDialog;
    // The menu is compared by address, so a menu closed and built anew would count as a change.
    // Code 1 is in the list because it acts on the game screen, where it ends the mission, but
    // does nothing on the menus.
    for (uint32_t code : {0u, 1u, 27u, 35u, 1000u}) {
        app.OnAppEvent(code, nullptr, 0);
        EXPECT_EQ(app.appScreen, kScreenMenus) << code;
        EXPECT_EQ(app.menuDialog, menu) << code;
        EXPECT_EQ(app.promptStack->Count(), 0) << code;
    }
}

TEST_F(ScreensTest, TheGameScreenAgainPutsItsLayersBackOnce) {
    RecordingApp& app = Start();
    auto* client = new ProbeLayer;
    auto* server = new ProbeLayer;
    app.client = client;
    app.server = server;
    app.ShowScreen(kScreenGame);
    EXPECT_EQ(app.menuDialog, nullptr);
    EXPECT_GE(app.layers.IndexOf(server), 0);
    // The server's layer has the lower slot, and the order must hold each time the game screen
    // sets up its layers.
    EXPECT_LT(app.layers.IndexOf(server), app.layers.IndexOf(client));
    app.RemoveLayer(client);
    gEngineGlobals->gameTime = 12.5f;
    // Asking for the game screen while it is showing isn't ignored, unlike with the other screens.
    // The missing client layer is put back and the time limit starts again from the current game
    // time, 12.5.
    app.ShowScreen(kScreenGame);
    EXPECT_GE(app.layers.IndexOf(client), 0);
    EXPECT_FLOAT_EQ(app.setup->timeLimitStart, 12.5f);
    int listed = 0;
    // The server layer was never taken out, so the second call must notice that it is listed. A
    // second entry would have it updated and drawn twice a frame.
    for (int32_t i = 0; i < app.layers.Count(); ++i)
        listed += app.layers.At(i) == server;
    EXPECT_EQ(listed, 1);
}

TEST_F(ScreensTest, AnyOtherScreenAskedForTwiceDoesNothing) {
    RecordingApp& app = Start();
    MenuLayer* menu = app.menuDialog;
    // The same menu object must remain, since rebuilding it would throw away whatever state the
    // menus had.
    app.ShowScreen(kScreenMenus);
    EXPECT_EQ(app.menuDialog, menu);
    app.ShowScreen(kScreenNone);
    EXPECT_EQ(app.menuDialog, nullptr);
    app.ShowScreen(kScreenNone);
    EXPECT_EQ(app.appScreen, kScreenNone);
}

TEST_F(ScreensTest, ClosingTheMenusReleasesTheirTable) {
    RecordingApp& app = Start();
    ASSERT_NE(app.tables.Registry().Get("ControlDataTable", "m3nu.dat"), nullptr);
    // The table was in the registry while the menus were open. Closing them through this event
    // must also drop it, or the menu data would stay loaded during a game.
    app.OnAppEvent(31, nullptr, 0);
    EXPECT_EQ(app.menuDialog, nullptr);
    EXPECT_FALSE(app.tables.Registry().Contains("ControlDataTable", "m3nu.dat"));
}

TEST_F(ScreensTest, TwoPausingPromptsPauseTheGameOnce) {
    RecordingApp& app = Start();
    app.ShowScreen(kScreenGame);
    app.PushPrompt(new StillPrompt(true));
    app.PushPrompt(new StillPrompt(true));
    // openPromptCount counts the pausing prompts, here 2. Sounds and movies pause when it leaves 0
    // and resume when it returns to 0, so the first pop resumes nothing.
    EXPECT_EQ(app.openPromptCount, 2);
    EXPECT_EQ(app.mediaPauses, 1);
    app.PopPrompt();
    EXPECT_EQ(app.mediaResumes, 0);
    app.PopPrompt();
    EXPECT_EQ(app.mediaResumes, 1);
    EXPECT_EQ(app.openPromptCount, 0);
}

TEST_F(ScreensTest, NonPausingPromptLeavesTimeRunning) {
    RecordingApp& app = Start();
    app.ShowScreen(kScreenGame);
    app.PushPrompt(new StillPrompt(false));
    // A prompt that doesn't pause isn't counted, so the media play on and the next update still
    // moves game time.
    EXPECT_EQ(app.openPromptCount, 0);
    EXPECT_EQ(app.mediaPauses, 0);
    const float before = gEngineGlobals->gameTime;
    app.Update(app.lastUpdateTime + 50);
    EXPECT_GT(gEngineGlobals->gameTime, before);
}

TEST_F(ScreensTest, HeldButtonsGoUpWhenAPromptOpensOrTheGamePauses) {
    RecordingApp& app = Start();
    FakeButtons buttons;
    SetClientButtons(&buttons);
    app.ShowScreen(kScreenGame);
    buttons.states[0] = buttons.states[7] = buttons.states[64] = 1;
    buttons.states[3] = 2; // not held: left alone
    // The buttons are let go although this prompt doesn't pause. The prompt takes the input from
    // now on, so the game might never see the release and would go on acting on a held button.
    app.PushPrompt(new StillPrompt(false));
    EXPECT_EQ(buttons.states[0], 0);
    EXPECT_EQ(buttons.states[7], 0);
    EXPECT_EQ(buttons.states[64], 0);
    EXPECT_EQ(buttons.states[3], 2);

    buttons.states[7] = 1;
    // The earlier prompt didn't pause, so this push is the change from running to paused and
    // releases the button again.
    app.PushPrompt(new StillPrompt(true)); // the first pausing prompt
    EXPECT_EQ(buttons.states[7], 0);
    buttons.states[7] = 1;
    // With the game paused already there is no such change, and the button set by hand in between
    // keeps its state.
    app.PushPrompt(new StillPrompt(true)); // the game was paused already
    EXPECT_EQ(buttons.states[7], 1);
    app.PopAllPrompts();

    buttons.states[5] = 1;
    // Pausing without a prompt releases held buttons as well, and ResumeGame brings the count back
    // to 0, so the two calls must be paired.
    app.PauseGame();
    EXPECT_EQ(buttons.states[5], 0);
    app.ResumeGame();
    EXPECT_EQ(app.openPromptCount, 0);
}

TEST_F(ScreensTest, TheHudIsInThePictureUnderAPromptAndComesBackAfterTheLast) {
    const struct {
        const char* name;
        int32_t adapter;
        bool inGame;
        std::vector<std::string> afterPush, afterPop;
    } cases[] = {
        // The software rasteriser draws the picture under the prompt once, with the HUD.
        {"software menus", 3, false, {"show 0", "hide 1"}, {"show 0", "hide 1"}},
        {"hardware menus", 1, false, {}, {}},
        {"hardware game", 1, true, {}, {"show 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingApp& app = Start();
        app.prefs.adapter = c.adapter;
        auto* probe = new ProbeLayer;
        if (c.inGame) {
            app.client = probe;
            app.server = new ProbeLayer;
            app.ShowScreen(kScreenGame);
        } else {
            app.AddLayer(probe);
        }
        RecordingHud hud(*probe);
        SetHudService(&hud);
        // The draw count starts from 0 here, and the HUD was installed after the screen was set
        // up, so calls made during setup don't appear in the record.
        probe->draws = 0;
        app.PushPrompt(new StillPrompt(true));
        // On the software path the HUD is shown, the layers are drawn once and the HUD is hidden,
        // which puts it into the still picture under the prompt. On the hardware path opening a
        // prompt makes no HUD call.
        EXPECT_EQ(hud.seen, c.afterPush);
        app.PopPrompt();
        // The record isn't cleared between push and pop, so an unchanged list means that the pop
        // made no call. In a hardware game the last pop shows the HUD again.
        EXPECT_EQ(hud.seen, c.afterPop);
        // The HUD is local to this pass, so the global pointer is cleared before the application
        // is deleted and before the object goes out of scope.
        SetHudService(nullptr);
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
    }
}

TEST_F(ScreensTest, EachOpenPromptShowsThePointerOnceMore) {
    RecordingApp& app = Start();
    const int32_t shown = app.statusLabel->ShowCount();
    app.PushPrompt(new StillPrompt(true));
    app.PushPrompt(new StillPrompt(true));
    // The pointer's visibility is a count, not a flag, so every push must be matched when the
    // prompts close. PopAllPrompts gives back both, which returns the label to the count it had.
    EXPECT_EQ(app.statusLabel->ShowCount(), shown + 2);
    app.PopAllPrompts();
    EXPECT_EQ(app.statusLabel->ShowCount(), shown);
    EXPECT_FALSE(app.promptStack->IsVisible());
    EXPECT_TRUE(app.menuDialog->IsVisible()); // back on the menus
}

TEST_F(ScreensTest, NoSoundNoticeAtMostOncePerRun) {
    // The device must be missing before Start, because the notice is raised while the application
    // starts and opens its menus.
    plat::headless::SetNoSoundDevice(true);
    RecordingApp& app = Start();
    EXPECT_EQ(app.promptStack->Count(), 1);
    EXPECT_STREQ(TopText(app), LookupString("prompt_nosound"));
    app.PopAllPrompts();
    app.CloseMenuScreen();
    // Opening the menus anew goes through the place where the notice could come up again; the
    // empty stack shows that it is remembered as given.
    app.OpenMenuScreen();
    EXPECT_EQ(app.promptStack->Count(), 0);
    plat::headless::SetNoSoundDevice(false);
}

TEST_F(ScreensTest, LeavingAGameNamesTheReason) {
    struct Case {
        int32_t host, lan;
        bool booted;
        const char* key;
        uint32_t notifyCode;
    };
    // A host gets LostGameConn even when booted is set. A client that was booted gets BOOTED, and
    // one that lost a LAN game gets LostServerConn. The LAN flag alone decides the code: 30 off a
    // LAN, the ignored code on one.
    const Case cases[] = {
        {1, 0, true, "LostGameConn", 30},  {1, 1, true, "LostGameConn", kIgnoredNotifyCode},
        {0, 0, true, "BOOTED", 30},        {0, 1, false, "LostServerConn", kIgnoredNotifyCode},
        {0, 0, false, "LostGameConn", 30},
    };
    RecordingApp& app = Start();
    for (const Case& c : cases) {
        // LeaveGame resets the setup, clearing multiplayer among others, so every pass sets its
        // fields again.
        app.setup->host = c.host;
        app.setup->lan = c.lan;
        app.setup->multiplayer = 1;
        app.LeaveGame(c.booted);
        auto* notice = dynamic_cast<PlainOkayPrompt*>(app.promptStack->Top());
        ASSERT_NE(notice, nullptr) << c.key;
        EXPECT_STREQ(notice->GetText(), LookupString(c.key)) << c.key;
        EXPECT_EQ(notice->NotifyCode(), c.notifyCode) << c.key;
        EXPECT_EQ(app.setup->lan, c.lan) << c.key; // the LAN flag survives the reset
        EXPECT_EQ(app.setup->multiplayer, 0) << c.key;
        EXPECT_EQ(app.appScreen, kScreenNone);
        app.PopAllPrompts();
    }
}

TEST_F(ScreensTest, QuitPromptVariants) {
    struct Case {
        int32_t multiplayer, singlePlayer, host, career, gameType;
        uint32_t tutorial;
        bool down, teammate;
        int32_t variant; // -1: no prompt, event 1 posted
    };
    // The tutorial has its own variant, 1. A player still standing gets 2 as host, 3 as a joined
    // client and 0 otherwise. For a player who is down it depends on the kind of game and on a
    // teammate: 6 for a co-op host with one, 4 for the same host with gameType 2, 7 in
    // single-player mode and 8 in a career. Down with none of these set, there is nothing to ask
    // and the mission ends.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1, false, false, 1}, {0, 0, 0, 0, 0, 0, true, false, -1}, {0, 0, 0, 0, 0, 0, false, false, 0},
        {1, 0, 1, 0, 0, 0, false, false, 2}, {1, 0, 0, 0, 0, 0, false, false, 3}, {0, 1, 0, 1, 0, 0, true, false, 8},
        {1, 0, 1, 0, 0, 0, true, true, 6},   {0, 1, 0, 0, 0, 0, true, true, 7},   {1, 0, 1, 0, 2, 0, true, true, 4},
        {1, 0, 0, 0, 0, 0, true, false, 5},
    };
    SetPlayerCharacters(&characters);
    RecordingApp& app = Start();
    for (const Case& c : cases) {
        app.setup->multiplayer = c.multiplayer;
        app.setup->singlePlayerMode = c.singlePlayer;
        app.setup->host = c.host;
        app.setup->careerGame = c.career;
        app.setup->gameType = c.gameType;
        app.setup->tutorialFlags = c.tutorial;
        characters.down = c.down;
        characters.list.clear();
        // The teammate is run by the computer and has full health, which makes it someone the
        // player could take over.
        if (c.teammate) characters.list.push_back({1, 1, false, 100});
        // The screen is set directly instead of through ShowScreen, so the event sees a game
        // screen without a game having to be built.
        app.appScreen = kScreenGame;
        app.OnAppEvent(19, nullptr, 0);
        auto* quit = dynamic_cast<PlainQuitPrompt*>(app.promptStack->Top());
        if (c.variant < 0) {
            EXPECT_EQ(quit, nullptr);
            // The event is posted, not handled inside OnAppEvent, so the screen changes when the
            // next frame delivers it.
            Frame(); // the posted event 1 ends the mission
            EXPECT_NE(app.appScreen, kScreenGame);
        } else {
            ASSERT_NE(quit, nullptr) << "variant " << c.variant;
            EXPECT_EQ(quit->Variant(), c.variant);
        }
        app.PopAllPrompts();
    }
}

TEST_F(ScreensTest, TakeOverFollowsTheOrderRowAndSkipsTheWeak) {
    SetPlayerCharacters(&characters);
    RecordingApp& app = Start();
    // The id 3 given to the local player is the one that must turn up as controller of the
    // character taken over.
    auto* local = new PlayerInfo;
    local->clientId = 3;
    app.setup->AddPlayer(local);
    characters.list = {
        {0, 0, true, 100},                       // the player's own
        {1, 1, false, 15},                       // not able: health 15
        {2, 2, false, 16},  {12, 3, false, 100}, // not of the roster
        {5, 5, false, 100},
    };
    characters.local = 0;
    // The first argument chooses between asking and doing. With false the answer is 1 when someone
    // can be taken over, and no controller changes. Health 15 is too low and 16 is enough, so the
    // second computer character is the one found.
    EXPECT_EQ(app.TakeOverOfficer(false, 0), 1);
    EXPECT_EQ(characters.list[2].controller, 10); // only asked
    EXPECT_EQ(app.TakeOverOfficer(true, 0), 1);
    EXPECT_EQ(characters.list[2].controller, 3);
    EXPECT_EQ(characters.list[0].controller, 10); // the old character goes to the computer

    // One candidate is left, and it isn't among the first five of the order row. With gameType 2
    // the search stops before reaching it and gives 0; with gameType 0 it goes on and gives 1.
    characters.list = {{5, 5, false, 100}};
    app.setup->gameType = 2; // not co-op: only the first five entries of the row
    EXPECT_EQ(app.TakeOverOfficer(false, 1), 0);
    app.setup->gameType = 0;
    EXPECT_EQ(app.TakeOverOfficer(false, 1), 1);
    // With assumeAI off the same candidate, found a moment ago, is refused: the setting rules over
    // the search.
    app.setup->assumeAI = 0;
    EXPECT_EQ(app.TakeOverOfficer(false, 1), 0);
}

TEST_F(ScreensTest, MissionOverLeadsToTheDebriefOrTheNextMission) {
    RecordingApp& app = Start();
    app.ShowScreen(kScreenGame);
    app.OnAppEvent(1, nullptr, 0);
    EXPECT_EQ(app.appScreen, kScreenMenus);
    ASSERT_NE(app.menuDialog, nullptr);
    EXPECT_EQ(static_cast<StandInMenuDialog*>(app.menuDialog)->Commands(), (std::vector<std::string>{"Debrief"}));

    // A single mission's results record makes no career debrief; a career mission's does.
    for (const bool inCareer : {false, true}) {
        app.career->SetInCareer(inCareer);
        // A mission is begun in both passes, so a results record exists either way and the career
        // flag is the only difference.
        app.career->BeginMission();
        app.ShowScreen(kScreenGame);
        app.OnAppEvent(1, nullptr, 0);
        EXPECT_EQ(static_cast<StandInMenuDialog*>(app.menuDialog)->Commands(),
                  (std::vector<std::string>{inCareer ? "CareerDebrief" : "Debrief"}));
    }
    // The career is switched off before the tutorial case, so the command that follows comes from
    // the tutorial flag alone.
    app.career->SetInCareer(false);

    app.ShowScreen(kScreenGame);
    app.setup->tutorialFlags = 1;
    app.OnAppEvent(1, nullptr, 0);
    EXPECT_EQ(static_cast<StandInMenuDialog*>(app.menuDialog)->Commands(), (std::vector<std::string>{"Mission"}));

    app.ShowScreen(kScreenGame);
    app.setup->gameType = 1; // deathmatch: the debrief script, no menu command
    app.setup->multiplayer = 1;
    app.OnAppEvent(1, nullptr, 0);
    // Either outcome passes: the script may leave no menu open, or a menu that was given no
    // command.
    EXPECT_TRUE(!app.menuDialog || static_cast<StandInMenuDialog*>(app.menuDialog)->Commands().empty());
}

TEST_F(ScreensTest, StartSingleStopsTheGameAndClearsItsCheat) {
    RecordingApp& app = Start();
    app.client = new ProbeLayer;
    // Two bits are set so the test can see that starting a single game clears 4096 and leaves 2
    // alone.
    app.prefs.CheatFlags = 4096 | 2;
    const char map[] = "demo";
    app.OnAppEvent(4, map, sizeof map);
    EXPECT_STREQ(app.currentMap.Text(), "demo");
    // The stand-in layer went with the old game; the demo's own game loads now.
    EXPECT_EQ(dynamic_cast<ProbeLayer*>(app.client), nullptr);
    EXPECT_EQ(app.appScreen, kScreenLoading);
    EXPECT_EQ(app.prefs.CheatFlags, 2u);
    // The boxes from the first start are forgotten, so the count of one below belongs to the
    // second event.
    plat::headless::ClearMessageBoxes();
    // The name fills the whole array with no terminator, so its end is known from the size alone.
    // The message must hold all four letters and nothing from the memory after them.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    app.OnAppEvent(4, unterminated, sizeof unterminated);
    const auto boxes = plat::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Map 'abcd.scn' not found");
}

TEST_F(ScreensTest, DownloadedPatchIsOnlyNamed) {
    RecordingApp& app = Start();
    const char path[] = "downloads/patch.exe";
    app.OnAppEvent(28, path, sizeof path);
    EXPECT_STREQ(app.console->Line(app.console->LineCount() - 1), "Patch saved as downloads/patch.exe");
    plat::Msg msg;
    // The queue is emptied while looking for a quit message: a saved patch is reported on the
    // console and doesn't make the program end itself.
    while (plat::PeekMessage(&msg, true))
        EXPECT_NE(msg.message, plat::WM_QUIT);
}

TEST_F(ScreensTest, VideoModeEvents) {
    RecordingApp& app = Start();
    app.prefs.resWidth = 800;
    app.prefs.resHeight = 600;
    // Event 24 switches to the 3-D mode at the size in the preferences, which is why they are set
    // first. Event 23 goes back to the 2-D mode, whose width of 1920 doesn't depend on them.
    app.OnAppEvent(24, nullptr, 0);
    EXPECT_EQ(gEngineGlobals->gameWidth, 800);
    EXPECT_EQ(app.threeDMode, 1);
    app.OnAppEvent(23, nullptr, 0);
    EXPECT_EQ(gEngineGlobals->gameWidth, 1920);
    EXPECT_EQ(app.threeDMode, 0);
}

} // namespace

namespace {

class FakeRoom : public QenRoom {
public:
    void DeleteGameInfo(const char* gameName) override { deleted = gameName; }
    void Disconnect() override { ++disconnects; }
    bool IsConnected() const override { return connected; }
    void Refresh() override { ++refreshes; }
    void GetServerAddress(char* buffer, size_t size) override {
        // With a size of 0 there is no room even for the terminator, so the buffer is left
        // untouched.
        if (size) buffer[0] = '\0';
    }
    std::string deleted;
    int disconnects = 0, refreshes = 0;
    bool connected = true;
};

class FakeLobby : public LobbyClient {
public:
    void PollQenRooms() override { ++polls; }
    QenRoom* ChatRoom() override { return &chat; }
    QenRoom* GameRoom() override { return &game; }
    void ShowPatchPrompt() override { ++patchPrompts; }
    void RunQenDownloadScript() override { ++downloads; }
    void RunQenChatStatusScript(uint32_t code) override { statusCode = code; }
    FakeRoom chat, game;
    int polls = 0, patchPrompts = 0, downloads = 0;
    uint32_t statusCode = 0;
};

class LobbyTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The client is installed before the test body calls Start, so the application has it from
        // its first frame.
        SetLobbyClient(&lobby);
    }
    void TearDown() override {
        SetLobbyClient(nullptr); // the test's own, not released by the application
        AppTest::TearDown();
    }
    FakeLobby lobby;
};

TEST_F(LobbyTest, BackToTheOnlineLobby) {
    RecordingApp& app = Start();
    app.setup->host = 1;
    app.setup->gameName = Str("raid night");
    // A host going back to the lobby must take its game off the list, so the chat room is told to
    // delete it by name. The game room is then left and the chat room's list refreshed.
    app.OnAppEvent(22, nullptr, 0);
    EXPECT_EQ(lobby.chat.deleted, "raid night");
    EXPECT_EQ(lobby.game.disconnects, 1);
    EXPECT_EQ(lobby.chat.refreshes, 1);
    EXPECT_EQ(app.setup->host, 1); // the reset keeps the host flag

    lobby.chat.connected = false;
    app.setup->host = 0;
    // The fake keeps the last name it was given, so it is cleared first; otherwise the empty check
    // below would see the name from the first event.
    lobby.chat.deleted.clear();
    // This time the player isn't the host and the chat room is disconnected. No game is deleted,
    // the menus open and the status script gets code 32.
    app.OnAppEvent(30, nullptr, 0);
    EXPECT_EQ(app.appScreen, kScreenMenus);
    EXPECT_TRUE(lobby.chat.deleted.empty());
    EXPECT_EQ(lobby.statusCode, 32u);
}

TEST_F(LobbyTest, PolledEveryFrameAndAskedForPatches) {
    RecordingApp& app = Start();
    Frame();
    Frame();
    // Start itself doesn't poll, so the count equals the two frames run.
    EXPECT_EQ(lobby.polls, 2);
    app.OnAppEvent(25, nullptr, 0);
    EXPECT_EQ(lobby.patchPrompts, 1);
    app.PushPrompt(new StillPrompt(true));
    // The open prompt must go before the download script runs, or the pausing prompt would stay
    // over the download's own screen.
    app.OnAppEvent(26, nullptr, 0);
    EXPECT_EQ(app.promptStack->Count(), 0);
    EXPECT_EQ(lobby.downloads, 1);
}

TEST_F(AppTest, PreferencesAreWrittenAtTheEndOfTheStart) {
    Start({"-nointro", "-screensize", "800", "600"});
    // No frame has run, so the file was written by Start itself. It lands in the test's own folder
    // because the fixture made that the current directory.
    EXPECT_TRUE(std::filesystem::exists(folder / "VESK.cfg"));
}

} // namespace
