#include "net/lobby/LobbyInstall.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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
#include "net/lobby/LanLobby.h"
#include "net/lobby/LobbyClient.h"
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

// The owner of the command line's join: a lobby's part in it, without a lobby screen.
class JoinCommand : public RegisteredObject {
public:
    void Begin(uint32_t address) {
        SessionServices& services = TheSessionServices();
        listening_ = TransportRef<ServerTransport>::Adopt(new ServerTransport);
        listening_->Open(services.GamePort());
        link_ = TransportRef<ClientTransport>::Adopt(new ClientTransport);
        game_.Reset();
        game_.lan = 1;
        game_.hostAddress = address;
        game_.maxPlayers = kSessionMaxClients;
        services.ExecuteCommand("run lanconnect.con");
        auto* status = dynamic_cast<LANJoinStatus*>(services.TopPrompt());
        if (!status) {
            DebugPrint("-join: lanconnect.con opened no join status screen");
            return;
        }
        status->Start(this, game_, listening_.get(), link_.get(), "");
    }
    void HandleMessage(uint32_t code, uintptr_t, uintptr_t) override {
        if (code == kJoinSucceeded) {
            auto params = std::make_unique<SessionStartParams>();
            params->lan = 1;
            params->firstLink = TransportRef<NetTransport>(listening_.get());
            params->hostLink = TransportRef<NetTransport>(link_.get());
            const GameSetup& setup = TheSessionServices().Setup();
            std::strncpy(params->gameName, setup.gameName.Text(), sizeof params->gameName - 1);
            params->gameType = static_cast<uint32_t>(setup.gameType);
            params->maxPlayers = static_cast<uint32_t>(setup.maxPlayers);
            TheSessionServices().PostAppRecord(kEventSessionStart, std::move(params), sizeof(SessionStartParams));
        } else if (code != kJoinCancelled && code != kJoinFailed) {
            return;
        }
        listening_.Reset();
        link_.Reset();
    }

private:
    TransportRef<ServerTransport> listening_;
    TransportRef<ClientTransport> link_;
    GameSetup game_;
};

class LobbySession : public SessionService {
public:
    uint32_t MemberAddress(uint32_t routingId) override {
        LobbyClient* lobby = TheLobbyClient();
        return lobby && lobby->GameRoom() ? lobby->GameRoom()->MemberAddress(routingId) : 0;
    }
    void SetSessionStartParams(const SessionStartParams* params) override { ::SetSessionStartParams(params); }
    void RunOpsScreenScript() override { ::RunOpsScreenScript(); }
    void ReleasePendingSessionParams() override {
        ::ReleasePendingSessionParams();
        ReleasePendingTransports();
        join_.reset();
    }
    // A LAN co-op game of the map, its set-up screen open for the machines that join.
    void StartHostCommand(const char* mapName) override {
        SessionServices& services = TheSessionServices();
        auto listening = TransportRef<ServerTransport>::Adopt(new ServerTransport);
        if (!listening->Open(services.GamePort())) {
            DebugPrint("-host: cannot open the game port %d", services.GamePort());
            return;
        }
        GameSetup& setup = services.Setup();
        setup.Reset();
        setup.lan = 1;
        setup.multiplayer = 1;
        auto params = std::make_unique<SessionStartParams>();
        params->host = 1;
        params->lan = 1;
        params->firstLink = TransportRef<NetTransport>(listening.get());
        std::strncpy(params->gameName, mapName, sizeof params->gameName - 1);
        std::strncpy(params->mapName, mapName, sizeof params->mapName - 1);
        params->gameType = 0;
        params->maxPlayers = kSessionMaxClients;
        DebugPrint("Hosting '%.31s' on port %d", mapName, services.GamePort());
        services.PostAppRecord(kEventSessionStart, std::move(params), sizeof(SessionStartParams));
    }
    // "ADDR" or "ADDR:PORT"; without a port the host is on this machine's game port.
    void StartJoinCommand(const char* peer) override {
        std::string text = peer ? peer : "";
        if (!text.empty() && text.find(':') == std::string::npos)
            text += ":" + std::to_string(TheSessionServices().GamePort());
        uint32_t address = 0;
        uint16_t port = 0;
        if (!ParsePeer(text, address, port)) {
            DebugPrint("-join: no host to join (-join ADDR[:PORT], not '%.100s')", peer ? peer : "");
            return;
        }
        DebugPrint("Joining %.100s from port %d", text.c_str(), TheSessionServices().GamePort());
        // Made now: it receives posted codes, so it registers once the dispatcher exists.
        join_ = std::make_unique<JoinCommand>();
        join_->Begin(address);
    }

private:
    std::unique_ptr<JoinCommand> join_;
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
