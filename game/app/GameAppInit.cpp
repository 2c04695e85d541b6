// The application's initialisation: the display, the files, the objects that
// live as long as the program, the command line and the first screen.
#include <cstdio>
#include <memory>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/MachineInfo.h"
#include "engine/Runner.h"
#include "engine/resources/ResourcePathList.h"
#include "game/app/CampaignList.h"
#include "game/app/AppCareerWorld.h"
#include "game/app/Career.h"
#include "game/app/CommandLine.h"
#include "game/app/ConsoleCommandTable.h"
#include "game/app/ConsoleServices.h"
#include "game/app/GameApp.h"
#include "game/app/GameButtonTable.h"
#include "game/app/GameSetup.h"
#include "game/app/GameTableAssets.h"
#include "game/app/KeyNameTable.h"
#include "game/app/SessionStart.h"
#include "game/app/LobbyClient.h"
#include "game/app/LogObject.h"
#include "game/app/ModManager.h"
#include "game/app/PromptStack.h"
#include "game/app/Prompts.h"
#include "game/app/ScenarioList.h"
#include "game/data/ConfigLookup.h"
#include "game/data/ConsoleVariables.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/Random.h"
#include "game/data/TextLabel.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/progress.h"
#include "platform/window.h"

namespace {

// A custom campaign's start opens the menus on its player page.
void OpenCareerMenu() {
    GameApp* app = TheGameApp();
    if (!app) return;
    // Opening the menus may leave no dialog behind, so menuDialog is tested again and the command
    // is dropped when it is still null.
    if (!app->menuDialog) app->OpenMenuScreen();
    if (app->menuDialog) app->SendMenuCommand("PlayerInfoCustomCareer");
}

constexpr const char* kIniFile = "vesk.ini";
constexpr const char* kBuildDate = "Nov 12 2001";
constexpr int kReservedFileManagers = 3;

void StartupProgress(int percent) {
    plat::SetProgressPosition(progressDialog, percent);
}

void ShowProgressCaption(int stringId) {
    char text[256];
    plat::LoadString(stringId, text, sizeof text);
    plat::SetProgressCaption(progressDialog, text);
}

// The handle is zeroed after closing, so neither the failure exit nor the normal end of OnInit
// leaves a closed handle in progressDialog.
void CloseStartupProgress() {
    plat::CloseProgressDialog(progressDialog);
    progressDialog = 0;
}

} // namespace

// Lets the command line options act on the application: RunInitOptions gets it as an
// InitOptionSink and reaches the console and the printed output through it. It holds only a
// reference and lives on OnInit's stack.
class GameApp::ConsoleSink : public InitOptionSink {
public:
    explicit ConsoleSink(GameApp& app) : app_(app) {}
    void RunConsoleLine(const char* line) override {
        if (app_.console) app_.console->ExecuteCommand(line);
    }
    // The text goes in as an argument of "%s", so a percent sign in it is printed instead of being
    // read as a format.
    void Log(const char* text) override { app_.Print("%s", text); }

private:
    GameApp& app_;
};

std::string GameApp::PreferencesFileName() const {
    return std::string(gEngineGlobals->appName) + ".cfg";
}

// Returns 1 when start-up succeeds, and 0 when the window size is refused or no content loads. The
// steps build on each other: files before tables, tables before names, names before the console,
// the console before the script and the options.
int GameApp::OnInit() {
    EngineGlobals& g = *gEngineGlobals;
    // A non-zero rendererChoice wins over the adapter in the preferences.
    SelectRenderer(rendererChoice ? rendererChoice : prefs.adapter);
    if (playIntro) {
        if (!SetWindowSize(640, 480, 0, 1)) return 0;
    } else if (!SetWindowSize(menuModeSize.width, menuModeSize.height, 0, 1)) {
        return 0;
    }

    progressDialog = plat::OpenProgressDialog(window, "Loading Files...");
    ShowProgressCaption(1001);
    auto files = std::make_unique<FileManagerList>();
    uint32_t checksum = 0;
    // The list stays local until loading succeeds, so a failure destroys it on return and leaves
    // files_ untouched.
    if (!ResourcePathList::Load(*files, kIniFile, StartupProgress, kReservedFileManagers, &checksum, 1)) {
        CloseStartupProgress();
        // Without content nothing can run; the text says where to look.
        Error(this, "No file managers found.  Check VESK.INI");
        return 0;
    }
    files_ = std::move(files);
    // The global accessor gets a bare pointer; files_ is the owner and has to outlive its users.
    SetFileManager(files_.get());
    dataChecksum = checksum;
    tableAssets_ = std::make_unique<GameTableAssets>(*this);
    SetTableAssets(tableAssets_.get());
    // A missing texture, sound or movie loads the "default" file of its kind.
    textureOptionFlags |= kDefaultFileFallback;

    keyNames = new KeyNameTable;
    SetKeyNameTable(keyNames);
    buttonNames = new GameButtonTable;
    SetGameButtonTable(buttonNames);

    // A strip over the full width at the bottom of the screen, kConsoleHeight high.
    const plat::Rect area{0, g.gameHeight - kConsoleHeight, g.gameWidth, g.gameHeight};
    console = new ConsoleWindow(area, *this, *keyNames, kConsoleCommandTable);
    // The key bindings and console variables the game reads are this console's.
    SetGameConsole(&console->Interpreter());
    // Key bindings reach the running games through the console's commands.
    InstallAppCommandGames();
    console->ConsolePrint("*** Welcome to VESK3:JX build %s ***", kBuildDate);
    log = new LogObject("c:\\vesklog.txt");

    ShowProgressCaption(1002);
    mods = new ModManager;
    mods->SetGameSetup(setup);
    mods->Scan(*files_, kIniFile, StartupProgress);
    // Installed only after the scan, so that table lookups see the mods it found.
    tables.SetOverrides(mods);

    ShowProgressCaption(1003);
    scenarios = new ScenarioList;
    scenarios->Scan(StartupProgress);

    // HidePointer and ShowPointer work on this label's show count, which gets its first Show here.
    statusLabel = new TextLabel;
    statusLabel->Show();
    plat::ShowCursor(false);
    promptStack = new PromptStack;
    // The stack is still empty, so it is hidden; PushPrompt shows it with the first prompt.
    promptStack->Hide();
    career = new Career;
    campaigns = new CampaignList;
    // The career and the campaign list refer to each other, so both exist and are linked before
    // Init and Scan run.
    career->AdoptWorld(std::make_unique<AppCareerWorld>(*this));
    career->SetCampaignList(campaigns);
    career->SetGameSetup(setup);
    campaigns->SetLinks(CampaignLinks{career, scenarios, setup, &OpenCareerMenu});
    career->Init();
    campaigns->Scan();
    AddLayer(statusLabel);
    AddLayer(promptStack);
    AddLayer(console);

    // Preferences come first, then the console script, then the command line, so a later step can
    // replace what an earlier one set.
    prefs.Load(PreferencesFileName().c_str(), false);
    if (g.fullScreen && rendererKind != 3) pageFlip = 1;
    SetLightingMode(4);
    console->ExecuteCommand("run console.con");

    ConsoleSink sink(*this);
    InitOptionResult options;
    RunInitOptions(words, wordCount, *this, sink, options);
    deathmatchFlag = options.deathmatch;
    paintballFlag = options.paintball;
    modemValue = options.modemValue;
    handsUp = options.handsUp;
    // Without a seed option the one already in the setup stays.
    if (options.seedGiven) setup->seed = options.seed;
    // A size from the command line goes into the preferences and is written out by the Save below.
    if (options.screenSizeGiven) {
        prefs.resWidth = windowSize.width;
        prefs.resHeight = windowSize.height;
    }
    ApplyMemoryLimits();
    SetPromptMusic("Heat_Cue", this);
    CloseStartupProgress();
    ChooseFirstScreen(options);
    // Hosting goes before joining when both are given. A join without a peer name takes the one
    // from the headless setting.
    if (SessionService* session = TheSessionService()) {
        if (!options.hostMap.empty())
            session->StartHostCommand(options.hostMap.c_str());
        else if (options.join)
            session->StartJoinCommand(
                (options.joinPeer.empty() ? plat::headless::JoinSetting() : options.joinPeer).c_str());
    }
    prefs.Save();
    // A seed of -1 stands for none: the clock's low 15 bits are used instead, so a time of 100000
    // gives 1696.
    GameSrand(setup->seed != -1 ? static_cast<uint32_t>(setup->seed) : plat::timeGetTime() & 0x7FFF);
    return 1;
}

// With the intro on, the logo movie comes first even when a map was started; the menus open
// directly only without intro and without map.
void GameApp::ChooseFirstScreen(const InitOptionResult& options) {
    if (options.noFirstScreen) return;
    if (playIntro)
        ShowScreen(kScreenLogoMovie);
    else if (!options.mapStarted)
        ShowScreen(kScreenMenus);
}

// Scales the cache limits to the machine's memory in three tiers. With 128000000 bytes the
// multiplier is 4, so a SpriteMemLimit2D left at 24000000 becomes 96000000. The tests are strict:
// exactly 64000000 still falls into the middle tier.
void GameApp::ApplyMemoryLimits() {
    const int32_t configured = GetConfigInt("LightmapCacheSize", 0);
    const MachineInfo* machine = gEngineGlobals->machineInfo;
    // Unknown memory counts as 0 and gives the smallest tier.
    const uint32_t memory = machine ? machine->physicalMemory : 0;
    uint32_t multiplier = 1, defaultCache = 2097152;
    if (memory > 64000000) {
        multiplier = 4;
        defaultCache = 16777216;
    } else if (memory > 32000000) {
        multiplier = 2;
        defaultCache = 8388608;
    }
    // A negative setting counts as 0. The product is made in 64 bits, since four times a large
    // 32-bit value would wrap.
    auto limit = [multiplier](const char* key, int32_t fallback) {
        const int32_t value = GetConfigInt(key, fallback);
        return uint64_t{multiplier} * static_cast<uint64_t>(value < 0 ? 0 : value);
    };
    spriteLimit2D = limit("SpriteMemLimit2D", 24000000);
    spriteLimit3D = limit("SpriteMemLimit3D", 4000000);
    skelAnimLimit = limit("SkelAnimMemLimit", 4000000);
    // Zero means not configured and takes the tier's default. A negative value turns into a huge
    // unsigned one here, so the signed value is tested below to send it to the lower bound and not
    // the upper: 1000000 and -5 both end as 2097152, 33554432 as 16777216.
    uint32_t cache = configured != 0 ? static_cast<uint32_t>(configured) : defaultCache;
    // Within the engine's bounds: the scene loader's release step needs at most 16 MB.
    if (configured < 0 || cache < 2097152) cache = 2097152;
    if (cache > 16777216) cache = 16777216;
    lightmapBudget = cache;
}
