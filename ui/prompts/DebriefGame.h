#pragma once
// What the debrief prompt asks of the running game: the set-up record, the
// career and campaign, the map table, the shared chat window, the message
// counter and the application's events. The program's answers come from the
// game application; tests install fakes.
#include <cstdint>
#include <memory>
#include <string>

class AppEventRecord;
class CampaignList;
class Career;
class ChatWindow;
class GameSetup;
class ScenarioList;
struct MenuCommand;
struct MapData;

class DebriefGame {
public:
    virtual ~DebriefGame() = default;
    virtual GameSetup& Setup() = 0;
    virtual Career& GetCareer() = 0;
    // Null without campaigns.
    virtual CampaignList* Campaigns() = 0;
    // This machine runs the server game.
    virtual bool RunsServer() = 0;
    virtual bool IsOnlineGame() = 0;
    virtual int32_t MapCount() = 0;
    virtual const MapData* MapAt(int32_t index) = 0;
    // -1 when the table has no such map.
    virtual int32_t MapIndexOf(const char* name) = 0;
    virtual bool IsDropInMission(const char* map) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual uint16_t NextMessageSequence() = 0;
    virtual void PostAppEvent(uint32_t code, const void* data, uint32_t size) = 0;
    virtual void PostAppEventRecord(uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t size) = 0;
    virtual void SetWindowSize(int32_t width, int32_t height) = 0;
    virtual void RunScript(const char* fileName) = 0;
    virtual void OpenMenuScreen() = 0;
    // The game's listing in the lobby room; the lobby client's two rooms.
    virtual void DeleteGameListing(const char* gameName) = 0;
    virtual void DisconnectLobbyRooms() = 0;
    // The shared chat window of the multiplayer screens (made when missing).
    virtual ChatWindow* SessionChat() = 0;
    virtual void Fatal(const char* text) = 0;
    // The loading screen's line of the roster slot; empty without one.
    virtual std::string LoadingText(int32_t slot) = 0;
    // The game clock in seconds.
    virtual float GameSeconds() = 0;
    // The career screens' side: the scenario list (null without one), the menu screen.
    virtual ScenarioList* Scenarios() = 0;
    // Hands the record to the menu screen at once, or posts it (the message owns it then).
    virtual void SendMenuCommand(MenuCommand* command, bool posted) = 0;
    virtual void HideMenus() = 0;
    // The career's current mission, and a map of the table made the career's mission and the selected scenario's.
    virtual const char* MissionName() = 0;
    virtual void SetMission(const char* map) = 0;
};

DebriefGame& TheDebriefGame();
// Null goes back to the application's.
void SetDebriefGame(DebriefGame* game);
