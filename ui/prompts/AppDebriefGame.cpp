// The debrief prompt's view of the game application.
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "game/app/GameApp.h"
#include "game/app/Career.h"
#include "game/app/GameSetup.h"
#include "game/app/LobbyClient.h"
#include "game/app/MenuCommand.h"
#include "game/app/MenuLayer.h"
#include "game/app/MissionLoader.h"
#include "ui/menus/MenuMessages.h"
#include "game/app/ModManager.h"
#include "game/app/ScenarioList.h"
#include "game/app/SessionStart.h"
#include "game/data/ChatWindow.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/MapDataTable.h"
#include "ui/prompts/DebriefGame.h"

namespace {

class AppDebriefGame : public DebriefGame {
public:
    // Dereferences without a check, so each method here tests TheGameApp() before calling it.
    GameApp& App() { return *TheGameApp(); }
    // Without the application (tools, tests of other prompts) a fresh set-up and career answer.
    GameSetup& Setup() override {
        if (TheGameApp()) return App().GetSetup();
        // Built on the first call and kept until the program ends, so the returned reference stays
        // valid and changes made through it are seen by later calls.
        static GameSetup none;
        return none;
    }
    Career& GetCareer() override {
        if (TheGameApp()) return App().GetCareer();
        static Career none;
        return none;
    }
    CampaignList* Campaigns() override { return TheGameApp() ? App().campaigns : nullptr; }
    bool RunsServer() override { return TheGameApp() && App().server != nullptr; }
    // A LAN session is multiplayer too, so the second test is what separates online play from it.
    bool IsOnlineGame() override { return Setup().multiplayer && !Setup().lan; }
    int32_t MapCount() override {
        MapDataTable* table = GetMapTable();
        return table ? table->Count() : 0;
    }
    const MapData* MapAt(int32_t index) override { return GetMapDataByIndex(index); }
    int32_t MapIndexOf(const char* name) override {
        int32_t index = -1;
        // The index counts only when an entry was found; otherwise the answer is -1, whatever the
        // lookup left in the variable.
        return GetMapData(name, &index) ? index : -1;
    }
    bool IsDropInMission(const char* map) override {
        return TheGameApp() && App().mods && App().mods->FindMission(map);
    }
    bool FileExists(const char* name) override {
        FileManagerList* files = gEngineGlobals ? gEngineGlobals->fileManager : nullptr;
        return files && files->Exists(name);
    }
    uint16_t NextMessageSequence() override { return TheGameApp() ? App().NextMessageSequence() : 0; }
    void PostAppEvent(uint32_t code, const void* data, uint32_t size) override {
        if (TheGameApp()) App().PostAppEvent(code, data, size);
    }
    // Ownership of the record passes to the application. Without one, the unique_ptr frees the
    // record when this method returns.
    void PostAppEventRecord(uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t size) override {
        if (TheGameApp()) App().PostAppEvent(code, std::move(record), size);
    }
    void SetWindowSize(int32_t width, int32_t height) override {
        if (TheGameApp()) App().SetWindowSize(width, height, 0, 0);
    }
    void RunScript(const char* fileName) override {
        ConsoleWindow* console = TheGameApp() ? App().GetConsole() : nullptr;
        // The name is appended to the console's run command, so "a.txt" becomes "run a.txt".
        // Without a console the request is dropped.
        if (console) console->ExecuteCommand(("run " + std::string(fileName)).c_str());
    }
    void OpenMenuScreen() override {
        if (TheGameApp()) App().OpenMenuScreen();
    }
    void DeleteGameListing(const char* gameName) override {
        LobbyClient* lobby = TheLobbyClient();
        if (QenRoom* room = lobby ? lobby->ChatRoom() : nullptr) room->DeleteGameInfo(gameName);
    }
    // Either room can be absent without the other, so each is tested separately.
    void DisconnectLobbyRooms() override {
        LobbyClient* lobby = TheLobbyClient();
        if (!lobby) return;
        if (QenRoom* room = lobby->ChatRoom()) room->Disconnect();
        if (QenRoom* room = lobby->GameRoom()) room->Disconnect();
    }
    ChatWindow* SessionChat() override { return ChatWindow::GetSessionChat(nullptr, nullptr); }
    std::string LoadingText(int32_t slot) override {
        // The cast gives null for a missing loader and for one of another type, and both cases
        // answer with an empty text.
        auto* loader = TheGameApp() ? dynamic_cast<MissionLoader*>(App().missionLoader) : nullptr;
        return loader ? loader->GetPlayerLoadingText(slot) : "";
    }
    float GameSeconds() override { return gEngineGlobals ? gEngineGlobals->gameTime : 0.0f; }
    ScenarioList* Scenarios() override { return TheGameApp() ? App().scenarios : nullptr; }
    // Takes ownership of the command on all three paths: it is deleted at once without a menu,
    // handed on when posted, and deleted here after a direct call.
    void SendMenuCommand(MenuCommand* command, bool posted) override {
        MenuLayer* menu = TheGameApp() ? App().GetMenuDialog() : nullptr;
        if (!menu) {
            delete command;
            return;
        }
        if (posted) {
            // Marks the command for deletion by its receiver. It must be set before posting, and
            // this path must return without reaching the delete below, or the menu would be left
            // with a freed pointer.
            command->DeleteAfter = 1;
            PostMenuCommand(menu, 0, command);
            return;
        }
        // The pointer travels as an integer argument. The handler must be done with it on return,
        // since the command is deleted next.
        menu->HandleMessage(0, reinterpret_cast<uintptr_t>(command), 4);
        delete command;
    }
    void HideMenus() override {
        MenuLayer* menu = TheGameApp() ? App().GetMenuDialog() : nullptr;
        if (menu && menu->IsVisible()) menu->Hide();
    }
    const char* MissionName() override { return GetCareer().GetMissionName(); }
    // Updates the career and the scenario list together, so that both point at the same map;
    // changing one alone would leave them apart.
    void SetMission(const char* map) override {
        GetCareer().SetMissionByName(map);
        if (ScenarioList* scenarios = Scenarios()) scenarios->SelectMap(map);
    }
    void Fatal(const char* text) override { GEngine::Error(TheGameApp(), "%s", text); }
};

AppDebriefGame gAppGame;
DebriefGame* gGame = nullptr;

} // namespace

// An installed game takes precedence, and the application's view answers otherwise.
DebriefGame& TheDebriefGame() {
    return gGame ? *gGame : gAppGame;
}

// Keeps a bare pointer and takes no ownership: the object must outlive its use here, and passing
// null brings the application's view back.
void SetDebriefGame(DebriefGame* game) {
    gGame = game;
}
