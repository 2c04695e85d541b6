#pragma once
// The one game application object: the engine's game slots, the objects that
// live as long as the program (setup record, preferences, tables, console,
// prompts, menus, fonts), the layer list that every screen draws through, and
// the application events that move between the screens. Everything else
// reaches these through TheGameApp() or the interfaces it installs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/GEngine.h"
#include "engine/SortedIndex.h"
#include "game/app/AppSwitches.h"
#include "game/app/GameQueries.h"
#include "game/app/LayerList.h"
#include "game/app/Preferences.h"
#include "game/data/ConsoleGame.h"
#include "game/data/GameTables.h"
#include "game/data/KeyNames.h"
#include "game/data/Str.h"
#include "game/data/UIElementHost.h"
#include "game/entity/EntityGames.h"
#include "game/entity/NetSetup.h"

class AppSetupLinks;
class CampaignList;
class Career;
class ConsoleWindow;
class FileManagerList;
class GameButtonTable;
class GameTableAssets;
class KeyNameTable;
class ModManager;
class Font;
class GameClient;
class GameServer;
class GameSetup;
class LogObject;
class MenuLayer;
class MessageTarget;
class MissionLoader;
class NetInbox;
class NetTransport;
class PromptBase;
class PromptStack;
class ScenarioList;
class TextLabel;
struct MenuCommand;
namespace QenAPI {
class QenAPICore;
}

// Application event codes.
enum AppEvent : uint32_t {
    kEventMissionOver = 1,
    kEventQuit = 2,
    kEventRestart = 3,
    kEventStartSingle = 4,
    kEventConnectionLost = 5,
    kEventBooted = 6,
    kEventPopPrompt = 7,
    kEventLogoDone = 8,
    kEventIntroDone = 9,
    kEventLogoSkipped = 10,
    kEventIntroSkipped = 11,
    kEventHostStart = 17,
    kEventJoin = 18,
    kEventQuitPrompt = 19,
    kEventLanLobby = 20,
    kEventSessionStart = 21,
    kEventMenuMode = 23,
    kEventGameMode = 24,
    kEventLastCode = 34,
};

// Application screens.
enum AppScreen : int32_t {
    kScreenNone = 0,
    kScreenMenus = 1,
    kScreenDebrief = 2,
    kScreenNextMission = 3,
    kScreenCareerLost = 4,
    kScreenCareerWon = 5,
    kScreenGame = 6,
    kScreenLoading = 7,
    kScreenLogoMovie = 8,
    kScreenIntroMovie = 9,
    kScreenLastMovie = 14,
};

// The notify code of prompts whose answer nobody waits for.
inline constexpr uint32_t kIgnoredNotifyCode = 6000;

class GameApp : public GEngine,
                public ConsoleGame,
                public EntityApp,
                public NetSetup,
                public UIElementHost,
                public GameStateSource {
public:
    static constexpr int32_t kConsoleHeight = 200;
    static constexpr float kNearPlane = 2.0f;
    static constexpr float kFarPlane = 2800.0f;
    static constexpr float kFieldOfView = 1.0471976f;
    // A frame longer than this enforces the memory limits.
    static constexpr uint32_t kTrimAfterMs = 5000;

    // The factory handed to the runner; null when the object cannot be made.
    static GEngine* Create(char** words, int count);
    GameApp(char** words, int count);
    ~GameApp() override;

    // The engine's slots.
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    uint32_t GetTime() override;
    bool IsChecksummedFile(const char* fileName) override;
    int OnInit() override;
    void OnChar(uint32_t character, intptr_t keyData) override;
    void OnKeyDown(uint32_t key, intptr_t keyData) override;
    void OnKeyUp(uint32_t key, intptr_t keyData) override;
    int OnSysChar(uint32_t character, intptr_t keyData) override;
    int OnSysKeyDown(uint32_t, intptr_t) override { return 0; }
    int OnSysKeyUp(uint32_t, intptr_t) override { return 0; }
    void OnLButtonDown(const GamePoint& point) override;
    void OnLButtonUp(const GamePoint& point) override;
    void OnMButtonDown(const GamePoint& point) override;
    void OnMButtonUp(const GamePoint& point) override;
    void OnXButton2Down(const GamePoint& point) override;
    void OnXButton2Up(const GamePoint& point) override;
    void OnXButtonFlagsDown(const GamePoint& point) override; // the first extra button
    void OnXButtonFlagsUp(const GamePoint& point) override;
    void OnMouseMove(const GamePoint& point) override;
    void OnWheelUp(const GamePoint& point) override;
    void OnWheelDown(const GamePoint& point) override;
    void OutOfMemory() override;
    void OnRButtonDown(const GamePoint& point) override;
    void OnRButtonUp(const GamePoint& point) override;
    void Update(uint32_t timeMs) override;
    int MessageFilter(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void OnPause() override {}
    void OnResume() override {}
    void ShowProgress(int done, int total) override;
    int SetWindowSize(int width, int height, int threeD, int force) override;
    void SpawnSceneEntity(uint32_t sceneHandle, PtrArray* pairs, int tagPlusOne, int lightPlusOne,
                          int serverFlag) override;

    // Application events; codes outside 1..34 are ignored.
    void OnAppEvent(uint32_t code, const void* data, uint32_t size);
    // Posts an event to the application's own handle; the data is copied.
    void PostAppEvent(uint32_t code, const void* data = nullptr, uint32_t size = 0);
    // Posts an event that carries the record by ownership (see SessionStart.h).
    void PostAppEvent(uint32_t code, std::unique_ptr<class AppEventRecord> record, uint32_t recordSize);
    template <class T> void PostAppEventRecord(uint32_t code, std::unique_ptr<T> record) {
        PostAppEvent(code, std::unique_ptr<AppEventRecord>(std::move(record)), static_cast<uint32_t>(sizeof(T)));
    }

    // Layers, capture, console and view.
    int32_t AddLayer(UIElement* element) { return layers.Add(element); }
    void RemoveLayer(UIElement* element) { layers.Remove(element); }
    void DeleteLayer(UIElement* element);
    void RefreshLayers() { layers.RefreshAll(); }
    void SetMouseCapture(UIElement* element) override;
    void ReleaseMouseCapture() override;
    UIElement* GetMouseCapture() override { return mouseCapture; }
    void SetStatusLabelText(const char* text);
    void ShowConsole();
    void HideConsole() override;
    void UpdateViewport();
    // The view the viewport gets: viewPercent of the screen, centred, above an open console.
    plat::Rect ViewRect() const;
    void GrowView();
    void ShrinkView();
    Font* GetFont(const char* name) override;

    // Screens and prompts.
    void ShowScreen(int32_t screen);
    MenuLayer* OpenMenuScreen();
    void CloseMenuScreen();
    void ShowNextMissionScreen();
    void ShowDebrief();
    void LeaveGame(bool booted);
    void ShowQuitPrompt();
    int32_t TakeOverOfficer(bool take, int32_t orderRow);
    void PushPrompt(PromptBase* prompt);
    void PopPrompt();
    void PopAllPrompts();
    void PauseGame();
    void ResumeGame();
    // Sends the menu command naming the screen to the menu screen.
    void SendMenuCommand(const char* screenName);

    // Game start and stop. A single-player start on a map; the start every
    // game shares (the games, the mission loader); the stop, safe without a
    // game, which releases the mission's tables and resources.
    void StartMap(const char* mapName);
    void StartGame();
    void StopGame();
    // The local player's links to the games of this machine (in-process on the
    // host; the server game receives on serverTransport, or on the in-process
    // link when null), then the client game connects through the player.
    void LinkLocalPlayer(NetTransport* serverTransport, NetTransport* secondTransport);
    // The menu screen, every data table, every unlocked resource and the map's scene.
    void ReleaseGameData();
    // The menu screen and every data table: the next use reads them again.
    void ReleaseTables();
    // The mission's tables (when asked) and its scene; the games call it as they start.
    void LoadMissionData(bool loadTables, bool clientSide, bool aiProgress);

    // What the mission loader asks of the running games; each does nothing without them.
    void StartLoadedGames(MissionLoader& loader);
    void TellGamesLoadingFinished();
    bool ServerAllClientsReady();
    void ServerResetClients();
    // Both transports and the queue of the server game, the links and the queue of the client game.
    void PollGamesInto(NetInbox& inbox);
    MessageTarget* FindRemoteClient(int32_t clientId);
    // A message that claims that sender came from it: the server's from the host (this process, on the host),
    // a client's from that client's machine.
    bool IsFromItsSender(int32_t sender, uintptr_t connection, uint32_t port);
    void SendToAllClients(uint32_t type, const void* data, uint32_t size);
    void SendToServer(uint32_t type, const void* data, uint32_t size);
    // Messages 22 and 54 to the player's machine, then its link goes.
    void RemoveRemotePlayer(int32_t clientId);
    // The officer of the slot leaves the player's control and takes the name.
    void HandPlayerCharacterToComputer(int32_t slot, const char* name);
    void RefreshPromptStack();

    // ConsoleGame.
    bool IsMultiplayer() const override;
    uint32_t GetCheatFlags() const override { return prefs.CheatFlags; }
    void SetCheatFlags(uint32_t flags) override { prefs.CheatFlags = flags; }
    bool IsSoftwareRenderer() const override { return rendererKind == 3; }
    int32_t GetLightingMode() const override { return lightingMode; }
    void SetLightingMode(int32_t mode) override { GEngine::SetLightingMode(mode); }
    void SetTimeDivisor(float divisor) override { timeDivisor = divisor; }

    // EntityApp.
    bool IsChangeTrackingOn() override { return changeTracking != 0; }
    float GameTime() override;
    void ConsoleText(const char* text) override;
    bool AreCheatsOn() override { return prefs.CheatFlags != 0; }
    bool IsHostOwnClient(int32_t clientId) override;
    int32_t FindSceneCell(const GVector& point) override;
    void ApplyModOverride(DataTable& table, const char* modFileName) override;

    // NetSetup.
    uint16_t NextMessageSequence() override;
    bool IsMultiplayer() override;
    bool IsHost() override;
    bool IsPlayerMachine(uint32_t address) override;
    bool IsLanGame() override;
    bool UdpReliable() override { return udpReliable != 0; }
    uint16_t GamePort() override;
    void ShowCouldntConnect() override;

    // UIElementHost.
    ResourceHandle GetScreenSprite() override { return screenSprite; }
    void PlayUISound(const char* name) override;

    // GameStateSource.
    const GameSetup& GetQuerySetup() const override { return *setup; }
    const Preferences& GetQueryPrefs() const override { return prefs; }
    int32_t GetDisplayDevice() const override { return rendererKind; }
    bool IsChangeTrackingOn() const override { return changeTracking != 0; }
    bool IsCustomCampaignPlaying() const override;
    ResourceHandle GetQuerySceneHandle() const override { return sceneHandle; }
    const ScenarioList* GetQueryScenarios() const override { return scenarios; }
    Font* GetQueryFont(const char* name) const override;

    Career& GetCareer() { return *career; }
    GameSetup& GetSetup() { return *setup; }
    ConsoleWindow* GetConsole() { return console; }
    PromptStack* GetPromptStack() { return promptStack; }
    MenuLayer* GetMenuDialog() { return menuDialog; }

    // Members, in the order of the application's record.
    int32_t appScreen = kScreenNone;
    LayerList layers;
    UIElement* mouseCapture = nullptr;
    ConsoleWindow* console = nullptr;
    LogObject* log = nullptr;
    TextLabel* statusLabel = nullptr;
    MenuLayer* menuDialog = nullptr;
    int32_t showStats = 0;
    // The client game and, on the host, the server game of the running game: layers the app owns.
    UIElement* client = nullptr;
    UIElement* server = nullptr;
    GameSetup* setup = nullptr;
    Str currentMap;
    float timeDivisor = 1.0f;
    uint32_t lastUpdateTime = 0;
    char** words = nullptr;
    int32_t wordCount = 0;
    ResourceHandle sceneHandle = 0;
    uint16_t messageSequence = 1;
    GameTables tables;
    int32_t openPromptCount = 0;
    Preferences prefs;
    PromptStack* promptStack = nullptr;
    int32_t consoleAllowed = 1;
    UIElement* missionLoader = nullptr;
    Career* career = nullptr;
    CampaignList* campaigns = nullptr;
    ScenarioList* scenarios = nullptr;
    ModManager* mods = nullptr;
    KeyNameTable* keyNames = nullptr;
    GameButtonTable* buttonNames = nullptr;
    int32_t viewPercent = 100;
    uint64_t spriteLimit2D = 0, spriteLimit3D = 0, skelAnimLimit = 0;
    int32_t aiEnabled = 1;
    int32_t deathmatchFlag = 0, paintballFlag = 0;
    int32_t changeTracking = 1;
    int32_t modemValue = 0;
    uint8_t handsUp = 0;
    uint32_t dataChecksum = 0;
    QenAPI::QenAPICore* onlineCore = nullptr;
    // The no-sound notice is shown once per run.
    bool noSoundNoticeShown = false;

protected:
    // Every sound and movie, around the pause of the first pausing prompt in a game.
    virtual void PauseAllMedia();
    virtual void ResumeAllMedia();

private:
    class ConsoleSink;
    void BackToOnlineLobby();
    void ApplyMemoryLimits();
    void DrawFrameStats();
    void RouteMouse(LayerList::PointOperation operation, const GamePoint& point);
    void ChooseFirstScreen(const struct InitOptionResult& options);
    void ReleaseHeldButtons();
    // The menu, mission loader or movie prompt that opening a screen makes.
    void OpenScreen(int32_t screen);
    void PushMovie(const char* movie, uint32_t endCode, uint32_t skipCode, bool menuMode);
    void LeaveScreen(int32_t next);
    void HidePointer();
    void ShowPointer();

    struct FontEntry;
    static IndexKey FontKey(const void* entry);
    static void DeleteFont(void* entry);
    SortedIndex fontIndex_;
    std::string PreferencesFileName() const;

    // The file manager list Init builds from the INI file; the engine's while it lives.
    std::unique_ptr<FileManagerList> files_;
    std::unique_ptr<GameTableAssets> tableAssets_;
    std::unique_ptr<AppSetupLinks> setupLinks_;
    int32_t pointerHides_ = 0;
    bool winsockUser_ = false;
};

// The one application; null before its constructor and after its destructor.
GameApp* TheGameApp();

// The process entry: one copy per user and game folder, the window options,
// then the runner. Returns the exit code.
int WinMain(uintptr_t instance, uintptr_t previousInstance, const char* commandLine, int showMode);
