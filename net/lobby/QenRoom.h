#pragma once
// The lobby client's two rooms on the routing service: each is one
// connection to one routing server, on which the player registers, joins one
// group and keeps the list of its members. Every routing result reaches the
// room as a lobby event on its own queue; the room handles it, then passes it
// on unchanged to the lobby client and to the screen that owns the room
// (`next`). A gate of event counts lets a screen stop that flow: while it is
// closed, events are dropped unseen.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/PtrArray.h"
#include "game/app/LobbyClient.h"
#include "game/data/Str.h"
#include "game/entity/NetMessage.h"
#include "net/lobby/LobbyEvent.h"
#include "net/lobby/LobbyModule.h"
#include "net/lobby/RoomList.h"
#include "online/core/IPAddr.h"
#include "online/core/SmartPtr.h"

class GameListScreen;
class NetInbox;

namespace QenAPI {
class RoutingConnection;
}

namespace lobby {

class RoomParent;

inline constexpr uint32_t kUnknownAddress = 0xFFFFFFFF;
// Registration statuses the rooms tell apart.
inline constexpr int32_t kAlreadyRegistered = -2506;
inline constexpr int32_t kAlreadyInGroup = -2504;
// Event 67's status when the directory named no game server.
inline constexpr int32_t kNoGameServers = 100053;
// The game messages a room appends for the game's transport; sender 10 is the game's server.
inline constexpr uint32_t kRoutingClientLeftMessage = 57;
inline constexpr uint32_t kConnectionLostMessage = 54;
inline constexpr uint32_t kRoutingClosedMessage = 60;

// One member of the room's group; also the payload of event 71.
struct RoomClient : TrackedObject {
    uint16_t clientId = 0;
    char name[kLobbyClientNameField] = {};
    // Host order; unknown until read from the member's "_IP" object.
    uint32_t address = kUnknownAddress;
    uint32_t flag0 = 0;
    uint32_t flag1 = 0;
};

// A hosted game listed in a room: the listing's whole data as received, and what the rooms read of it.
struct RoomGame : TrackedObject {
    Str name;
    uint16_t groupId = kNoGroup;
    // The host's client id on the game's routing server.
    uint16_t hostId = 0;
    // The game's routing server as "host:port".
    Str serverAddress;
    std::vector<uint8_t> data;
};

// A game listing: the short record, then the download address, the mods and the players.
inline constexpr uint32_t kListingRecordSize = 242;
inline constexpr uint8_t kListingVersion = 12;
inline constexpr uint32_t kListingDownloadSize = 128;
inline constexpr uint32_t kListingModSize = 36;
inline constexpr uint32_t kListingPlayerSize = 34;
inline constexpr uint32_t kListingNameField = 64;
inline constexpr uint32_t kListingAddressField = 32;
// Listing fields the rooms read and write.
inline constexpr uint32_t kListingAddressAt = 172;
inline constexpr uint32_t kListingGroupAt = 204;
inline constexpr uint32_t kListingHostAt = 206;
inline constexpr uint32_t kListingModCountAt = 214;
inline constexpr uint32_t kListingPlayerCountAt = 218;
inline constexpr uint32_t kListingSetupValueAt = 230;
inline constexpr uint32_t kListingPingAddressAt = 234;
inline constexpr uint32_t kListingSecondPingAddressAt = 238;

// One player record of a listing's extension.
struct ListingPlayer {
    uint8_t firewall = 0;
    uint8_t computer = 0;
    std::string name;
};

// The listing's data type in the chat room of that group: "GAMEINFO17" for group 17.
std::string ListingDataType(uint16_t groupId);
// Sets the extension's words (210 = 1, the mod and player counts) in the record, then appends the
// record and the extension: the download address, the active mods, the players.
void SerializeGameInfo(uint8_t (&record)[kListingRecordSize], std::vector<uint8_t>& out, const char* downloadAddress,
                       const std::vector<ListingPlayer>& players);
// A listing another member sent: long enough, of the version, its counts inside the data.
bool IsUsableListing(const uint8_t* data, uint32_t length);

// The IPv4 address (host order) of a socket address as an "_IP" object holds it; false
// unless the family is AF_INET and the address is all there.
bool SocketAddressIPv4(const uint8_t* bytes, uint32_t length, uint32_t& address);

class QenRoom : public ::QenRoom, public LobbyModule {
public:
    static constexpr uint32_t kGateSpan = 0xFFFF;
    static constexpr uint32_t kConnectTimeoutMs = 30000;
    static constexpr uint32_t kJoinSleepMs = 200;
    static constexpr uint32_t kAddressTimeoutMs = 10000;
    static constexpr uint32_t kAddressPollMs = 100;

    explicit QenRoom(RoomParent& parent);
    ~QenRoom() override;

    // The queue, then event counter 0 and limit 65535.
    void Start() override;

    // To the routing server at the address; on a connection to that server
    // that still stands, only a new registration (event 67 with 0).
    void Connect(const QenAPI::IPAddr& server, bool gameSession);
    // On event 67 with 0: the player's user name as a routing client (event 68).
    void Register();
    // The members of the room's group (event 70); the group id from the room
    // list by the lookup name when it is not known.
    void RequestMembers();
    void LeaveGroup();
    // Leaves the server: the lists go, not registered, no group.
    void Disconnect() override;
    // Host and port joined by a colon, cut to the buffer and terminated.
    void GetServerAddress(char* buffer, size_t size) override;
    // A member's IPv4 address in host order, from its "_IP" object when not yet
    // known (the game thread waits for it); kUnknownAddress when there is none.
    uint32_t GetClientAddress(uint16_t clientId);
    // A data message of one zero byte to this client itself, so the server keeps it.
    void KeepAlive();
    // Client flag bit 3 set: this client is in a game.
    void MarkInGame() override;
    // The chat room's record of its room to return to; nothing in the game room.
    virtual void SavePendingRoom() {}

    // The application's room.
    bool IsConnected() const override;
    bool IsRegistered() const override { return registered_ != 0; }
    void Refresh() override {}
    // Network order; 0 when unknown.
    uint32_t MemberAddress(uint32_t routingId) override;
    uint32_t HostRoutingId() override { return hostClientId_; }

    // The gate: events pass while the counter is below the limit.
    void OpenGate() { eventLimit_ = eventCounter_ + kGateSpan; }
    void CloseGate() { eventLimit_ = eventCounter_; }
    uint32_t EventCounter() const { return eventCounter_; }
    uint32_t EventLimit() const { return eventLimit_; }
    void SetEventLimit(uint32_t limit) { eventLimit_ = limit; }

    // What the status screens set before a connection.
    void SetName(const char* name) { name_ = Str(name); }
    void SetDescription(const char* description) { description_ = Str(description); }
    void SetPassword(const char* password) { password_ = Str(password); }
    void SetLookupName(const char* name) { lookupName_ = Str(name); }
    void SetFreshList(bool fresh) { freshList_ = fresh ? 1 : 0; }
    void SetGroupId(uint16_t groupId) { groupId_ = groupId; }
    void SetHostClientId(uint32_t id) { hostClientId_ = id; }
    void SetGameSession(bool gameSession) { gameSession_ = gameSession ? 1 : 0; }

    const char* Name() const { return name_.Text(); }
    const char* Description() const { return description_.Text(); }
    const char* Password() const { return password_.Text(); }
    const char* LookupName() const { return lookupName_.Text(); }
    bool FreshList() const { return freshList_ != 0; }
    bool GameSession() const { return gameSession_ != 0; }
    uint16_t OwnClientId() const { return ownClientId_; }
    uint16_t GroupId() const { return groupId_; }
    int32_t LastStatus() const { return lastStatus_; }
    const QenAPI::IPAddr& ServerAddress() const { return serverAddress_; }
    const QenAPI::SmartPtr<QenAPI::RoutingConnection>& Connection() const { return connection_; }
    RoomParent& Parent() const { return parent_; }

    int32_t ClientCount() const { return clients_.Count(); }
    const RoomClient* ClientAt(int32_t index) const { return clients_.At(index); }
    const RoomClient* FindClient(uint16_t clientId) const;
    int32_t GameCount() const { return games_.Count(); }
    const RoomGame* GameAt(int32_t index) const { return games_.At(index); }
    // The group of the first game of that name, without regard to case; kNoGroup for none.
    uint16_t FindGameGroup(const char* name) const;

    // The game messages waiting for the game's transport, handed over in order.
    void MoveReceivedTo(NetInbox& inbox);
    int32_t ReceivedCount() const { return static_cast<int32_t>(received_.size()); }
    // A line to the room's whole group; dropped while the room is not in the room list.
    void SendChat(const char* text);
    // "name message" to the member of exactly that name, echoed into the chat window first.
    void SendWhisper(const char* line);
    // One game message as a relayed frame to a member, or to the whole group for id 0; 0 without a connection.
    int SendGameMessage(uint16_t clientId, const NetMessage& message, int mode);

    // The event handler of both rooms: the gate, the room's own handling, then the passing on.
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;

    // Hosted games' listings, on the chat room.
    // The first listing of a game this machine hosts on the game server at address A (event 82).
    void CreateGameInfo(const char* gameName, const char* mapName, const char* password, uint8_t gameType,
                        uint32_t careerFlag, uint8_t playerSlots, const char* addressA, const char* addressB,
                        uint16_t groupId);
    // The listing again, built from the game setup's record and the game room's server address.
    void PublishGameInfo(const uint8_t* record, const char* serverAddress) override;
    // Withdraws the listing, and the game from the list and the browser.
    void DeleteGameInfo(const char* gameName) override;
    // The first listed game of that name without regard to case, and its index (-1 for none).
    const RoomGame* FindGame(const char* gameName, int32_t* index = nullptr) const;
    // The listings of the room's current group: one event 74 per game, then 83.
    void SubscribeGameList();
    void UnsubscribeGameList(uint16_t groupId);
    // The browser that the listings feed (null for none); every listed game goes to it now.
    void AttachGameBrowser(GameListScreen* browser);
    GameListScreen* GameBrowser() const;

protected:
    virtual bool IsGameRoom() const = 0;
    // The room's handling of one event; false keeps it from being passed on.
    bool HandleEvent(uint32_t type, const uint8_t* payload, uint32_t length);
    // The join that follows a registration; false keeps the event from being passed on.
    virtual bool JoinAfterRegistration() = 0;
    void ClearClients() { clients_.Clear(false); }
    void ClearGames() { games_.Clear(false); }
    // Inserted before the first member whose name is greater as unsigned bytes.
    void InsertClient(RoomClient* client);
    void RemoveClient(uint16_t clientId);
    void AppendReceived(uint32_t type, uint32_t target, uint32_t sender, const void* payload, uint32_t length);
    // Event 77: the routing sender's id, then one relayed frame.
    void OnRelayedFrame(const uint8_t* payload, uint32_t length);
    void KeepReceivedBounded();
    // Event 78: a member's line to the lobby chat window.
    void OnChatLine(const uint8_t* payload, uint32_t length);
    // The okay prompt of a string-table key (or of a text) to the owner, when there is one.
    void PromptOwnerKey(const char* key);
    void PromptOwnerText(const char* text);
    void SendJoin(uint16_t groupId);

    void OnRegistered(const uint8_t* payload, uint32_t length, bool& passOn);
    void OnJoined();
    void OnMemberList();
    void OnClientJoined(const uint8_t* payload, uint32_t length);
    void OnClientLeft(const uint8_t* payload, uint32_t length);
    // Events 74 and 76: a listing appeared or changed; 75: it went.
    bool OnListing(const uint8_t* payload, uint32_t length);
    void OnListingDeleted(const uint8_t* payload, uint32_t length);
    void ShowInBrowser(const RoomGame& game) const;
    void RemoveGame(const char* gameName);
    // Event 80 in the game room: the game's group exists.
    virtual void OnGroupCreated(const uint8_t*, uint32_t) {}

    RoomParent& parent_;
    uint16_t ownClientId_ = 0;
    ObjectPtrArray<RoomClient> clients_{16};
    ObjectPtrArray<RoomGame> games_{8};
    uint32_t registered_ = 0;
    uint32_t gameSession_ = 0;
    Str password_;
    Str name_;
    Str description_;
    QenAPI::SmartPtr<QenAPI::RoutingConnection> connection_;
    // The game list's subscription: it holds the connection until it is ended.
    QenAPI::SmartPtr<QenAPI::AsyncOp> gameListSubscription_;
    void EndGameListSubscription();
    QenAPI::IPAddr serverAddress_;
    Str lookupName_;
    std::deque<std::unique_ptr<NetMessage>> received_;
    uint32_t hostClientId_ = 0;
    uint32_t registrationValue_ = 0;
    uint16_t groupId_ = kNoGroup;
    int32_t lastStatus_ = 0;
    uint8_t freshList_ = 0;
    uint32_t eventCounter_ = 0;
    uint32_t eventLimit_ = 0;
    GameListScreen* browser_ = nullptr;

public:
    // Handing the room's game messages over: what a screen took but left for the next reader goes
    // back before the rest, in its order.
    void ReturnReceived(std::deque<std::unique_ptr<NetMessage>> messages);
};

// The room the player sits in: chat, members, the games hosted from it, and the room to return to after a game.
class QenChatRoom : public QenRoom {
public:
    explicit QenChatRoom(RoomParent& parent);

    // Back to the saved room after a game, then the in-game mark comes off.
    void ReturnFromGame() override;
    // Reconnects to the saved room; false, changing nothing, without one or while a switch is under way.
    bool SwitchToPendingRoom();
    void SavePendingRoom() override;
    void ClearPendingRoom();

    const char* SavedName() const { return savedName_.Text(); }
    const char* SavedPassword() const { return savedPassword_.Text(); }
    const QenAPI::IPAddr& SavedAddress() const { return savedAddress_; }
    bool Switching() const { return switching_ != 0; }

protected:
    bool IsGameRoom() const override { return false; }
    bool JoinAfterRegistration() override;

private:
    Str savedName_;
    Str savedPassword_;
    QenAPI::IPAddr savedAddress_;
    uint8_t switching_ = 0;
};

// The routing group of one online game, which carries that game's traffic.
class QenGameRoom : public QenRoom {
public:
    explicit QenGameRoom(RoomParent& parent);

    // The base's, then a hosted game's listing leaves the chat room.
    void Disconnect() override;
    bool Hosting() const { return hosting_ != 0; }
    void SetHosting() { hosting_ = 1; }

    // The game's group.
    // Name, lookup name, password, description and value; the group id only when below 0xFFFF.
    void SetTarget(const char* name, const char* password, const char* description, uint32_t value, uint16_t groupId);
    uint32_t TargetValue() const { return targetValue_; }
    // A new group that the server numbers, joined as it is made (event 80); nothing without a connection.
    void CreateGameGroup(const char* gameName, const char* password, uint32_t unused,
                         const QenAPI::SmartPtr<LobbyEventQueue>& queue);
    // Joins the game's group (event 69); nothing without a connection.
    void JoinGameGroup(uint16_t groupId, const char* password, const QenAPI::SmartPtr<LobbyEventQueue>& queue);
    // The host's link to a joining member: a socket on this room towards the member's routing id, with
    // the caller's reference; null without a connection or for an id that names no single member.
    NetTransport* OpenRelayLink(uint32_t routingId) override;

protected:
    bool IsGameRoom() const override { return true; }
    bool JoinAfterRegistration() override;
    void OnGroupCreated(const uint8_t* payload, uint32_t length) override;

private:
    uint32_t hosting_ = 0;
    uint32_t targetValue_ = 0;
};

} // namespace lobby
