#pragma once
// What the pre-game screens ask of the application, behind one interface so
// that tests can run a session without a game: the setup record, the mods,
// the player's names and race, application events, prompts, the session
// chat, the INI's mod list, the career and campaign flags, and the links the
// session opens. The program installs the application's; tests their own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AppEventRecord;
class GameSetup;
struct RequiredMod;
class NetTransport;
class PromptBase;
class RegisteredObject;

class SessionServices {
public:
    virtual ~SessionServices() = default;
    virtual GameSetup& Setup() = 0;
    // The active mods in the mod manager's order.
    virtual std::vector<RequiredMod> ActiveMods() = 0;
    // The installed drop-in missions' names.
    virtual std::vector<std::string> MissionNames() = 0;
    // The "DownloadURL" of the drop-in mission of that map; empty for a built-in map.
    virtual std::string MissionDownloadUrl(const char* mapName) = 0;
    virtual std::string LanUserName() = 0;
    virtual std::string OnlineUserName() = 0;
    // The active officer profile's race; 0 without one.
    virtual int32_t ProfileRace() = 0;
    virtual void PostAppEvent(uint32_t code) = 0;
    virtual void PostAppRecord(uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t size) = 0;
    // A one-button prompt over everything whose notify code 6000 goes to the owner.
    virtual void OpenOkayPrompt(const RegisteredObject* owner, const char* text) = 0;
    virtual void PushPrompt(PromptBase* prompt) = 0;
    virtual PromptBase* TopPrompt() = 0;
    virtual void ExecuteCommand(const char* line) = 0;
    // A line of the session chat window, when it exists; an empty name makes a system line.
    virtual void AddSessionChatLine(const char* name, const char* text) = 0;
    // The "Mods" key of the INI file's application section.
    virtual std::string IniModList() = 0;
    virtual void ActivateMods(const char* list) = 0;
    virtual bool CustomCampaignFlag() = 0;
    // The custom campaign's mission names, in order.
    virtual std::vector<std::string> CampaignMissionNames() = 0;
    virtual void ClearCustomCampaignFlag() = 0;
    virtual void ResetCareer() = 0;
    // Ends the program with the text.
    virtual void Fatal(const char* text) = 0;
    // A stream link to a machine's game port, waiting at most that long; with a reference for the
    // caller, or null when it cannot open.
    virtual NetTransport* OpenClientLink(uint32_t address, uint16_t port, uint32_t waitSeconds) = 0;
    // The same without waiting, so that the game goes on meanwhile: a link whose connection is under way
    // (null when none could be started), and a look at it: 1 open, 0 still under way, -1 failed. Unless a
    // provider does better, the link opens at once, waiting up to waitSeconds.
    virtual NetTransport* StartClientLink(uint32_t address, uint16_t port, uint32_t waitSeconds) {
        return OpenClientLink(address, port, waitSeconds);
    }
    virtual int CheckClientLink(NetTransport& /*link*/) { return 1; }
    virtual uint16_t GamePort() = 0;
    // A reader of what arrives on the link's own connection from that address, with a reference for
    // the caller; null when the link has no connection to read. The link keeps its socket.
    virtual NetTransport* OpenLinkReader(NetTransport& /*link*/, uint32_t /*address*/) { return nullptr; }

    // What the mission set-up screen asks besides.
    virtual bool IsCustomCareer() { return CustomCampaignFlag(); }
    // No campaign is loaded, or the loaded one has moved past its first mission.
    virtual bool CampaignPastFirstMission() { return true; }
    // Writes the preferences with the local player's loadout.
    virtual void SavePreferences() {}
    // The prompt music of the key; a null key is the application's own entry.
    virtual void SetPromptMusic(const char* track, const void* key);
    // The map's timeframe from the map table; -1 when the map has no entry.
    virtual int32_t MapTimeframe(const char* mapName);
    // An application event whose argument is the pointer itself (never read through).
    virtual void PostAppPointer(uint32_t code, const void* pointer);
    // The online password the service has just taken becomes the remembered one, and the
    // preferences are saved (where it is kept sealed).
    virtual void RememberOnlinePassword(const char*) {}

    // The patch download: the object the application's events go to, the owner of the
    // patch offer and of the download screen (LobbyPatch.cpp).
    virtual const RegisteredObject* ApplicationObject();
};

// The application's until a test installs its own; null gives the application's back.
SessionServices& TheSessionServices();
void SetSessionServices(SessionServices* services);
