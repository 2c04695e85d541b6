#include "net/lobby/LobbyInstall.h"

#include <cstdlib>
#include <cstring>

#include "engine/DebugPrint.h"
#include "engine/RegisteredObject.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/app/LobbyRelease.h"
#include "game/app/SessionStart.h"
#include "game/entity/TransportComposites.h"
#include "net/lobby/ChatRoomList.h"
#include "net/lobby/GameStatusScreens.h"
#include "net/lobby/LANJoinStatus.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LanLobby.h"
#include "net/lobby/OpsPrompt.h"
#include "net/lobby/QenDownloadStatusPrompt.h"
#include "net/lobby/QenLobbyChatPrompt.h"
#include "net/lobby/QenLoginScreens.h"
#include "net/lobby/QenRoomScreens.h"
#include "net/lobby/QenStatusScreens.h"
#include "net/lobby/ServerPicker.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"
#include "ui/prompts/PromptFactory.h"

namespace {

class LobbySession : public SessionService {
public:
    void SetSessionStartParams(const SessionStartParams* params) override { ::SetSessionStartParams(params); }
    void RunOpsScreenScript() override { ::RunOpsScreenScript(); }
    void ReleasePendingSessionParams() override {
        ::ReleasePendingSessionParams();
        ReleasePendingTransports();
    }
    // Games are hosted and joined through the LAN lobby; the command line's options open no screen.
    void StartHostCommand(const char*) override {}
    void StartJoinCommand(const char*) override {}
};

LobbySession gSession;

} // namespace

bool ParsePeer(const std::string& text, uint32_t& address, uint16_t& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string host = text.substr(0, colon), digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    // The port and the two above it are the game's.
    if (value < 1 || value > 65532) return false;
    const uint32_t parsed = plat::inet_addr(host.c_str());
    if (parsed == plat::INADDR_NONE && host != "255.255.255.255") return false;
    address = parsed;
    port = static_cast<uint16_t>(value);
    return true;
}

void InstallLobby() {
    SetSessionService(&gSession);
    RegisterPromptClass("LANJoinStatus", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new LANJoinStatus(background, size, fill);
    });
    RegisterPromptClass("OpsPrompt", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return OpsPrompt::Create(background, size, fill);
    });
    // The LAN lobby and the game browsers.
    RegisterLanLobby();
    // The online rooms screen's list of chat rooms.
    lobby::RegisterChatRoomList();
    // The online lobby client: the application's end releases it through its count.
    SetLobbyClientReleaser([](::LobbyClient* client) {
        if (client == lobby::LobbyClient::Instance())
            lobby::LobbyClient::ReleaseInstance();
        else
            delete client;
    });
    // The online status screens: login, password change, chat rooms and the room password.
    lobby::RegisterQenStatusScreens();
    // The online rooms, create-room, games and career screens.
    lobby::RegisterQenRoomScreens();
    // The online login, change-password and hub screens.
    lobby::RegisterQenLoginScreens();
    lobby::RegisterQenLobbyChat();
    // The game server picker and the create-game and join-game status screens.
    lobby::RegisterServerPicker();
    lobby::RegisterGameStatusScreens();
    // The patch download screen.
    lobby::RegisterQenDownloadStatusPrompt();
}
