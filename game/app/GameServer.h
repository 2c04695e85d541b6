#pragma once
// The authoritative simulation on the machine that hosts a game. It owns the
// server-side entities and their lists, spawns entities from key=value text,
// starts a mission (standard entities, start placement, player characters,
// AI manager), keeps one link (RemoteClient) per connected player, and each
// frame polls its transports, dispatches messages, advances the entities while
// every link is ready, sends each client its entity update, pings the clients
// and removes the ones whose link died.
//
// Who may speak: a message from another machine must claim the sender of a
// player of the game and passes the sequence window and the origin check of
// that player's link; the server's own sender values (-1, 10) are taken only
// from this process.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/UIElement.h"
#include "game/entity/DelayedMessageQueue.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetTransport.h"
#include "game/entity/SharedTickPack.h"

class Career;
class ScenarioList;
class GameSetup;
class PlayerInfo;
class RemoteClient;

// What the server game asks of the application that runs it. The program's
// answers come from the game application; tests give their own.
class ServerHost {
public:
    virtual ~ServerHost() = default;
    virtual GameSetup& Setup() = 0;
    // Nothing runs while a prompt is open.
    virtual int32_t OpenPromptCount() = 0;
    // The application screen (6 the game, 7 mission loading).
    virtual int32_t AppScreen() = 0;
    virtual void PostAppEvent(uint32_t code) = 0;
    virtual void SetChangeTracking(bool on) = 0;
    virtual bool AIEnabled() = 0;
    // The -nop2p switch.
    virtual bool NoDirectLinks() = 0;
    // The -blmaps switch's pending flag; cleared once the build ran.
    virtual bool BuildLightmapsPending() = 0;
    virtual void ClearBuildLightmapsPending() = 0;
    virtual void ExecuteCommand(const char* line) = 0;
    // The mission's data tables and scene for the server (tables, not client side, with AI progress).
    virtual void LoadMissionData() = 0;
    // Whether a file of the game folder exists.
    virtual bool FileExists(const char* name) = 0;
    // The career whose mission records the game keeps; null for none.
    virtual Career* GetCareer() { return nullptr; }
    // The scenarios the start placement reads; null places nothing.
    virtual ScenarioList* GetScenarios() { return nullptr; }
    // Reads the actor physics' gravity and friction settings, at the start and every frame.
    virtual void ReadGravitySetting() {}
};

// The program's host: the game application's objects. Its mission data load
// goes to the loader installed here (none: nothing is loaded).
ServerHost& AppServerHost();
using MissionDataLoader = void (*)(int32_t loadTables, int32_t clientSide, int32_t aiProgress);
void SetMissionDataLoader(MissionDataLoader loader);
// The actor physics lives above this layer; the program installs its settings reader here
// (none: the physics keeps its built-in values).
using GravitySettingReader = void (*)();
void SetGravitySettingReader(GravitySettingReader reader);

// The mission loader's player lines, which the server and its links report to.
class LoadingStateSink {
public:
    virtual ~LoadingStateSink() = default;
    // A link's progress (1 joined ... 6 ready), for a player who is not the local one.
    virtual void SetClientLoadingState(int32_t clientId, int32_t state, int32_t ok) = 0;
    // The server's own state and whether clients open direct links.
    virtual void SetServerLoadingState(int32_t clientId, int32_t state, int32_t ok) = 0;
};
// Null: nobody listens.
void SetLoadingStateSink(LoadingStateSink* sink);
LoadingStateSink* TheLoadingStateSink();

class GameServer : public UIElement, public EntityServerGame, public NetServerHooks {
public:
    static constexpr uint16_t kFirstSerial = 1825;
    static constexpr int32_t kClientGrowStep = 20;
    static constexpr uint32_t kPingIntervalMs = 1000;
    static constexpr uint32_t kLightmapDelayMs = 5000;
    static constexpr int32_t kActorClassId = 1000;
    static constexpr int32_t kCellClassId = 1020;
    // Bytes of message 21 before the mission summary; the summary follows outside deathmatch.
    static constexpr uint32_t kResultsBlockSize = 504;

    // Null: the application's host. Installs itself as the entity layer's
    // server game and the transports' server hooks while it lives.
    explicit GameServer(ServerHost* host = nullptr);
    ~GameServer() override;
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Replace the held transport (the old one released, the new one referenced).
    void SetTransport(NetTransport* transport);
    void SetSecondTransport(NetTransport* transport);
    NetTransport* Transport() const { return transport_.get(); }
    NetTransport* SecondTransport() const { return secondTransport_.get(); }

    // EntityServerGame.
    EntityList& MainList() override { return main_; }
    EntityList& ActorList() override { return actors_; }
    void QueueChangedEntity(EntityRecord& record) override;
    // Once only: marked deleted, on the changed and pending-deletion lists, off
    // the actor or cell list; released at the end of the frame.
    void DeleteEntity(EntityRecord& record) override;
    // Null, with "Ignoring unknown entity type %s" and nothing else changed, for an unknown class.
    EntityRecord* SpawnEntity(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) override;
    void PostDelayedMessage(const EntityMessage& message, uint32_t code, float delay) override;
    GameEntity* FindCellEntity(int32_t cellNumber) override;
    GameEntity* GetClientPlayerChar(int32_t clientId) override { return GetClientCharacter(clientId); }
    // The senders the start made, through which shots, deaths, sounds and lines reach the
    // clients and the mission record; null before the start and for the client-only AI status.
    GameEntity* GetStandardEntity(::StandardEntity kind) override;
    GameEntity* FindCellEntityForCell(int32_t sceneCell);
    // The character of that client's link, or null.
    GameEntity* GetClientCharacter(int32_t clientId) const;

    // Clients.
    // The link of the player's client id on the character whose roster slot
    // is that id; "Client %d does not have a character start" when there is none.
    void CreateRemoteClients(PlayerInfo& player);
    RemoteClient* FindClient(int32_t clientId) const;
    void DeleteClient(RemoteClient* link);
    void SendToClient(int32_t clientId, int32_t type, const void* data, uint32_t length, const void* second,
                      uint32_t secondLength, int mode);
    void SendToAllClients(int32_t type, const void* data, uint32_t length, const void* second,
                          uint32_t secondLength, int mode) override;
    // NetServerHooks: a stream connection that says (47) it is that client's
    // direct link, taken only from that client's address; a datagram port, the same.
    void ForwardToClient(int32_t clientId, plat::SOCKET socket, uint32_t address, uint16_t port,
                         uint16_t gamePort) override;
    void SetClientPort(int32_t clientId, uint32_t address, uint16_t port) override;
    // False without links; else whether every link had message 7.
    bool AllClientsReady() const;
    // Empties the changed-entity list and sends 20 to every client.
    void ResetClients();
    // Only in a running game (screen 6): 58 to the client, then its removal.
    void KickClient(PlayerInfo& player);
    // Message 24: the mission summary to every client.
    void BroadcastScores();
    // Message 25 with the code to every client.
    void BroadcastPromptMessage(uint32_t code);
    void ReportLoadingState();
    // A dialog line (23) or chat line (26) that passed the sender's link: to
    // every client id 0 to 9 with a link, a dialog line not back to its sender.
    void RelayFromClient(int32_t type, int32_t sender, const uint8_t* data, uint32_t length);
    // Whether the player of that client id was offered a direct link in this game.
    bool DirectLinkTried(int32_t clientId) const;
    void MarkDirectLinkTried(int32_t clientId);

    // Messages.
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* data,
                      uint32_t length, uintptr_t connection, uint32_t port) override;
    NetInbox& Inbox() { return inbox_; }
    // 54: the lost-connection prompt.
    virtual void OnConnectionLost();
    // 60: the prompt when a remote client has no direct link.
    virtual void CheckClientConnections();
    virtual void OnEmptyHandler() {}
    // 55 {client id, left, removed by the server}: needs both the player and its link.
    virtual void RemoveClient(const uint8_t* record);
    // 56: the player whose player id is the address.
    virtual void RemovePlayerById(uint32_t address);
    // 57: the player with that online routing id.
    virtual void RemovePlayerByRoutingId(uint32_t routingId);

    // Called by the mission loader once the mission is loaded.
    void Start();
    // Every frame.
    void Update() override;
    // Called by the game stop: the results to the career and message 21 to every client.
    void Stop();

    // The message 21 payload: the leading byte, the results block and, outside
    // deathmatch, the mission summary header, a u32 count and the summaries.
    std::vector<uint8_t> BuildResultsMessage() const;

    ServerHost& Host() const { return *host_; }
    EntityList& CellList() { return cells_; }
    EntityList& PendingDeletion() { return pendingDeletion_; }
    EntityList& ChangedList() { return changed_; }
    DelayedMessageQueue& DelayedMessages() { return delayed_; }
    uint16_t NextSerial() const { return nextSerial_; }
    int32_t ClientCount() const { return static_cast<int32_t>(clients_.size()); }
    RemoteClient* ClientAt(int32_t i) const;
    int32_t DirectLinks() const { return directLinks_; }
    int32_t LoadingState() const { return loadingState_; }
    void SetLoadingState(int32_t state) { loadingState_ = state; }
    // The standard entities in creation order: SoundSender, EffectSender, HitSolidSender, DialogPlayer, GameEventSender.
    static constexpr int32_t kStandardEntities = 5;
    EntityRecord* StandardEntity(int32_t i) const { return i >= 0 && i < kStandardEntities ? standard_[i] : nullptr; }
    EntityRecord* WorldSpawn() const { return worldSpawn_; }
    EntityRecord* AIManager() const { return aiManager_; }

private:
    // Takes every record of the pending-deletion list off the changed list and out of the main list.
    void ReleasePendingDeletions();
    // Clears every slot of a list that owns nothing.
    static void EmptyList(EntityList& list);
    // The changed-entity list after a send: every record but those marked deleted leaves it.
    void EmptyChangedList();
    // Drops the message unless its claimed sender may speak from where it came.
    bool AcceptsSender(int32_t sender, uint32_t originAddress) const;
    void RemovePlayer(PlayerInfo* player);
    void AssignPlayerCharacters();
    void OpenDirectLinks();
    // The co-op "MissionB" moves its officer starts of position 0 by -20 on x and z.
    void MoveMissionBStarts();
    // The level's unnamed worldspawn, made when the level has none; null when none can be made.
    GameEntity* FindLevelWorldSpawn();
    // The placement pass on it; the pass removes the starts and the entity.
    void PlaceCharacters();
    void AppendSelfRemoval(int32_t clientId);

    ServerHost* host_;
    EntityList main_{true};
    EntityList actors_{false};
    EntityList cells_{false};
    EntityList pendingDeletion_{false};
    EntityList changed_{false};
    uint16_t nextSerial_ = kFirstSerial;
    TransportRef<NetTransport> transport_;
    TransportRef<NetTransport> secondTransport_;
    uint32_t lastPollTime_ = 0;
    uint32_t lastPingTime_ = 0;
    float lastUpdateGameTime_ = 0.0f;
    uint32_t lastFrameTime_ = 0;
    uint32_t lightmapCounter_ = 0;
    EntityRecord* standard_[kStandardEntities] = {};
    EntityRecord* worldSpawn_ = nullptr;
    DelayedMessageQueue delayed_;
    EntityRecord* aiManager_ = nullptr;
    std::vector<std::unique_ptr<RemoteClient>> clients_;
    // The tick's changed variables, packed once for every link.
    SharedTickPack tickPack_;
    int32_t loadingState_ = 0;
    int32_t directLinks_ = 0;
    bool directLinkTried_[10] = {};
    NetInbox inbox_{*this};
};

// The running game's server on this machine, or null.
GameServer* TheGameServer();
