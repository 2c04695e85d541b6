#pragma once
// Until the LAN lobby exists, -host MAP and -join set up a two-machine LAN
// game without it: fixed client ids and slots (the joining player 0 on slot
// 0, the host's own player 1 on slot 1, so that the entities that take their
// client-written values from the lowest client id take them from the other
// machine), the transports of both ends opened on the
// game port, and then the start (event 17 on the host, 18 on the joining
// machine). The other machine's address and game port come from the headless
// settings (VESK_HEADLESS_JOIN). It stands in the lobby client's place.
#include <cstdint>
#include <string>

#include "game/app/LobbyClient.h"
#include "game/entity/NetTransport.h"

class GameApp;
class ClientTransport;
class ServerTransport;

// The data of event 17: the LAN flag, then the server game's two transports,
// each with a reference that the event's handler takes over.
struct HostStartRecord {
    int32_t lan = 0;
    NetTransport* transports[2] = {};
};

class LanStandIn final : public LobbyClient {
public:
    static constexpr int32_t kJoinClientId = 0, kHostClientId = 1;
    static constexpr const char* kJoinMap = "demo";
    // How long one attempt to reach the other machine may wait.
    static constexpr uint32_t kConnectSeconds = 1;

    // hostMap empty: join. peer: "ADDR:PORT" of the other machine.
    LanStandIn(GameApp& app, const std::string& hostMap, const std::string& peer);
    ~LanStandIn() override;

    // Reads "ADDR:PORT" (a dotted IPv4 address, a port of 1..65532); false when it is not one.
    static bool ParsePeer(const std::string& text, uint32_t& address, uint16_t& port);

    // Once a frame: sets the game up, then tries to reach the other machine until the start is posted.
    void PollQenRooms() override;
    QenRoom* ChatRoom() override { return nullptr; }
    QenRoom* GameRoom() override { return nullptr; }
    void ShowPatchPrompt() override {}
    void RunQenDownloadScript() override {}
    void RunQenChatStatusScript(uint32_t) override {}

    bool Started() const { return started_; }

private:
    void SetUp();
    bool TryConnect();

    GameApp& app_;
    std::string hostMap_;
    std::string peerText_;
    uint32_t peerAddress_ = 0;
    uint16_t peerPort_ = 0;
    bool setUp_ = false;
    bool started_ = false;
    bool failed_ = false;
    ServerTransport* listener_ = nullptr;
};
