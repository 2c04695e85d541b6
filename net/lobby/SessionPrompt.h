#pragma once
// The pre-game session: the base of the mission set-up screen, linking the
// machine that hosts a game with the machines that join it until the game
// starts. It lives as long as its screen. The host (id 10 in message headers,
// its own record client id 0) admits joining machines, pings them, drops the
// silent ones, relays chat and readiness and advertises a LAN game; a joined
// machine answers pings and follows the host's announcements.
//
// Trust: local notices (54-57, 79) act only when made in this process; the
// host takes session messages only over stream connections, and binds a
// joined machine's messages to the player whose id is the connection's
// address; a joined machine takes host messages only from the host's address.
// The join password travels in clear on the LAN, as the protocol has it; it is
// never logged or shown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/app/SessionStart.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetTransport.h"
#include "ui/prompts/EPrompt.h"

class GameSetup;
class NetMessage;

// The debug line of a dropped message: "Ignoring <kind> <name> msg".
void IgnoreSessionMessage(const char* kind, int32_t type);
class PlayerInfo;

// Keeps a copy of the record (a reference on each transport) until a screen takes it; null keeps nothing.
void SetSessionStartParams(const SessionStartParams* params);
// The kept copy, handed over (the kept one is cleared); null when none.
std::unique_ptr<SessionStartParams> TakeSessionStartParams();
bool HasPendingSessionParams();
// The process's end: the kept copy's references go.
void ReleasePendingSessionParams();

inline constexpr uint32_t kLanPingIntervalMs = 1000;
inline constexpr uint32_t kOnlinePingIntervalMs = 3000;
inline constexpr uint32_t kLanDropAfterMs = 90000;
inline constexpr uint32_t kLanEarlyDropMs = 10000;
inline constexpr uint32_t kOnlineEarlyDropMs = 30000;
inline constexpr uint32_t kAdvertIntervalMs = 5000;
inline constexpr uint32_t kConnectWaitSeconds = 15;
// A machine whose link back could not be opened is not tried again within this time.
inline constexpr uint32_t kRetryAfterFailedLinkMs = 15000;

class SessionPrompt : public EPrompt {
public:
    SessionPrompt(const char* background, GameSize size, uint32_t fillColour);
    ~SessionPrompt() override;

    // The build step; the session starts once the screen exists.
    int32_t Init(const char* name, const char* backgroundName, const plat::Rect& rect, uint32_t colour,
                 PromptBase* underlying) override;
    void Update() override;
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t length, uintptr_t connection, uint32_t port) override;
    const char* GetClassName() const override { return "SessionPrompt"; }

    virtual void BootPlayer(PlayerInfo* player);
    virtual void StartSession();
    virtual void OnPlayerDropped(PlayerInfo*) {}
    virtual void LeaveSession();
    virtual void OnJoinRequest(const uint8_t* payload, uint32_t length, uint32_t address, uint16_t port);
    virtual void OnJoinCancel(uint32_t address);
    virtual void OnPingReply(int32_t sender, const uint8_t* payload);
    virtual void OnServerPingRequest(const uint8_t* payload, uint32_t address);
    virtual void OnModInfoRequest(const uint8_t* payload, uint32_t address);
    virtual void OnFullGameInfoRequest(uint32_t address);
    virtual void OnPlayerLost(const uint8_t* payload);
    virtual void OnPeerClosed(uint32_t address);
    virtual void OnRoutingClientLeft(uint32_t routingId);
    virtual void OnClientJoined(const uint8_t* payload);
    virtual void OnClientLeft(const uint8_t* payload);
    virtual void OnClientStatus(const uint8_t* payload);
    virtual void OnPingRequest(int32_t ownId, const uint8_t* payload);
    virtual void OnStartGame() {}
    virtual void OnHook42(const uint8_t*, uint32_t) {}
    virtual void OnHook43(const uint8_t*, uint32_t) {}
    virtual void OnBooted();
    virtual void OnTimedOut();
    virtual void OnChat(const uint8_t* payload, uint32_t length);
    virtual void OnGameInfoUpdate(const uint8_t*, uint32_t, int32_t) {}
    virtual void OnClientReady(const uint8_t* payload);

    // One message (target 0, sender 10) to every remote player with a send link, re-targeted to each.
    void BroadcastToClients(int32_t type, const void* data, uint32_t length, const void* extra, uint32_t extraLength,
                            bool reliable);
    // One reliable message to the host (target 10) when there is a link to it.
    void SendToHost(int32_t senderId, int32_t type, const void* data, uint32_t length);
    // The localized text of the key formatted with the player's name, as one chat line.
    void AddChatLine(const char* key, const PlayerInfo* player);
    // One received message, with its origin and channel, through the side's acceptance rules.
    void Dispatch(const NetMessage& message);

    bool IsHostSession() const { return host_ != 0; }
    bool Started() const { return started_; }
    NetInbox& Inbox() { return inbox_; }
    NetTransport* FirstLink() const { return firstLink_.get(); }
    NetTransport* SecondLink() const { return secondLink_.get(); }
    NetTransport* HostLink() const { return hostLink_.get(); }
    uint32_t LocalAddress() const { return localAddress_; }

protected:
    void DispatchHost(const NetMessage& message);
    void DispatchJoined(const NetMessage& message);
    // The rows both sides share: readiness, the local notices and the two empty hooks.
    void DispatchShared(const NetMessage& message);
    void HostUpdate();
    // The join once its link back is open.
    void ContinueJoin(const uint8_t* payload, uint32_t length, uint32_t address, TransportRef<NetTransport> link);
    void LinkBackFailed(uint32_t address);
    void PollPendingJoins();
    // The host's part of the start: mods, the setup record and its own player.
    void StartHostSetup();
    // The player made room by its silence: told, announced and deleted.
    void DropPlayer(PlayerInfo* player, const char* debugFormat, int32_t debugValue);
    // Removes the player with ClientLeft to everyone; online the listing follows.
    void RemoveWithClientLeft(PlayerInfo* player);
    void Republish();
    void SendReply(NetTransport& link, int32_t target, const std::vector<uint8_t>& payload);
    void SendDatagramTo(uint32_t address, int32_t type, const void* data, uint32_t length);
    void SendOn(NetTransport& link, int32_t target, int32_t type, const void* data, uint32_t length, bool reliable);
    void OpenCancelPrompt(const char* key);
    GameSetup& Setup();

    TransportRef<NetTransport> hostLink_, firstLink_, secondLink_;
    uint32_t host_ = 0, lan_ = 1, singlePlayer_ = 0;
    bool started_ = false;
    std::string gameName_, mapName_, password_;
    uint32_t gameType_ = 0, maxPlayers_ = 0;
    uint32_t lastAdvert_ = 0;
    uint8_t cancelShown_ = 0;
    uint32_t localAddress_ = 0, secondLocalAddress_ = 0;
    uint32_t failedLinkAddress_ = 0, failedLinkTime_ = 0;
    bool failedLinkKnown_ = false;
    // LAN joins whose link back is still connecting: the game goes on meanwhile, and the join goes on
    // once the link is up (or is dropped when it fails or takes longer than the wait).
    struct PendingJoin {
        std::vector<uint8_t> request;
        uint32_t address = 0;
        uint32_t startedAt = 0;
        TransportRef<NetTransport> link;
    };
    std::vector<PendingJoin> pendingJoins_;
    NetInbox inbox_;
};
