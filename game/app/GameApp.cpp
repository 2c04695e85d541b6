// The application object's life and its small engine slots; the start-up,
// the frame, the events and the prompts have files of their own.
#include "game/app/GameApp.h"
#include "game/app/ConsoleServices.h"
#include "game/app/GameEntityClasses.h"
#include "game/app/SessionStart.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/Runner.h"
#include "game/app/AppMissionQueries.h"
#include "game/app/AppSetupLinks.h"
#include "game/app/CampaignList.h"
#include "game/app/Career.h"
#include "game/app/CommandLine.h"
#include "game/app/GameButtonTable.h"
#include "game/app/GameSetup.h"
#include "game/app/GameTableAssets.h"
#include "game/app/KeyNameTable.h"
#include "game/app/LobbyClient.h"
#include "game/app/LogObject.h"
#include "game/app/MenuCommand.h"
#include "game/app/MenuLayer.h"
#include "game/app/ModManager.h"
#include "game/app/PromptStack.h"
#include "game/app/Prompts.h"
#include "game/app/ScenarioList.h"
#include "game/data/ConsoleVariables.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/GameFont.h"
#include "game/data/SoundDataTable.h"
#include "game/data/StringLookup.h"
#include "game/data/TextLabel.h"
#include "game/entity/GameError.h"
#include "game/entity/Trace.h"
#include "game/entity/VarServices.h"
#include "online/core/QenAPICore.h"
#include "platform/clock.h"
#include "platform/constants.h"
#include "platform/files.h"
#include "platform/sockets.h"
#include "platform/window.h"

namespace {

// The constructor sets this first and the destructor clears it last, so code that runs during
// start-up or teardown can still reach the application through TheGameApp(). Outside that span it
// is null, which is why CurrentScene() tests it.
GameApp* gApp = nullptr;

// The entity layer's traces, push-outs and movable solids meet the scene the game plays in.
class AppVarServices : public VarServices {
public:
    ResourceHandle CurrentScene() override { return gApp ? gApp->GetQuerySceneHandle() : 0; }
    // The client's trace of the scene and its actors, for decals, placed sprites and sight lines.
    bool TraceSurface(SurfaceTrace& out, const GVector& start, const GVector& end, GameEntity* tracer,
                      uint32_t flags) override {
        TraceResult hit;
        ::TraceSurface(hit, start, end, tracer, flags, 0);
        // The record is reset before the hit test, so a miss returns false with default values and
        // not those of the caller's previous trace.
        out = SurfaceTrace{};
        if (!hit.IsHit()) return false;
        out.point = hit.point;
        out.surface[0] = hit.surface0;
        out.surface[1] = hit.surface1;
        out.surface[2] = hit.surface2;
        out.distanceSquared = hit.distance;
        out.normal = hit.normal;
        out.entity = hit.hitEntity;
        out.part = static_cast<int32_t>(hit.part);
        return true;
    }
};
AppVarServices gAppVarServices;

// Winsock runs while any application holds a user.
int32_t sWinsockUsers = 0;

// Only the step from 0 to 1 starts Winsock; a second user just raises the count. In the requested
// version the low byte is the major number, so 0x0002 asks for 2.0.
void AddWinsockUser() {
    if (++sWinsockUsers == 1) {
        plat::WSAData data;
        plat::WSAStartup(0x0002, &data);
    }
}

// The test for a positive count keeps an unmatched drop from taking it below zero, which would
// make the next AddWinsockUser() miss the step to 1.
void DropWinsockUser() {
    if (sWinsockUsers > 0 && --sWinsockUsers == 0) plat::WSACleanup();
}

// IsChecksummedFile() looks for these names anywhere in the file name and with exact case, so a
// leading folder does not matter but lower case does.
constexpr const char* kCoreDataFiles[] = {
    "m3nu.dat",      "strings.dat",  "menustrings.dat", "dialog.dat",      "customchat.dat",
    "mpofc.dat",     "sounds.dat",   "sprites.dat",     "credits.dat",     "default_ammo.dat",
    "solidammo.dat", "vsk_ammo.dat", "maps.dat",        "objectives.dat",  "officers.dat",
    "tac_ammo.dat",  "lang.dat",     "os.dat",          "missioninfo.dat", "missionobjectives.dat",
};

} // namespace

GameApp* TheGameApp() {
    return gApp;
}

// Each entry is allocated on its own and the index holds only its pointer, so a Font* from
// GetFont() stays valid while more fonts are added.
struct GameApp::FontEntry {
    Str name;
    Font font;
    explicit FontEntry(const char* spriteName) : name(spriteName), font(spriteName) {}
};

// The key borrows the entry's own string, so an entry's name must not change while it is in the
// index.
IndexKey GameApp::FontKey(const void* entry) {
    IndexKey key;
    key.name = static_cast<const FontEntry*>(entry)->name.Text();
    return key;
}

// The index knows its entries as void pointers; the cast back is what lets the name and font
// destructors run.
void GameApp::DeleteFont(void* entry) {
    delete static_cast<FontEntry*>(entry);
}

GEngine* GameApp::Create(char** words, int count) {
    return new GameApp(words, count);
}

GameApp::GameApp(char** commandWords, int count) : fontIndex_(FontKey, DeleteFont) {
    gApp = this;
    // The game's own entity classes register from their files; this keeps them in the link.
    LinkGameEntityClasses();
    char errorFile[301];
    // A long folder path is cut to 300 characters plus the terminator, never written past the
    // buffer.
    std::snprintf(errorFile, sizeof errorFile, "%s\\vesk.log", plat::GetCurrentDirectory().c_str());
    SetErrorFileName(errorFile);
    lastUpdateTime = plat::timeGetTime();
    words = commandWords;
    wordCount = count;
    setup = new GameSetup;
    setupLinks_ = std::make_unique<AppSetupLinks>(*this);
    SetSetupLinks(setupLinks_.get());
    AddWinsockUser();
    winsockUser_ = true;
    prefs.resWidth = windowSize.width;
    prefs.resHeight = windowSize.height;
    PreScanResult scan;
    PreScanWords(words, wordCount, *this, scan);
    consoleAllowed = scan.consoleAllowed;
    aiEnabled = scan.aiEnabled;
    // The adapter must be known before the engine sets up the display.
    if (rendererChoice == 0) prefs.Load(PreferencesFileName().c_str(), true);
    // From here the object hands itself and its services to the other layers as plain pointers.
    // Each of these installs has a matching null call in the destructor; a new one needs the same,
    // or that layer keeps a pointer to a dead object.
    SetGameTables(&tables);
    SetEntityApp(this);
    SetNetSetup(this);
    SetUIElementHost(this);
    SetGameStateSource(this);
    SetVarServices(&gAppVarServices);
    InstallAppMissionQueries(this);
    // The entity layer's and the games' debug notes join the engine's.
    SetEntityDebugSink(DebugPrintLine);
    onlineCore = new QenAPI::QenAPICore(true, true, false);
}

GameApp::~GameApp() {
    delete onlineCore;
    onlineCore = nullptr;
    if (mods) mods->ClearMission();
    prefs.Save();
    // An element leaves the layer list and gives up the mouse capture before it is deleted, so
    // neither is left pointing at freed memory. The pointer is taken by reference so that the
    // member itself becomes null, and a null member is skipped.
    auto removeAndDelete = [this](auto*& element) {
        if (!element) return;
        layers.Remove(element);
        if (mouseCapture == element) mouseCapture = nullptr;
        delete element;
        element = nullptr;
    };
    removeAndDelete(promptStack);
    removeAndDelete(menuDialog);
    // The game stops after the prompts and menu are gone, but while the setup record, console,
    // mods and tables that were made for it still exist.
    StopGame();
    setup->Reset();
    // The console is withdrawn only if the installed one is this console's interpreter, and before
    // the console that contains it is deleted.
    if (console && GetGameConsole() == &console->Interpreter()) SetGameConsole(nullptr);
    SetCommandGames(nullptr);
    removeAndDelete(console);
    removeAndDelete(statusLabel);
    delete log;
    log = nullptr;
    delete career;
    career = nullptr;
    SetKeyNameTable(nullptr);
    SetGameButtonTable(nullptr);
    delete keyNames;
    keyNames = nullptr;
    delete buttonNames;
    buttonNames = nullptr;
    removeAndDelete(missionLoader);
    delete setup;
    setup = nullptr;
    SetSetupLinks(nullptr);
    setupLinks_.reset();
    if (winsockUser_) DropWinsockUser();
    winsockUser_ = false;
    // The tables drop their overrides before the mod manager is deleted.
    tables.SetOverrides(nullptr);
    delete mods;
    mods = nullptr;
    delete scenarios;
    scenarios = nullptr;
    delete campaigns;
    campaigns = nullptr;
    ReleaseLobbyClient();
    if (SessionService* session = TheSessionService()) session->ReleasePendingSessionParams();
    fontIndex_.Clear();
    InstallAppMissionQueries(nullptr);
    SetVarServices(nullptr);
    SetGameStateSource(nullptr);
    SetEntityDebugSink(nullptr);
    SetUIElementHost(nullptr);
    SetNetSetup(nullptr);
    SetEntityApp(nullptr);
    SetGameTables(nullptr);
    tables.Registry().Clear();
    SetTableAssets(nullptr);
    currentMap = Str();
    // The engine's file manager is cleared only when it is the list owned here, and before that
    // list is freed.
    if (files_ && gEngineGlobals->fileManager == files_.get()) SetFileManager(nullptr);
    files_.reset();
    if (gApp == this) gApp = nullptr;
}

// The counterpart of PostAppEvent(): argument1 carries the data or record pointer, argument2 its
// size.
void GameApp::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    OnAppEvent(code, reinterpret_cast<const void*>(argument1), static_cast<uint32_t>(argument2));
}

namespace {

// An event message that owns its record: delivered, the receiver sees the record and its flagged size;
// either way the record goes with the message.
class RecordMessage : public GameMessage {
public:
    // The base class is built before record_, so record.get() is read while the parameter still
    // owns the record; only then does ownership move into the member.
    RecordMessage(uint32_t index, uint32_t serial, uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t size)
        : GameMessage(index, serial, code, reinterpret_cast<uintptr_t>(record.get()), kOwnedRecordFlag | size, 0),
          record_(std::move(record)) {}

private:
    std::unique_ptr<AppEventRecord> record_;
};

} // namespace

// Without a dispatcher or a record nothing is posted, and a record passed in is destroyed on
// return. Callers must not keep a raw pointer to it.
void GameApp::PostAppEvent(uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t recordSize) {
    MessageDispatcher* dispatcher = gEngineGlobals->dispatcher;
    if (!dispatcher || !record) return;
    dispatcher->PostObjectMessage(new RecordMessage(RegistryIndex(), Serial(), code, std::move(record), recordSize));
}

// An event without data is still posted; the last message argument is 1 only when there is data to
// copy.
void GameApp::PostAppEvent(uint32_t code, const void* data, uint32_t size) {
    MessageDispatcher* dispatcher = gEngineGlobals->dispatcher;
    if (!dispatcher) return;
    dispatcher->PostObjectMessage(
        new GameMessage(RegistryIndex(), Serial(), code, reinterpret_cast<uintptr_t>(data), size, data ? 1 : 0));
}

uint32_t GameApp::GetTime() {
    return plat::timeGetTime();
}

// True for a ".dat" file that is not in the core list. The extension is what follows the first
// dot, in any case: "extra.DAT" gives true, "maps.dat" gives false through the list, and null or a
// name without a dot gives false.
bool GameApp::IsChecksummedFile(const char* fileName) {
    if (!fileName) return false;
    const char* dot = std::strchr(fileName, '.');
    if (!dot || strcasecmp(dot + 1, "dat") != 0) return false;
    for (const char* core : kCoreDataFiles)
        if (std::strstr(fileName, core)) return false;
    return true;
}

void GameApp::OutOfMemory() {
    Error(this, "out of memory");
}

// Every command message is reported as handled, whether or not it quits; others return 0. The
// command's number is the low 16 bits of wParam, so 0x00019C50 masks to 0x9C50, which is 40016,
// and posts the quit.
int GameApp::MessageFilter(uint32_t message, uintptr_t wParam, intptr_t) {
    constexpr uint32_t kCommandMessage = 273, kFileExitCommand = 40016;
    if (message != kCommandMessage) return 0;
    if ((wParam & 0xFFFF) == kFileExitCommand) plat::PostQuitMessage(0);
    return 1;
}

// Falls back in steps. Unless forced, a size the display lacks is replaced by the menu mode's size
// in 3D or 640x480 in 2D. If the engine then refuses a 3D size, 640x480 is tried once more; a
// refused 2D size gets no second try. The error names the size tried last, not the one asked for.
int GameApp::SetWindowSize(int width, int height, int threeD, int force) {
    if (!force && !HasDisplayMode(width, height, threeD, rendererKind)) {
        width = threeD ? menuModeSize.width : 640;
        height = threeD ? menuModeSize.height : 480;
    }
    bool done = GEngine::SetWindowSize(width, height, threeD, force) != 0;
    if (!done && threeD) {
        width = 640;
        height = 480;
        done = GEngine::SetWindowSize(width, height, threeD, force) != 0;
    }
    if (!done) {
        Error(this, "Unable to set %s video mode (%dx%d)", threeD ? "3D" : "2D", width, height);
        return 0;
    }
    if (prefs.detail == 0) lowResTextures = 1;
    // The view depends on the screen size, so it is worked out again after a successful change.
    UpdateViewport();
    return 1;
}

// ConsoleGame, EntityApp, NetSetup, UIElementHost, GameStateSource.

bool GameApp::IsMultiplayer() const {
    return setup && setup->multiplayer != 0;
}

// ConsoleGame declares this const and NetSetup does not, so both overloads are needed and must
// keep giving the same answer.
bool GameApp::IsMultiplayer() {
    return setup && setup->multiplayer != 0;
}

bool GameApp::IsHost() {
    return setup && setup->host != 0;
}

// Matches only remote human players who are still in the game; local, computer and departed ones
// are passed over. Address 0 is refused first, so a player whose id is 0 can never match.
bool GameApp::IsPlayerMachine(uint32_t address) {
    if (!setup || address == 0) return false;
    for (int32_t i = 0; i < setup->GetPlayerListSize(); ++i) {
        const PlayerInfo* player = setup->PlayerAt(i);
        if (player && !player->local && !player->computer && !player->left &&
            static_cast<uint32_t>(player->playerId) == address)
            return true;
    }
    return false;
}

bool GameApp::IsLanGame() {
    return setup && setup->lan != 0;
}

uint16_t GameApp::GamePort() {
    return static_cast<uint16_t>(prefs.netPort);
}

// Returns the current number and then advances it. The first call gives 1; after 65535 comes 0, so
// numbers repeat and a larger one is not always newer.
uint16_t GameApp::NextMessageSequence() {
    const uint16_t current = messageSequence;
    messageSequence = current == 65535 ? 0 : static_cast<uint16_t>(current + 1);
    return current;
}

void GameApp::ShowCouldntConnect() {
    PushPrompt(MakeOkayPrompt(this, LookupString("CouldntConnect"), 0, kIgnoredNotifyCode, nullptr));
}

float GameApp::GameTime() {
    return gEngineGlobals->gameTime;
}

void GameApp::ConsoleText(const char* text) {
    if (!text) return;
    // The console names its lines in the debug log too; without one the log still has them.
    if (console)
        console->PrintLine(text);
    else
        DebugPrintLine(text);
}

bool GameApp::IsHostOwnClient(int32_t clientId) {
    if (!IsHost()) return false;
    // IsHost() is true only with a setup record, so setup needs no test of its own here.
    const PlayerInfo* local = setup->GetLocalPlayer();
    return local && local->clientId == clientId;
}

int32_t GameApp::FindSceneCell(const GVector& point) {
    // The one-argument method hides the engine's of the same name, so the base call must be
    // qualified. Without a scene the answer is 0.
    return sceneHandle ? static_cast<int32_t>(GEngine::FindSceneCell(sceneHandle, point)) : 0;
}

void GameApp::ApplyModOverride(DataTable& table, const char* modFileName) {
    if (mods && modFileName) mods->ApplyOverrides(modFileName, table);
}

void GameApp::PlayUISound(const char* name) {
    // A name the sound table lacks, or a sound whose file did not load, stays silent.
    const SoundData* data = name ? GetSoundData(name) : nullptr;
    if (!data || !data->handle) return;
    const ResourceHandle sound = FindOrCreateSound(data->handle, data->name.Text());
    if (!sound) return;
    SetSoundCategory(sound, 0);
    SetSoundVolume(sound, data->volume);
    PlaySound(sound, 0, nullptr);
}

bool GameApp::IsCustomCampaignPlaying() const {
    return campaigns && campaigns->IsCustomCampaignPlaying();
}

Font* GameApp::GetQueryFont(const char* name) const {
    // A lookup may create and index a font, so the const query casts the constness away and shares
    // GetFont()'s cache.
    return const_cast<GameApp*>(this)->GetFont(name);
}

// Fonts are made on first request and kept until the destructor clears the index. The index owns
// them: callers must not delete the result, and must expect null for a null name or a failed add.
Font* GameApp::GetFont(const char* name) {
    if (!name) return nullptr;
    const int32_t found = fontIndex_.Find(name);
    if (found >= 0) return &static_cast<FontEntry*>(fontIndex_.EntryAt(found))->font;
    // The unique_ptr keeps ownership until the index accepts the entry. A refused entry is freed
    // on return; releasing it before Add() succeeds would leak it.
    auto entry = std::make_unique<FontEntry>(name);
    if (fontIndex_.Add(entry.get()) < 0) return nullptr;
    return &entry.release()->font;
}
