// The session's services over the game application.
#include <cstring>

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/IniFilePath.h"
#include "game/app/CampaignList.h"
#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/app/ModManager.h"
#include "game/app/OfficerProfile.h"
#include "game/app/PromptMusic.h"
#include "game/app/PromptStack.h"
#include "game/app/Prompts.h"
#include "game/app/SessionStart.h"
#include "game/data/ChatWindow.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/MapDataTable.h"
#include "game/entity/TransportComposites.h"
#include "net/lobby/LinkReader.h"
#include "net/lobby/SessionServices.h"
#include "platform/ini.h"

namespace {

// Holds no state of its own: the application is fetched again on each call, so the file-level
// instance can be constructed before the application exists. App() dereferences the pointer
// unchecked, so the methods that go through it need a running application. The mod manager,
// campaigns, career, console and prompt stack may each be null, and the methods using them then
// fall back to an empty result or do nothing.
class AppSessionServices : public SessionServices {
public:
    GameApp& App() { return *TheGameApp(); }
    GameSetup& Setup() override { return App().GetSetup(); }
    ModManager* Mods() { return App().mods; }
    std::vector<RequiredMod> ActiveMods() override {
        // With no mod manager the count is 0 and the list comes back empty.
        std::vector<RequiredMod> out;
        for (int32_t i = 0, n = Mods() ? Mods()->CountActiveMods() : 0; i < n; ++i)
            if (const ModRecord* mod = Mods()->GetActiveMod(i)) {
                RequiredMod entry;
                // Copies at most one byte less than the field holds, so a longer mod name is cut
                // short and the field's last byte is not written here.
                std::strncpy(entry.name, mod->name.Text(), sizeof entry.name - 1);
                entry.checksum = mod->checksum;
                out.push_back(entry);
            }
        return out;
    }
    std::vector<std::string> MissionNames() override {
        std::vector<std::string> out;
        // A null mission is skipped, so a position in the result need not equal the index that
        // MissionAt takes.
        for (int32_t i = 0, n = Mods() ? Mods()->MissionCount() : 0; i < n; ++i)
            if (const DropInMission* mission = Mods()->MissionAt(i)) out.emplace_back(mission->name.Text());
        return out;
    }
    // An unknown map, a missing mod manager and a mission without a link all give the empty
    // string, so the caller cannot tell them apart.
    std::string MissionDownloadUrl(const char* mapName) override {
        const DropInMission* mission = Mods() ? Mods()->FindMission(mapName) : nullptr;
        return mission ? mission->downloadUrl.Text() : "";
    }
    std::string LanUserName() override { return App().prefs.lanUserName.Text(); }
    std::string OnlineUserName() override { return App().prefs.inetUserName.Text(); }
    int32_t ProfileRace() override {
        const OfficerProfile* profile = TheSetupLinks().GetActiveProfile();
        // With no active profile the answer is 0, the same as for a profile whose race is 0.
        return profile ? profile->race : 0;
    }
    void PostAppEvent(uint32_t code) override { App().PostAppEvent(code); }
    void PostAppRecord(uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t size) override {
        // Ownership of the record moves to the application together with the event.
        App().PostAppEvent(code, std::move(record), size);
    }
    void OpenOkayPrompt(const RegisteredObject* owner, const char* text) override {
        App().PushPrompt(MakeOkayPrompt(owner, text, 0, kIgnoredNotifyCode, nullptr));
    }
    void PushPrompt(PromptBase* prompt) override { App().PushPrompt(prompt); }
    // Null when there is no prompt stack; the chat status code casts the result and treats null as
    // a missing screen.
    PromptBase* TopPrompt() override {
        PromptStack* stack = App().GetPromptStack();
        return stack ? stack->Top() : nullptr;
    }
    void ExecuteCommand(const char* line) override {
        if (ConsoleWindow* console = App().GetConsole()) console->ExecuteCommand(line);
    }
    void AddSessionChatLine(const char* name, const char* text) override {
        // Plain text: the name and the line are arguments, never the format.
        DebugPrint("Chat: %s%s%s", name, *name ? ": " : "", text);
        // The debug line above is written even when there is no chat window to show the text.
        if (ChatWindow* chat = ChatWindow::GetSessionChat(nullptr, nullptr)) chat->AddLine(name, text, 0, 0);
    }
    std::string IniModList() override {
        // The buffer bounds the list at 5999 characters; a missing key gives the empty default.
        char list[6000] = {};
        const IniFilePath path("vesk.ini");
        plat::GetPrivateProfileString(gEngineGlobals->appName, "Mods", "", list, sizeof list, path.Path());
        return list;
    }
    void ActivateMods(const char* list) override {
        if (ModManager* mods = Mods()) mods->ActivateMods(list);
    }
    bool CustomCampaignFlag() override { return App().campaigns && App().campaigns->IsCustomCareer(); }
    std::vector<std::string> CampaignMissionNames() override {
        CampaignRecord* campaign = App().campaigns ? App().campaigns->Current() : nullptr;
        // The mission maps are worked out against the application's scenarios; with no current
        // campaign the list is empty.
        return campaign ? campaign->MissionMaps(App().scenarios) : std::vector<std::string>{};
    }
    void ClearCustomCampaignFlag() override {
        if (App().campaigns) App().campaigns->SetCustomCareer(false);
    }
    void ResetCareer() override {
        if (App().career) App().career->Reset();
    }
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    void Fatal(const char* text) override { GEngine::Error(&App(), "%s", text); }
    // Opens the link within this call, handing the wait on to Open. On success the caller receives
    // the new reference and must release or adopt it; a failed link is released here and null
    // returned.
    NetTransport* OpenClientLink(uint32_t address, uint16_t port, uint32_t waitSeconds) override {
        auto* link = new ClientTransport;
        if (link->Open(address, port, waitSeconds)) return link;
        link->Release();
        return nullptr;
    }
    // Only begins the connection and ignores the wait; the caller then asks CheckClientLink how it
    // is going.
    NetTransport* StartClientLink(uint32_t address, uint16_t port, uint32_t) override {
        auto* link = new ClientTransport;
        if (link->BeginOpen(address, port)) return link;
        link->Release();
        return nullptr;
    }
    int CheckClientLink(NetTransport& link) override {
        auto* client = dynamic_cast<ClientTransport*>(&link);
        // A link of another class has no opening to finish, so it answers 1 without being asked.
        return client ? client->FinishOpen(0) : 1;
    }
    uint16_t GamePort() override { return App().GamePort(); }
    NetTransport* OpenLinkReader(NetTransport& link, uint32_t address) override {
        if (link.GetSocket() == plat::INVALID_SOCKET) return nullptr;
        // The reader works on the link's own socket, so the link has to be kept for as long as the
        // reader is in use.
        return new LinkReader(link.GetSocket(), address, App().GamePort());
    }

    bool CampaignPastFirstMission() override {
        CampaignRecord* campaign = App().campaigns ? App().campaigns->Current() : nullptr;
        // Having no current campaign counts as past the first mission, so the answer is then true.
        return !campaign || campaign->HasAdvanced();
    }
    void SavePreferences() override { App().prefs.Save(); }
    void RememberOnlinePassword(const char* password) override {
        App().prefs.inetPassword.Assign(password);
        // Saved at once, which writes out the other preferences as they stand too.
        App().prefs.Save();
    }
};

AppSessionServices gAppServices;
// A replacement set through SetSessionServices; while null, the application's services answer.
SessionServices* gServices = nullptr;

} // namespace

// The leading :: reaches the free function; without it the member would call itself without end. A
// null key is replaced by the application's address.
void SessionServices::SetPromptMusic(const char* track, const void* key) {
    ::SetPromptMusic(track, key ? key : static_cast<const void*>(TheGameApp()));
}

int32_t SessionServices::MapTimeframe(const char* mapName) {
    // A null, empty or unknown map name ends in -1.
    const MapData* map = mapName && *mapName ? GetMapData(mapName) : nullptr;
    return map ? map->timeframe : -1;
}

// The message names the application by registry index and serial, and carries just the address of
// the data. Nothing is copied, so what it points to must still exist when the message is handled.
// Without an application or dispatcher the message is dropped silently.
void SessionServices::PostAppPointer(uint32_t code, const void* pointer) {
    GameApp* app = TheGameApp();
    MessageDispatcher* dispatcher = gEngineGlobals ? gEngineGlobals->dispatcher : nullptr;
    if (!app || !dispatcher) return;
    dispatcher->PostObjectMessage(
        new GameMessage(app->RegistryIndex(), app->Serial(), code, reinterpret_cast<uintptr_t>(pointer), 0, 0));
}

SessionServices& TheSessionServices() {
    return gServices ? *gServices : gAppServices;
}
void SetSessionServices(SessionServices* services) {
    // The pointer is not owned: the replacement must outlive its use here, and passing null brings
    // back the application's services.
    gServices = services;
}
