#pragma once
// The server's end of one client's link: the join handshake and the offer of
// a direct link, the initial update and the per-tick entity updates, the
// client's acknowledgements, control records and entity changes, its
// server-side console commands, statistics requests and pings, and its
// progress as the mission loader shows it. Every message the server receives
// from that client passes this link's sequence window and handlers.
//
// What a client may change: its control record reaches only the character it
// controls, and the use target it names must lie within that character's
// reach; its entity update writes only the client-written variables of
// entities it controls, and of another's only a request that entity judges
// (a take-over); its entity states are blocks of those variables; its entity
// commands run only with cheats on and from the host's own player. Everything
// else is refused with one line naming the client, the entity and the code.
#include <cstdint>
#include <memory>

#include "game/data/Str.h"
#include "game/entity/NetPeer.h"
#include "game/entity/PendingUpdates.h"

class GameEntity;
class GameServer;
class PlayerInfo;
class SharedTickPack;

// Progress of a link, as the mission loader shows it.
enum LinkState : int32_t {
    kLinkNone = 0,
    kLinkJoined = 1,
    kLinkDirectOffered = 2,
    kLinkNoDirect = 3,
    kLinkDirectUp = 4,
    kLinkNoDirectTried = 5,
    kLinkReady = 6,
};

class RemoteClient : public NetPeer {
public:
    static constexpr uint32_t kLocalUpdateInterval = 10;
    static constexpr int kConsoleTextSize = 300;
    static constexpr uint32_t kDirectLinkTimeoutSeconds = 15;

    // Connects with the player's client id: the record's second link sends,
    // the server transport receives, the record's fourth link and direct link
    // are the direct ones. The link only takes messages from the player's
    // address (from any address of an in-process or not yet known client).
    RemoteClient(GameServer& server, PlayerInfo& player, GameEntity* character, NetTransport* serverTransport);
    ~RemoteClient() override;

    // Target the client id, sender 10. A shot trace (88) to a remote client of
    // an online game waits for the character's shot-trace interval.
    int SendMessage(int32_t type, const void* data, uint32_t length, const void* second, uint32_t secondLength,
                    int mode);
    // Message 10 {time, ping}.
    void SendPing();
    // Every frame while all clients are ready. With the tick's shared pack the
    // link takes its variables from there instead of packing them itself.
    void SendUpdate(const SharedTickPack* shared = nullptr);
    // A stream connection the client opened for its direct link.
    void AdoptDirectSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t gamePort);
    void SetDirectPort(uint16_t port);
    // A remote player's machine that has said nothing for the link's time-out since it was ready. A LAN host
    // counts every link alive, yet a machine that froze in the game must not hold its place for ever; the
    // first time it is true the debug output says so.
    bool HasFallenSilent();

    int32_t ClientId() const { return PeerId(); }
    GameEntity* Character() const { return character_; }
    void SetCharacter(GameEntity* character) { character_ = character; }
    const char* PlayerName() const { return playerName_.Text(); }
    int32_t RosterSlot() const { return rosterSlot_; }
    bool InitialUpdateReceived() const { return initialUpdateReceived_; }
    bool Joined() const { return joined_; }
    bool IsReady() const { return ready_; }
    bool IsLocal() const { return isLocal_; }
    bool NoDirectLink() const { return noDirectLink_; }
    uint32_t ClientAddress() const { return clientAddress_; }
    // Online: the member's address, learnt after the join.
    void SetClientAddress(uint32_t address) { clientAddress_ = address; }
    uint32_t LastClientSequence() const { return lastClientSequence_; }
    uint32_t UpdateInterval() const { return updateInterval_; }
    uint32_t NextSequence() const { return nextSequence_; }
    // The sequence is 0 until the initial update went out.
    bool InitialUpdateSent() const { return nextSequence_ != 0; }
    int32_t GetLinkState() const { return linkState_; }
    EntityUpdateList& Pending() { return *pending_; }

    // The handlers, public so the server game and the tests can drive them. A link joins and starts
    // once: a repeated join, start or direct-link answer would send the whole initial update again
    // over the client's running game (or drop its direct link), so it is ignored.
    void OnJoinRequest() override;                                       // 45
    void OnClientStarted(const uint8_t* data, uint32_t length) override; // 4
    void OnInitialUpdateReceived(const uint8_t* data, uint32_t length) override;
    void OnClientReady() override;
    void OnAcknowledge(const uint8_t* data, uint32_t length) override;
    void OnClientEntityUpdate(const uint8_t* data, uint32_t length) override;
    void OnEntityState(const uint8_t* head, const uint8_t* data, uint32_t length) override;
    void OnConsoleCommand(const uint8_t* data, uint32_t length) override;
    void OnStatsRequest(const uint8_t* data, uint32_t length) override;
    void OnPlayerControl(const uint8_t* data, int32_t sender) override;
    void OnDirectLinkUp() override;
    void OnNoDirectLink() override;
    // 23 and 26 are relayed by the server once they passed this link.
    float OnDialogLine(const uint8_t* data, uint32_t length) override;
    void OnChat(const uint8_t* head, const uint8_t* text, uint32_t textLength) override;

private:
    bool IsReliableLink() const;
    void SetLinkState(int32_t state);
    // The client's changes to one entity: only client-written variables of an
    // entity this client controls. The bytes consumed; stop set when the rest
    // of the message cannot be trusted.
    uint32_t ApplyClientVariables(EntityRecord& record, const uint8_t* data, uint32_t length, bool& stop);
    PlayerInfo* FindPlayer() const;
    // The use target a control record names lies within the character's reach (or names nothing, or the
    // use asked for acts from afar); otherwise a record that asks no use keeps the server's target, and a
    // use of one out of reach is refused with a line and taken out of the record.
    bool TargetWithinReach(GameEntity& character, uint8_t* control);

    GameServer& server_;
    GameEntity* character_;
    Str playerName_;
    int32_t rosterSlot_ = 0;
    bool initialUpdateReceived_ = false;
    bool joined_ = false;
    bool ready_ = false;
    bool isLocal_ = false;
    bool noDirectLink_ = false;
    uint32_t lastShotTraceTime_ = 0;
    uint32_t clientAddress_ = 0;
    uint32_t lastClientSequence_ = 0;
    uint32_t updateInterval_ = 0;
    uint32_t lastUpdateTime_ = 0;
    std::unique_ptr<EntityUpdateList> pending_;
    uint32_t nextSequence_ = 0;
    int32_t linkState_ = kLinkNone;
    bool silenceReported_ = false;
};
