// Application events and the screens they lead to.
#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/app/LobbyClient.h"
#include "game/app/MenuCommand.h"
#include "game/app/MenuLayer.h"
#include "game/app/PromptStack.h"
#include "game/app/Prompts.h"
#include "game/app/SessionStart.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/StringLookup.h"
#include "platform/window.h"

namespace {

// A single bit, 1 << 12, so OnAppEvent can clear it and leave the other cheat flags as they are.
constexpr uint32_t kCheatLeavesWithStart = 4096;
// Index for GetMissionStat. Both ShowNextMissionScreen and ShowDebrief take a value of 0 as a
// mission that did not succeed.
constexpr int32_t kMissionSuccessStat = 21;
// These are types of career mission events. They are a separate numbering from the application
// codes in OnAppEvent, although 4, 19 and 20 occur in both.
constexpr int32_t kEventTypeDown = 4, kEventType19 = 19, kEventType20 = 20;

// The data of an event as text, never past its size.
std::string DataText(const void* data, uint32_t size) {
    if (!data || size == 0) return "";
    const char* text = static_cast<const char*>(data);
    // strnlen stops at the first zero byte or at size, so text without a terminator is accepted:
    // the four bytes 'a', 'b', 0, 'c' give "ab".
    return std::string(text, strnlen(text, size));
}

// The first word of an event's data record; 0 without one.
int32_t FirstWord(const void* data, uint32_t size) {
    int32_t word = 0;
    // Copied byte by byte because the data need not be aligned for an int32_t. Fewer than four
    // bytes leave the word at 0.
    if (data && size >= sizeof word) std::memcpy(&word, data, sizeof word);
    return word;
}

// Exact, case-sensitive match against a short list. The name must not be null, since strcmp reads
// it unchecked.
bool Named(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// Ties a screen number to the movie it plays and to the two application codes handed to
// MoviePrompt. OnAppEvent maps those codes to the screen that follows, so a change here has to
// agree with its switch.
struct MovieScreen {
    int32_t screen;
    const char* movie;
    uint32_t endCode;
    uint32_t skipCode;
    bool menuMode; // switches to 640 by 480 in 2-D first
};
// Screen 8 carries end code 8, which leads to the intro movie screen, and skip code 10, which
// leads to the menus. From screen 10 on both codes are equal, so a skipped movie leads to the same
// place: 12 to 14 open the debrief, 15 the won career, 16 the lost one.
constexpr MovieScreen kMovieScreens[] = {
    {8, "tavlin.avi", 8, 10, false},       {9, "vesk_intro.avi", 9, 11, false}, {10, "explosion.avi", 12, 12, true},
    {11, "career_lost.avi", 13, 13, true}, {12, "plane.avi", 14, 14, true},     {13, "career_won.avi", 15, 15, true},
    {14, "career_lost.avi", 16, 16, true},
};

} // namespace

// Turns an application code into a screen change, a game start or stop, or a console script. What
// data means depends on the code: text for 4 and 28, a record or plain word for 17 and 18, a bare
// pointer for 34. Unknown codes are ignored.
void GameApp::OnAppEvent(uint32_t code, const void* data, uint32_t size) {
    if (code == kEventStartSingle && IsCheatOn(kCheatLeavesWithStart)) prefs.CheatFlags &= ~kCheatLeavesWithStart;
    LobbyClient* lobby = TheLobbyClient();
    switch (code) {
    case 1:
        // Ignored unless the game screen is up, so a repeat that arrives after the screen has
        // changed does nothing.
        if (appScreen == kScreenGame) ShowNextMissionScreen();
        break;
    case 2:
        plat::PostQuitMessage(0);
        break;
    case 3:
        StartMap(currentMap.Text());
        break;
    case 4: {
        // The name is copied first, so it no longer depends on the event's data once StopGame
        // tears the mission down.
        const std::string map = DataText(data, size);
        // From the game screen, StartMap's change to kScreenNone reaches StopGame a second time.
        // That run finds both game pointers null and so scores nothing twice.
        StopGame();
        StartMap(map.c_str());
        break;
    }
    case 5:
        LeaveGame(false);
        break;
    case 6:
        LeaveGame(true);
        break;
    case 7:
        PopPrompt();
        break;
    case 8:
        ShowScreen(kScreenIntroMovie);
        break;
    case 9:
    case 10:
    case 11:
        ShowScreen(kScreenMenus);
        break;
    case 12:
    case 13:
    case 14:
        ShowScreen(kScreenDebrief);
        break;
    case 15:
        ShowScreen(kScreenCareerWon);
        break;
    case 16:
        ShowScreen(kScreenCareerLost);
        break;
    case 17: {
        // The record's references come with it; plain data carries none.
        GameStartRecord* record = EventRecord<GameStartRecord>(data, size);
        // Leaving the game screen stops the running game, so this comes before the setup flags are
        // changed for the next one.
        ShowScreen(kScreenNone);
        setup->host = 1;
        // A single-player game still runs as host, because StartGame creates the server game only
        // when host is set.
        if (setup->singlePlayerMode) {
            setup->multiplayer = 0;
            setup->lan = 0;
        } else {
            setup->multiplayer = 1;
            // An event without a record carries the lan value as its first word instead.
            setup->lan = record ? record->lan : FirstWord(data, size);
        }
        // Remembered so that code 3 can start the same map again.
        currentMap = setup->mapName;
        StartGame();
        if (record) {
            // Must follow StartGame, which creates the client that LinkLocalPlayer needs. The
            // record's references are dropped afterwards; resetting them first would pass null
            // transports.
            LinkLocalPlayer(record->transports[0].get(), record->transports[1].get());
            for (auto& transport : record->transports)
                transport.Reset();
        } else {
            LinkLocalPlayer(nullptr, nullptr);
        }
        break;
    }
    case 18: {
        const GameStartRecord* record = EventRecord<GameStartRecord>(data, size);
        ShowScreen(kScreenNone);
        setup->multiplayer = 1;
        // With host at 0 StartGame creates no server game, so LinkLocalPlayer below only connects
        // the client.
        setup->host = 0;
        setup->lan = record ? record->lan : FirstWord(data, size);
        StartGame();
        LinkLocalPlayer(nullptr, nullptr);
        break;
    }
    case 19:
        ShowQuitPrompt();
        break;
    case 29:
        // Code 29 is code 20 with the menus shown first; 30 and 22 are paired in the same way.
        ShowScreen(kScreenMenus);
        [[fallthrough]];
    case 20:
        // Reset comes before lan is set, so it cannot overwrite the new value.
        setup->Reset();
        setup->lan = 1;
        if (console) console->ExecuteCommand("run lanlobby.con");
        break;
    case 21:
        if (SessionService* session = TheSessionService()) {
            if (const SessionStartParams* params = EventRecord<SessionStartParams>(data, size)) {
                // The parameters are set before the script runs, and without a valid record
                // neither step happens.
                session->SetSessionStartParams(params);
                session->RunOpsScreenScript();
            }
        }
        break;
    case 30:
        ShowScreen(kScreenMenus);
        [[fallthrough]];
    case 22:
        BackToOnlineLobby();
        break;
    case 23:
        SetWindowSize(menuModeSize.width, menuModeSize.height, 0, 1);
        break;
    case 24:
        SetWindowSize(prefs.resWidth, prefs.resHeight, 1, 0);
        break;
    case 25:
        if (lobby) lobby->ShowPatchPrompt();
        break;
    case 26:
        PopAllPrompts();
        if (lobby) lobby->RunQenDownloadScript();
        break;
    case 27:
        break;
    case 28:
        // A downloaded program is never started from here; the player is told where it lies.
        if (console) {
            // Caps the path at its first 300 bytes.
            const std::string path = DataText(data, size).substr(0, 300);
            console->PrintLine(("Patch saved as " + path).c_str());
        }
        break;
    case 31:
        CloseMenuScreen();
        break;
    case 32:
        if (console) console->ExecuteCommand("run qenhq.con");
        break;
    case 33:
        ShowScreen(kScreenMenus);
        if (console) console->ExecuteCommand("run createcustom.con");
        break;
    case 34:
        // The pointer itself identifies whose music to remove, as ShowScreen does with this; the
        // data behind it is not read here.
        RemovePromptMusic(data);
        break;
    default:
        break;
    }
}

// Returns from an online game to the lobby: withdraws the hosted game, clears the setup, leaves
// the game room, then refreshes the chat room. Without a lobby or a chat room the menus are all
// that can be shown.
void GameApp::BackToOnlineLobby() {
    LobbyClient* lobby = TheLobbyClient();
    QenRoom* chat = lobby ? lobby->ChatRoom() : nullptr;
    if (!chat) {
        ShowScreen(kScreenMenus);
        return;
    }
    // Host and game name are read here because the Reset on the next line clears the setup.
    if (setup->host) chat->DeleteGameInfo(setup->gameName.Text());
    setup->Reset();
    if (QenRoom* game = lobby->GameRoom()) game->Disconnect();
    if (chat->IsConnected()) {
        chat->Refresh();
        if (console) console->ExecuteCommand("run qenhq.con");
    } else {
        lobby->RunQenChatStatusScript(32);
    }
}

// All screen changes by request pass through here: LeaveScreen cleans up after the old screen,
// then OpenScreen builds the new one. OpenScreen may replace appScreen with kScreenMenus, so the
// screen asked for is not always the one recorded.
void GameApp::ShowScreen(int32_t screen) {
    Print("Showing screen %d", screen);
    // A repeated request is dropped, except for the game screen, whose layers may have to be put
    // back.
    if (appScreen == screen && screen != kScreenGame) return;
    // LeaveScreen judges by the old appScreen, so it has to run before the assignment.
    LeaveScreen(screen);
    appScreen = screen;
    // The range test relies on the menu, debrief and career screens having consecutive numbers.
    if (screen >= kScreenMenus && screen <= kScreenCareerWon) {
        RemovePromptMusic(this);
        SetPromptMusic("Heat_Cue", this);
    } else if (screen == kScreenLoading) {
        RemovePromptMusic(this);
    }
    OpenScreen(screen);
}

void GameApp::LeaveScreen(int32_t next) {
    switch (appScreen) {
    case kScreenMenus:
        // The debrief, next mission and career screens are shown inside the menu dialog, so going
        // to one of them keeps it open.
        if (next < kScreenDebrief || next > kScreenCareerWon) CloseMenuScreen();
        break;
    case kScreenGame:
        // Asking for the game screen again keeps the game and only puts its layers back.
        if (next != kScreenGame) StopGame();
        break;
    case kScreenLoading:
        if (missionLoader) {
            DeleteLayer(missionLoader);
            // Cleared because LoadMissionData and ShowProgress test this pointer before they
            // report progress.
            missionLoader = nullptr;
        }
        break;
    default:
        break;
    }
}

void GameApp::OpenScreen(int32_t screen) {
    switch (screen) {
    case kScreenMenus:
        OpenMenuScreen();
        return;
    case kScreenDebrief:
        ShowDebrief();
        // The debrief is a page of the menus, so the menus become the recorded screen. A later
        // debrief request is then not dropped as a repeat.
        appScreen = kScreenMenus;
        return;
    case kScreenNextMission:
    case kScreenCareerLost:
    case kScreenCareerWon:
        // The dialog has to exist first, as SendMenuCommand does nothing without one.
        OpenMenuScreen();
        SendMenuCommand(screen == kScreenNextMission  ? "Mission"
                        : screen == kScreenCareerLost ? "CareerLost"
                                                      : "CareerWon");
        appScreen = kScreenMenus;
        return;
    case kScreenGame:
        // A layer is never listed twice: a second slot would outlive the layer's removal.
        if (server && layers.IndexOf(server) < 0) AddLayer(server);
        if (client && layers.IndexOf(client) < 0) AddLayer(client);
        // Taken when the game screen opens rather than in StartGame, so game time that passed
        // during loading is left out.
        setup->timeLimitStart = gEngineGlobals->gameTime;
        return;
    default:
        break;
    }
    for (const MovieScreen& m : kMovieScreens)
        if (m.screen == screen) PushMovie(m.movie, m.endCode, m.skipCode, m.menuMode);
}

void GameApp::PushMovie(const char* movie, uint32_t endCode, uint32_t skipCode, bool menuMode) {
    if (menuMode) SetWindowSize(640, 480, 0, 0);
    PushPrompt(new MoviePrompt(movie, this, endCode, skipCode));
}

// Returns the existing dialog or builds one, so callers may ask for it repeatedly. The
// missing-sound notice is pushed once at most, guarded by its own flag.
MenuLayer* GameApp::OpenMenuScreen() {
    if (menuDialog) return menuDialog;
    SetWindowSize(menuModeSize.width, menuModeSize.height, 0, 0);
    menuDialog = CreateMenuLayer("M3nu.dat", this);
    menuDialog->Show();
    AddLayer(menuDialog);
    if (!noSoundNoticeShown && !directSound) {
        noSoundNoticeShown = true;
        PushPrompt(MakeOkayPrompt(this, LookupString("prompt_nosound"), 0, kIgnoredNotifyCode, nullptr));
    }
    return menuDialog;
}

void GameApp::CloseMenuScreen() {
    if (!menuDialog) return;
    if (menuDialog->IsVisible()) menuDialog->Hide();
    RemoveLayer(menuDialog);
    // Cleared before the delete, or RouteMouse would call into a destroyed layer.
    if (mouseCapture == menuDialog) mouseCapture = nullptr;
    delete menuDialog;
    menuDialog = nullptr;
    // The next menu screen reads its file again.
    tables.Registry().Release("ControlDataTable", "m3nu.dat");
}

void GameApp::SendMenuCommand(const char* screenName) {
    if (!menuDialog) return;
    // The command lives on the stack and is passed by address, so it is valid only until
    // HandleMessage returns.
    MenuCommand command("App", screenName, 1);
    menuDialog->HandleMessage(0, reinterpret_cast<uintptr_t>(&command), 4);
}

// Picks what follows a finished mission. The career's end comes first, then the movies tied to
// certain missions of the standard scenario, and last the plain debrief or, in the tutorial, the
// next mission.
void GameApp::ShowNextMissionScreen() {
    PopAllPrompts();
    SetWindowSize(menuModeSize.width, menuModeSize.height, 0, 0);
    if (IsDeathmatchGame()) {
        ShowScreen(kScreenDebrief);
        return;
    }
    const bool record = career->HasCurrentMissionRecord();
    const char* next = career->NextMissionEntry();
    if (record && !IsCustomCampaignPlaying() && (Named(next, {"victory", "defeat"}))) {
        // Screen 13 plays career_won.avi, whose code 15 then opens the career-won page; 14 and
        // code 16 do the same for a defeat.
        ShowScreen(std::strcmp(next, "victory") == 0 ? 13 : 14);
        return;
    }
    if (setup->scenarioIndex == kScenarioStandard) {
        const char* m = career->CurrentMissionName();
        const int32_t s = career->GetMissionStat(m, kMissionSuccessStat);
        int32_t e19 = career->CountMissionEvents(m, kEventType19, nullptr);
        const int32_t e20 = career->CountMissionEvents(m, kEventType20, nullptr);
        // A failed MissionR without an event 19 gets one recorded. The local count is raised too,
        // so the else branch below is taken and screen 10 plays.
        if (std::strcmp(m, "MissionR") == 0 && s == 0 && e19 == 0) {
            career->RecordGameEvent(kEventType19);
            e19 = 1;
        }
        const bool lost = Named(m, {"MissionS", "MissionT", "MissionY"});
        const bool raid = std::strcmp(m, "MissionR") == 0;
        const bool plane = Named(m, {"MissionQ", "MissionQVarn"});
        if (e19 == 0 && e20 == 0) {
            // With neither event, a movie plays only after a failure: MissionS with a stat of 0
            // gives screen 11. Other results fall through to the last line.
            if (s == 0 && (lost || raid || plane)) {
                ShowScreen(lost ? 11 : raid ? 10 : 12);
                return;
            }
        } else {
            // Once either event is present the success stat no longer matters: MissionQ with one
            // event 20 shows screen 12 even if it succeeded.
            ShowScreen(raid ? 10 : lost ? 11 : plane ? 12 : kScreenDebrief);
            return;
        }
    }
    ShowScreen(IsTutorial() ? kScreenNextMission : kScreenDebrief);
}

void GameApp::ShowDebrief() {
    if (IsMultiplayer() || setup->singlePlayerMode || IsCustomCareer()) {
        RunDebriefScript();
        return;
    }
    OpenMenuScreen();
    // Every mission keeps a record for its results; only a career's makes this a career debrief.
    if (!career->InCareer() || !career->HasCurrentMissionRecord()) {
        SendMenuCommand("Debrief");
        return;
    }
    const char* m = career->CurrentMissionName();
    // Checked before the success stat, so one such event gives "CareerDead" even for a mission
    // that succeeded.
    if (career->CountMissionEvents(m, kEventTypeDown, nullptr) >= 1)
        SendMenuCommand("CareerDead");
    else if (career->GetMissionStat(m, kMissionSuccessStat) == 0)
        SendMenuCommand("CareerLoseDebrief");
    else
        SendMenuCommand("CareerDebrief");
}

void GameApp::LeaveGame(bool booted) {
    // Read now, because Reset below clears both and the notice still depends on them.
    const bool host = setup->host != 0, lan = setup->lan != 0;
    // Called directly because ShowScreen stops a game only when leaving the game screen; from the
    // loading screen it would just delete the loader.
    StopGame();
    ShowScreen(kScreenNone);
    // Old prompts go before the notice is pushed, otherwise it would be removed with them.
    PopAllPrompts();
    SetWindowSize(menuModeSize.width, menuModeSize.height, 0, 0);
    setup->Reset();
    if (lan) {
        setup->lan = 1;
        if (console) console->ExecuteCommand("run lanlobby.con");
    }
    // Host is tested first, so booted counts only for a guest. A LAN guest that was not booted
    // gets "LostServerConn".
    const char* key = host ? "LostGameConn" : booted ? "BOOTED" : lan ? "LostServerConn" : "LostGameConn";
    // Off the LAN the prompt gets code 30, which OnAppEvent turns into the menus followed by
    // BackToOnlineLobby.
    PushPrompt(MakeOkayPrompt(this, LookupString(key), 0, lan ? kIgnoredNotifyCode : 30, nullptr));
}
