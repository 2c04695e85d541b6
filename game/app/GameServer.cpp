/*
 * Runs the server side of a mission: it keeps the entity records and the client links, advances
 * the entities and sends their changes out. Start places the characters before it builds the
 * links, because a link needs its character. Each Update polls the transports into one inbox,
 * dispatches it, ticks the entities once the clients are ready, sends one shared pack of changes
 * and finally releases deleted records. DeleteEntity only marks and queues, so a record keeps its
 * slot until that release. Dead links are likewise removed through a notice in the inbox, and Stop
 * sends out the results.
 */
#include "game/app/GameServer.h"

#include <algorithm>
#include <cstdio>

#include "engine/EngineUtils.h"
#include "game/app/CharacterPlacement.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/RemoteClient.h"
#include "game/app/ServerCareer.h"
#include "game/app/SessionStart.h"
#include "game/app/StartPlacement.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/GameError.h"
#include "game/entity/Movement.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/NetVar.h"
#include "game/entity/TcpListenTransport.h"
#include "game/entity/TransportComposites.h"
#include "game/entity/WireBytes.h"
#include "platform/clock.h"

namespace {

GameServer* gServer = nullptr;
LoadingStateSink* gLoadingSink = nullptr;

// The order matters: Start stores the record of entry i in standard_[i], and GetStandardEntity
// turns an enum value into an index, so this list and the StandardEntity values must stay in step.
constexpr const char* kStandardClassNames[GameServer::kStandardEntities] = {
    "SoundSender", "EffectSender", "HitSolidSender", "DialogPlayer", "GameEventSender"};
// Three 32-bit words with the client id first. KickClient sets the third to 1, while RemovePlayer
// and AppendSelfRemoval leave the last two at 0. RemoveClient passes the 12 bytes on to the
// clients unchanged.
constexpr uint32_t kUserNoticeSize = 12;

// Compares by pointer, so it finds this very record and not one with equal contents.
bool Holds(const EntityList& list, const EntityRecord* record) {
    return list.IndexOf(record) >= 0;
}

} // namespace

void SetLoadingStateSink(LoadingStateSink* sink) {
    gLoadingSink = sink;
}

LoadingStateSink* TheLoadingStateSink() {
    return gLoadingSink;
}

// One shared instance for servers that find no physics installed; the destructor compares against
// its address to tell it from a physics object that someone else installed.
static ActorPhysics sServerPhysics;

GameServer* TheGameServer() {
    return gServer;
}

// A null host selects the application's own. The newest server takes over the global pointer and
// the entity and network hooks, while existing physics are left in place.
GameServer::GameServer(ServerHost* host) : host_(host ? host : &AppServerHost()) {
    gServer = this;
    SetEntityServerGame(this);
    // Actor contact, touch pairs and the collision pass after each tick; a test world may install its own.
    if (!TheEntityPhysics()) SetEntityPhysics(&sServerPhysics);
    SetNetServerHooks(this);
    clients_.reserve(kClientGrowStep);
}

GameServer::~GameServer() {
    // The links go first because each was handed the transport's raw pointer when it was created.
    clients_.clear();
    transport_.Reset();
    secondTransport_.Reset();
    // If a newer server has registered itself meanwhile, the global pointer and hooks are now that
    // one's and must survive this destructor.
    if (gServer == this) {
        gServer = nullptr;
        SetEntityServerGame(nullptr);
        SetNetServerHooks(nullptr);
    }
    if (TheEntityPhysics() == &sServerPhysics) SetEntityPhysics(nullptr);
}

void GameServer::SetTransport(NetTransport* transport) {
    transport_ = TransportRef<NetTransport>(transport);
}

void GameServer::SetSecondTransport(NetTransport* transport) {
    secondTransport_ = TransportRef<NetTransport>(transport);
}

// Entities.

void GameServer::QueueChangedEntity(EntityRecord& record) {
    // A deleted record was already put on the changed list by DeleteEntity, so it is not queued
    // again.
    if (!record.deleted) changed_.Add(&record);
}

// Marks the record and takes it out of the actor and cell lists at once, but leaves it in the main
// list and on the changed list until ReleasePendingDeletions. Loops over main_ therefore have to
// test the deleted flag themselves. A second call for the same record does nothing.
void GameServer::DeleteEntity(EntityRecord& record) {
    if (Holds(pendingDeletion_, &record)) return;
    record.deleted = 1;
    if (!Holds(changed_, &record)) changed_.Add(&record);
    pendingDeletion_.Add(&record);
    actors_.RemoveRecord(&record);
    cells_.RemoveRecord(&record);
}

// Builds a record and its entity from the class name in the parameters, enters it in the lists,
// then parses its keys and initialises it. Returns null for an unknown class or when the main list
// gives no slot.
EntityRecord* GameServer::SpawnEntity(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) {
    int found = 0;
    const char* className = params.GetString("classname", &found);
    if (!found) className = "(no classname)";
    auto* record = new EntityRecord;
    record->side = EntityRecord::kServerSide;
    // Set before CreatePlugin so that the record is current while the entity is being constructed,
    // and cleared again on each way out.
    SetCurrentRecord(record);
    auto* entity = static_cast<GameEntity*>(CreatePlugin(kPluginEntity, className, 0));
    if (!entity) {
        SetCurrentRecord(nullptr);
        record->Release();
        EntityDebugPrint("Ignoring unknown entity type %s", className);
        return nullptr;
    }
    const int32_t slot = main_.Add(record);
    if (slot < 0) {
        SetCurrentRecord(nullptr);
        record->Release();
        return nullptr;
    }
    if (entity->IsKindOfId(kActorClassId)) actors_.Add(record);
    if (entity->IsKindOfId(kCellClassId)) cells_.Add(record);
    record->serial = nextSerial_++;
    // ReleasePendingDeletions finds the main list slot through this index, so it must be the one
    // Add returned.
    record->listIndex = static_cast<uint16_t>(slot);
    // On application screen 7 the spawn keys are parsed with change tracking off. It goes back on
    // before InitEntity, whose changes are to be seen.
    host_->SetChangeTracking(host_->AppScreen() != 7);
    record->ParseSpawnKeys(sceneEntity, lightIndex, params);
    host_->SetChangeTracking(true);
    record->InitEntity(sceneEntity, lightIndex, params);
    // Clients make the scene's own entities from the same keys; one made at
    // run time (scene number 0: placement, templates, thrown objects) exists
    // only here, so its first update carries every value it starts with,
    // whether or not the code that set it reported the change.
    if (sceneEntity == 0)
        for (int32_t i = 0; i < record->variables.Count(); ++i)
            if (NetVar* var = record->variables.At(i)) var->MarkChanged(); // only server-written ones queue
    SetCurrentRecord(nullptr);
    return record;
}

void GameServer::PostDelayedMessage(const EntityMessage& message, uint32_t code, float delay) {
    delayed_.Post(message, code, delay);
}

// Cell number 0 stands for no cell, so it is turned away before entities that report 0 could match
// it.
GameEntity* GameServer::FindCellEntity(int32_t cellNumber) {
    if (cellNumber == 0) return nullptr;
    for (int32_t i = 0; i < cells_.Count(); ++i) {
        EntityRecord* record = cells_.At(i);
        if (record && record->entity && record->entity->GetCellNumber() == cellNumber) return record->entity;
    }
    return nullptr;
}

GameEntity* GameServer::FindCellEntityForCell(int32_t sceneCell) {
    return FindCellEntity(sceneCell);
}

GameEntity* GameServer::GetClientCharacter(int32_t clientId) const {
    RemoteClient* link = FindClient(clientId);
    return link ? link->Character() : nullptr;
}

// The last step of a deletion: takes each queued record off the changed list and out of its main
// list slot. Update calls it after the changes have gone out, so clients can be told of a deletion
// first.
void GameServer::ReleasePendingDeletions() {
    for (int32_t i = 0; i < pendingDeletion_.Count(); ++i) {
        EntityRecord* record = pendingDeletion_.At(i);
        if (!record) continue;
        changed_.RemoveRecord(record);
        // The slot is freed only while it still holds this record, so an entity that has since
        // taken the same index is not thrown out.
        if (main_.At(record->listIndex) == record) main_.RemoveAt(record->listIndex);
    }
    EmptyList(pendingDeletion_);
}

void GameServer::EmptyList(EntityList& list) {
    for (int32_t i = 0; i < list.Count(); ++i)
        list.ClearAt(i);
}

void GameServer::EmptyChangedList() {
    // Records marked deleted stay until the end of the frame releases them.
    for (int32_t i = 0; i < changed_.Count(); ++i) {
        EntityRecord* record = changed_.At(i);
        if (record && !record->deleted) changed_.ClearAt(i);
    }
}

// Clients.

void GameServer::CreateRemoteClients(PlayerInfo& player) {
    GameEntity* character = nullptr;
    for (int32_t i = 0; i < main_.Count() && !character; ++i) {
        EntityRecord* record = main_.At(i);
        if (record && record->entity && !record->deleted && record->entity->IsCharacter() &&
            record->entity->GetRosterSlot() == player.clientId)
            character = record->entity;
    }
    if (!character) {
        EntityDebugPrint("Client %d does not have a character start", player.clientId);
        return;
    }
    // Keeps client ids unique among the links: FindClient returns the first match, so a leftover
    // link would hide the new one.
    if (RemoteClient* old = FindClient(player.clientId)) DeleteClient(old);
    clients_.push_back(std::make_unique<RemoteClient>(*this, player, character, transport_.get()));
}

RemoteClient* GameServer::FindClient(int32_t clientId) const {
    for (const auto& link : clients_)
        if (link->ClientId() == clientId) return link.get();
    return nullptr;
}

// Destroys the link, so the caller's pointer is dead afterwards.
void GameServer::DeleteClient(RemoteClient* link) {
    if (!link) return;
    // Copied first because the erase destroys the object that link points to while the comparison
    // is still running.
    const int32_t clientId = link->ClientId();
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                  [clientId](const auto& c) { return c->ClientId() == clientId; }),
                   clients_.end());
}

RemoteClient* GameServer::ClientAt(int32_t i) const {
    return i >= 0 && i < ClientCount() ? clients_[static_cast<size_t>(i)].get() : nullptr;
}

void GameServer::SendToClient(int32_t clientId, int32_t type, const void* data, uint32_t length, const void* second,
                              uint32_t secondLength, int mode) {
    // A client without a link is passed over silently, which lets RelayFromClient try each roster
    // id without asking first.
    if (RemoteClient* link = FindClient(clientId)) link->SendMessage(type, data, length, second, secondLength, mode);
}

void GameServer::SendToAllClients(int32_t type, const void* data, uint32_t length, const void* second,
                                  uint32_t secondLength, int mode) {
    for (size_t i = 0; i < clients_.size(); ++i)
        clients_[i]->SendMessage(type, data, length, second, secondLength, mode);
}

// Hands an incoming direct connection to the client's link, but only if the address fits that
// client. The address held by the link is tried first; outside a LAN game the player's second
// address follows, and then the one the session service knows.
void GameServer::ForwardToClient(int32_t clientId, plat::SOCKET socket, uint32_t address, uint16_t port,
                                 uint16_t gamePort) {
    RemoteClient* link = FindClient(clientId);
    if (!link) return;
    PlayerInfo* player = host_->Setup().FindPlayerByClientId(clientId);
    bool own = !link->IsLocal() && link->ClientAddress() == address;
    if (!own && !link->IsLocal() && !IsLanGame() && player && address != 0) {
        // Online the member's connection comes from the address it named in its join where nothing lies
        // between the machines, else from the one the routing service saw, which the room may learn only
        // after the join.
        own = static_cast<uint32_t>(player->secondAddress) == address;
        // The service is asked only while the link has no address yet; an address already known is
        // not replaced by a later answer.
        if (!own && link->ClientAddress() == 0 && TheSessionService()) {
            if (const uint32_t known = TheSessionService()->MemberAddress(player->routingId)) {
                // RemovePlayerById looks players up by this field when a stream breaks, so it is
                // updated together with the link's address.
                player->playerId = static_cast<int32_t>(known);
                link->SetClientAddress(known);
                own = known == address;
            }
        }
    }
    // A connection that names another machine's client is not that client's link.
    if (!own) {
        EntityDebugPrint("Refusing a direct link for client %d from another address", clientId);
        return;
    }
    link->AdoptDirectSocket(socket, address, port, gamePort);
}

// Takes the port only from the address the link already has; a port report for a local client or
// from elsewhere changes nothing.
void GameServer::SetClientPort(int32_t clientId, uint32_t address, uint16_t port) {
    RemoteClient* link = FindClient(clientId);
    if (!link || link->IsLocal() || link->ClientAddress() != address) return;
    link->SetDirectPort(port);
}

bool GameServer::AllClientsReady() const {
    // No clients counts as not ready, so Update does not advance the entities while nobody is
    // linked.
    if (clients_.empty()) return false;
    for (const auto& link : clients_)
        if (!link->IsReady()) return false;
    return true;
}

// Forgets the pending changes of live entities before telling the clients that a mission is
// loading. Deleted records stay on the changed list until they are released.
void GameServer::ResetClients() {
    changed_.ClearChangedLists();
    EmptyChangedList();
    SendToAllClients(kMsgMissionLoading20, nullptr, 0, nullptr, 0, kSendStream);
}

void GameServer::KickClient(PlayerInfo& player) {
    // Kicking works only on application screen 6; elsewhere the call does nothing.
    if (host_->AppScreen() != 6) return;
    // Has to come before RemoveClient, which destroys the link this message travels over.
    SendToClient(player.clientId, kMsgLeaveGame, nullptr, 0, nullptr, 0, kSendStream);
    uint8_t record[kUserNoticeSize];
    PutU32(record, static_cast<uint32_t>(player.clientId));
    PutU32(record + 4, 0);
    PutU32(record + 8, 1);
    RemoveClient(record);
}

void GameServer::BroadcastScores() {
    const ServerMissionSummary summary = BuildServerMissionSummary(host_->GetCareer());
    uint8_t head[kMissionSummarySize];
    std::copy(summary.header, summary.header + kMissionSummaryHeaderSize, head);
    // The count is 16 bits wide here, directly after the header; BuildResultsMessage writes the
    // same count with 32 bits, so the two layouts cannot share a reader.
    PutU16(head + kMissionSummaryHeaderSize, static_cast<uint16_t>(summary.Count()));
    SendToAllClients(kMsgMissionResultsStatus, head, sizeof head, summary.objectives.data(),
                     static_cast<uint32_t>(summary.objectives.size()), kSendStream);
}

void GameServer::BroadcastPromptMessage(uint32_t code) {
    uint8_t payload[4];
    PutU32(payload, code);
    SendToAllClients(kMsgPromptMessage, payload, sizeof payload, nullptr, 0, kSendStream);
}

void GameServer::ReportLoadingState() {
    LoadingStateSink* sink = TheLoadingStateSink();
    if (!sink) return;
    const PlayerInfo* local = host_->Setup().GetLocalPlayer();
    // Without a local player the state is reported for client 0.
    sink->SetServerLoadingState(local ? local->clientId : 0, loadingState_, directLinks_);
}

// Messages.

bool GameServer::AcceptsSender(int32_t sender, uint32_t originAddress) const {
    if (originAddress == kLocalOriginAddress) return true;
    // The server's own sender values never come from another machine.
    if (sender == kNoPeerId || sender == kServerPeerId) return false;
    return sender >= 0 && host_->Setup().FindPlayerByClientId(sender) != nullptr;
}

// Sorts incoming messages: joins from other machines are refused, unknown senders dropped, link
// events of this machine handled here, and the rest given to the sender's RemoteClient. A sender
// without a link has its message dropped.
void GameServer::OnNetMessage(uint32_t sequence, uint32_t targetWord, uint32_t senderWord, uint32_t typeWord,
                              const uint8_t* data, uint32_t length, uintptr_t connection, uint32_t port) {
    const int32_t sender = PeerIdOf(senderWord);
    const int32_t type = PeerIdOf(typeWord);
    const auto originAddress = static_cast<uint32_t>(connection);
    if (type == kMsgSessionJoin && originAddress != kLocalOriginAddress) {
        // The session that took joins has ended; the joiner hears nothing and its join screen gives up.
        char from[32];
        FormatAddressName(from, sizeof from, originAddress, 0);
        EntityDebugPrint("Join from %s refused: the game is under way", from);
        return;
    }
    if (!AcceptsSender(sender, originAddress)) return;
    const bool local = originAddress == kLocalOriginAddress;
    switch (type) {
    case kMsg52:
        return;
    case kMsgConnectionLost:
    case kMsgUserNotice:
    case kMsgClientStreamBroke:
    case kMsgOnlinePlayerLeft:
    case kMsgServerGone:
        // Made by this machine about its own links; another machine cannot remove a client.
        if (!local) {
            EntityDebugPrint("Dropping msg %d from client %d: only this machine sends it", type, sender);
            return;
        }
        // The handlers below read fixed offsets and are given no length, so short or missing
        // payloads have to stop here.
        if (length < MinimumPayloadLength(type) || (length > 0 && !data)) return;
        if (type == kMsgConnectionLost) OnConnectionLost();
        if (type == kMsgUserNotice) RemoveClient(data);
        if (type == kMsgClientStreamBroke) RemovePlayerById(GetU32(data));
        if (type == kMsgOnlinePlayerLeft) RemovePlayerByRoutingId(GetU32(data));
        if (type == kMsgServerGone) CheckClientConnections();
        return;
    default:
        break;
    }
    // Everything else, the relayed lines included, passes the sender's link first.
    if (RemoteClient* link = FindClient(sender))
        link->OnNetMessage(sequence, targetWord, senderWord, typeWord, data, length, connection, port);
}

// Ids outside the roster read as not tried, and MarkDirectLinkTried ignores them, so neither
// reaches past the array.
bool GameServer::DirectLinkTried(int32_t clientId) const {
    return clientId >= 0 && clientId < kRosterSlots && directLinkTried_[clientId];
}

void GameServer::MarkDirectLinkTried(int32_t clientId) {
    if (clientId >= 0 && clientId < kRosterSlots) directLinkTried_[clientId] = true;
}

void GameServer::RelayFromClient(int32_t type, int32_t sender, const uint8_t* data, uint32_t length) {
    for (int32_t id = 0; id < kRosterSlots; ++id) {
        // A dialogue line is not echoed to the client it came from; other relayed types go back to
        // their sender too.
        if (type == kMsgDialogLine && id == sender) continue;
        SendToClient(id, type, data, length, nullptr, 0, kSendStream);
    }
}

void GameServer::OnConnectionLost() {
    host_->PostAppEvent(5);
}

// One remote client without a direct transport is enough to post application event 5, and it is
// posted once however many there are.
void GameServer::CheckClientConnections() {
    for (const auto& link : clients_) {
        if (!link->IsLocal() && !link->DirectTransport()) {
            host_->PostAppEvent(5);
            return;
        }
    }
}

// The common end of kicks, broken links and departures; record must hold kUserNoticeSize bytes. A
// repeated notice for the same client stops at the missing link, so nothing is evacuated or
// announced twice.
void GameServer::RemoveClient(const uint8_t* record) {
    const auto clientId = static_cast<int32_t>(GetU32(record));
    PlayerInfo* player = host_->Setup().FindPlayerByClientId(clientId);
    RemoteClient* link = FindClient(clientId);
    if (!player || !link) return;
    EntityDebugPrint("Server: Client %d left the game", clientId);
    player->left = 1;
    player->ReleaseTransports();
    // The character is reached through the link, so this has to happen before DeleteClient. In
    // deathmatch it is downed first; in the other game types it is only hidden and evacuated.
    if (GameEntity* character = link->Character()) {
        if (IsDeathmatchGame()) {
            character->SetHealth(1);
            const char* downed[] = {"downed"};
            character->HandleCommand(downed, 1, nullptr);
        }
        character->SetCharVisible(false);
        character->Evacuate();
    }
    DeleteClient(link);
    // Sent after the link is gone, so only the remaining clients hear of the departure.
    SendToAllClients(kMsgUserNotice, record, kUserNoticeSize, nullptr, 0, kSendStream);
}

void GameServer::RemovePlayer(PlayerInfo* player) {
    if (!player) return;
    uint8_t record[kUserNoticeSize] = {};
    PutU32(record, static_cast<uint32_t>(player->clientId));
    RemoveClient(record);
}

// The address is matched against the player's playerId. An address that fits nobody ends in
// RemovePlayer, which ignores null.
void GameServer::RemovePlayerById(uint32_t address) {
    PlayerInfo* player = host_->Setup().FindPlayerByPlayerId(static_cast<int32_t>(address));
    if (player) EntityDebugPrint("Server: The connection of client %d closed", player->clientId);
    RemovePlayer(player);
}

void GameServer::RemovePlayerByRoutingId(uint32_t routingId) {
    RemovePlayer(host_->Setup().FindPlayerByRoutingId(routingId));
}

// Queues the removal instead of doing it, because Update calls this while looping over clients_
// and RemoveClient would erase from that vector. The notice takes effect at a later Dispatch
// through OnNetMessage, which accepts this type only from this machine.
void GameServer::AppendSelfRemoval(int32_t clientId) {
    uint8_t record[kUserNoticeSize] = {};
    PutU32(record, static_cast<uint32_t>(clientId));
    inbox_.Add(MakeLocalLinkMessage(kMsgUserNotice, record, sizeof record));
}

// The game's course.

void GameServer::AssignPlayerCharacters() {
    GameSetup& setup = host_->Setup();
    for (int32_t i = 0; i < main_.Count(); ++i) {
        EntityRecord* record = main_.At(i);
        GameEntity* character = record && !record->deleted ? record->entity : nullptr;
        if (!character || !character->IsCharacter()) continue;
        const int32_t slot = character->GetRosterSlot();
        if (slot < 0 || slot >= kRosterSlots) continue;
        const PlayerInfo* player = setup.FindPlayerBySlot(slot);
        // A computer player's officer stays the AI's, free for a player to take over.
        if (player && !player->left && player->computer) continue;
        if (player && !player->left) {
            character->SetClientControlled(true);
            character->SetMass(80.0f);
            character->SetAIMarksmanship(99);
            character->SetControllingID(player->clientId);
        } else if (!TutorialAllowsAI()) {
            character->Evacuate();
        }
    }
}

// Only online games get direct links; LAN games, single player and hosts that forbid them leave
// directLinks_ at 0, the value ReportLoadingState passes on.
void GameServer::OpenDirectLinks() {
    directLinks_ = 0;
    if (!IsMultiplayer() || IsLanGame() || host_->NoDirectLinks()) return;
    directLinks_ = 1;
    if (secondTransport_) return;
    GameSetup& setup = host_->Setup();
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
        PlayerInfo* player = setup.PlayerAt(i);
        // A transport already held by a player is reused, the first one found winning; only when
        // there is none is a new one opened on the game port.
        if (player && player->transports[3]) {
            SetSecondTransport(player->transports[3].get());
            return;
        }
    }
    auto* server = new ServerTransport;
    server->Open(TheNetSetup().GamePort());
    secondTransport_ = TransportRef<NetTransport>::Adopt(server);
}

// Shifts each "vsk_start" with start position 0 by -20 in x and z: (100, 5, 60) becomes (80, 5,
// 40). Start calls it once, before the characters are placed; a second call would shift them
// again.
void GameServer::MoveMissionBStarts() {
    for (int32_t i = 0; i < main_.Count(); ++i) {
        EntityRecord* record = main_.At(i);
        GameEntity* start = record ? record->entity : nullptr;
        if (!start || !StrEqualNoCase(start->GetClassName(), "vsk_start") || start->GetStartPosition() != 0)
            continue;
        GVector origin = start->GetStartOrigin();
        origin.x -= 20.0f;
        origin.z -= 20.0f;
        start->SetStartOrigin(origin);
    }
}

GameEntity* GameServer::FindLevelWorldSpawn() {
    for (int32_t i = 0; i < main_.Count(); ++i) {
        EntityRecord* record = main_.At(i);
        GameEntity* entity = record && !record->deleted ? record->entity : nullptr;
        // A worldspawn that carries a name is passed over; only the unnamed one stands for the
        // level.
        if (entity && StrEqualNoCase(entity->GetClassName(), "worldspawn") && !entity->GetName()[0]) return entity;
    }
    // The pass needs an entity to act for; a level without one gets one.
    return CreateEntityArgs("worldspawn", {});
}

void GameServer::PlaceCharacters() {
    GameEntity* world = FindLevelWorldSpawn();
    worldSpawn_ = world ? world->Record() : nullptr;
    CharacterPlacementService* placement = TheCharacterPlacement();
    if (!world || !placement) return;
    placement->CollectCharacterStarts(*world, host_->GetCareer());
    // The placement pass may delete the entity it acted for, and a kept pointer would dangle once
    // the record is released.
    if (worldSpawn_ && worldSpawn_->deleted) worldSpawn_ = nullptr;
}

// Sets up the mission in a fixed order: random seed, mission data, standard entities, start
// placement, characters, client links, and then the post-spawn pass over the entities made so far.
// The links come late because CreateRemoteClients searches the main list for each player's
// character.
void GameServer::Start() {
    EntityDebugPrint("Server started");
    if (GetGameSeed() != -1) GameSrand(static_cast<uint32_t>(GetGameSeed()));
    host_->LoadMissionData();
    for (int32_t i = 0; i < kStandardEntities; ++i) {
        // "TargetName=" is 11 characters long, so the class name is written from index 11 on, as
        // in "TargetName=SoundSender".
        char key[64] = "TargetName=";
        std::snprintf(key + 11, sizeof key - 11, "%s", kStandardClassNames[i]);
        GameEntity* entity = CreateEntityArgs(kStandardClassNames[i], {key});
        standard_[i] = entity ? entity->Record() : nullptr;
    }
    ReleasePendingDeletions();
    RunStartPlacement(*this);
    if (IsCoopGameType() && StrEqualNoCase(GetMapName(), "MissionB")) MoveMissionBStarts();
    PlaceCharacters();
    AssignPlayerCharacters();
    GameSetup& setup = host_->Setup();
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
        PlayerInfo* player = setup.PlayerAt(i);
        // A computer player has no machine to link to.
        if (player && player->clientId != -1 && !player->left && !player->computer) CreateRemoteClients(*player);
    }
    OpenDirectLinks();
    main_.PostSpawnAll();
    BeginServerMission(host_->GetCareer());
    host_->ReadGravitySetting();
    if (host_->AIEnabled()) {
        char name[300];
        // The AI entity is made only when the map has its own file, "MissionB.ccm" for map
        // "MissionB". It is created after PostSpawnAll, so that pass does not cover it.
        std::snprintf(name, sizeof name, "%s.ccm", GetMapName());
        if (host_->FileExists(name)) {
            GameEntity* ai = CreateEntityArgs("AI_Entity", {"targetname=AI"});
            aiManager_ = ai ? ai->Record() : nullptr;
        }
    }
    // Taken last, so that the time spent loading is not part of the first update's step.
    lastUpdateGameTime_ = TheEntityApp().GameTime();
    lastFrameTime_ = plat::timeGetTime();
}

void GameServer::Update() {
    // An open prompt halts the whole frame, network polling included. lastFrameTime_ stands still
    // too, so the first frame afterwards measures the entire pause.
    if (host_->OpenPromptCount() != 0) return;
    const uint32_t now = plat::timeGetTime();
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
    // gives 0x20, or 32 ms.
    const uint32_t frameMs = now - lastFrameTime_;
    lastFrameTime_ = now;
    lastPollTime_ = now;
    if (TransportRef<NetTransport> first = transport_) first->Poll(inbox_);
    if (TransportRef<NetTransport> second = secondTransport_) second->Poll(inbox_);
    // Messages are handled before the tick, so what clients sent can affect this frame's entity
    // update.
    inbox_.Dispatch();

    host_->ReadGravitySetting();
    if (AllClientsReady()) {
        delayed_.DeliverDue();
        const float gameTime = TheEntityApp().GameTime();
        // The step runs from the last tick and not from the last frame, so game time that passes
        // while clients are not ready is made up in the next tick.
        main_.UpdateAll(gameTime - lastUpdateGameTime_);
        lastUpdateGameTime_ = gameTime;
        changed_.CheckAllChanged();
        uint16_t destinations = 0;
        // One bit per linked client: ids 0, 2 and 5 give 1 + 4 + 32 = 37. Ids from 12 up set no
        // bit.
        for (const auto& link : clients_)
            if (link->ClientId() >= 0 && link->ClientId() < 12) destinations |= static_cast<uint16_t>(1u << link->ClientId());
        // Built once and sent to each client. The pack and the change marks may be cleared only
        // after the last SendUpdate, or later clients would miss changes that earlier ones got.
        tickPack_.Build(changed_, destinations);
        for (size_t i = 0; i < clients_.size(); ++i)
            clients_[i]->SendUpdate(&tickPack_);
        tickPack_.Clear();
        changed_.ClearChangedLists();
        EmptyChangedList();
        main_.PostNetUpdateAll();
    }

    if (host_->BuildLightmapsPending()) {
        // Frame times add up until the delay is reached; the pending flag is cleared before the
        // command runs, so one request gives one build.
        lightmapCounter_ += frameMs;
        if (lightmapCounter_ >= kLightmapDelayMs) {
            host_->ClearBuildLightmapsPending();
            host_->ExecuteCommand("blmaps");
        }
    }

    if (now - lastPingTime_ > kPingIntervalMs) {
        for (size_t i = 0; i < clients_.size(); ++i)
            clients_[i]->SendPing();
        lastPingTime_ = now;
    }

    // Runs whether or not the clients are ready, so a client that dies while loading is removed as
    // well and does not hold up the others for good.
    for (const auto& link : clients_)
        if (!link->IsLinkAlive() || link->HasFallenSilent()) AppendSelfRemoval(link->ClientId());

    ReleasePendingDeletions();
}

// Null if the entity was not created or has since been marked deleted, so callers must test the
// result.
GameEntity* GameServer::GetStandardEntity(::StandardEntity kind) {
    const EntityRecord* record = StandardEntity(static_cast<int32_t>(kind));
    return record && !record->deleted ? record->entity : nullptr;
}

// Only sends the results; the links and transports stay up until the destructor.
void GameServer::Stop() {
    EntityDebugPrint("Server stopped");
    const std::vector<uint8_t> payload = BuildResultsMessage();
    SendToAllClients(kMsgMissionStats, payload.data(), static_cast<uint32_t>(payload.size()), nullptr, 0,
                     kSendStream);
}

// Layout: one zero byte, the results block padded with zeros to kResultsBlockSize, then the
// summary header, a 32-bit objective count and the objectives. Deathmatch has no summary and ends
// after the padded block, so a reader must know the game type or check the length.
std::vector<uint8_t> GameServer::BuildResultsMessage() const {
    std::vector<uint8_t> payload(1 + kResultsBlockSize, 0);
    uint8_t block[kMissionResultsSize];
    BuildServerMissionResults(host_->GetCareer(), block);
    std::copy(block, block + kMissionResultsSize, payload.begin() + 1);
    if (IsDeathmatchGame()) return payload;
    const ServerMissionSummary summary = BuildServerMissionSummary(host_->GetCareer());
    payload.insert(payload.end(), summary.header, summary.header + kMissionSummaryHeaderSize);
    uint8_t count[4];
    PutU32(count, summary.Count());
    payload.insert(payload.end(), count, count + 4);
    payload.insert(payload.end(), summary.objectives.begin(), summary.objectives.end());
    return payload;
}
