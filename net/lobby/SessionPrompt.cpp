/*
 * Starts a session from a record left by an earlier screen, then carries its messages in and out.
 * The record waits in one process-wide slot and must be set before Init, which takes it through
 * StartSession. On each visible update the links and the lobby fill one inbox, and the messages
 * are dispatched to the host's or the joined side's rules according to host_. The sending helpers
 * build a numbered message and choose between stream and datagram, while the handlers work on the
 * GameSetup shared through the session services.
 */
#include "net/lobby/SessionPrompt.h"

#include <cstring>

#include "engine/DebugPrint.h"
#include "game/app/GameSetup.h"
#include "game/app/LobbyClient.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/UdpClientTransport.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/NullTransport.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"
#include "platform/clock.h"

namespace {
// The slot is created on first use, so callers do not depend on the order in which static objects
// are built.
std::unique_ptr<SessionStartParams>& Pending() {
    static std::unique_ptr<SessionStartParams> pending;
    return pending;
}
} // namespace

void SetSessionStartParams(const SessionStartParams* params) {
    // A null argument leaves a record that is already waiting in place; a new record replaces it.
    if (!params) return;
    Pending() = std::make_unique<SessionStartParams>(*params);
}

std::unique_ptr<SessionStartParams> TakeSessionStartParams() {
    // Moving out empties the slot, so one record starts one session and a second take returns
    // null.
    return std::move(Pending());
}

bool HasPendingSessionParams() {
    return Pending() != nullptr;
}

void ReleasePendingSessionParams() {
    Pending().reset();
}

SessionPrompt::SessionPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 0), inbox_(*this) {}

SessionPrompt::~SessionPrompt() = default;

GameSetup& SessionPrompt::Setup() {
    return TheSessionServices().Setup();
}

int32_t SessionPrompt::Init(const char* name, const char* backgroundName, const plat::Rect& rect, uint32_t colour,
                            PromptBase* under) {
    // The base builds the screen first, because the session may open prompts over it. The result
    // is the base's alone; a failed session start does not change it.
    const int32_t result = EPrompt::Init(name, backgroundName, rect, colour, under);
    StartSession();
    return result;
}

void SessionPrompt::StartSession() {
    if (started_) return;
    // Set before any work, so a second call returns at once, even one made from within the start
    // or after it failed.
    started_ = true;
    SessionServices& services = TheSessionServices();
    std::unique_ptr<SessionStartParams> params = TakeSessionStartParams();
    // Without a record the member defaults stand: a joined, LAN, multiplayer session with no
    // links.
    if (params) {
        hostLink_ = std::move(params->hostLink);
        firstLink_ = std::move(params->firstLink);
        secondLink_ = std::move(params->secondLink);
        host_ = params->host;
        lan_ = params->lan;
        singlePlayer_ = params->singlePlayer;
        // The names are fixed arrays in the record; FieldText stops at the array's end even if no
        // NUL was stored.
        gameName_ = FieldText(reinterpret_cast<const uint8_t*>(params->gameName), sizeof params->gameName);
        mapName_ = FieldText(reinterpret_cast<const uint8_t*>(params->mapName), sizeof params->mapName);
        password_ = FieldText(reinterpret_cast<const uint8_t*>(params->password), sizeof params->password);
        gameType_ = params->gameType;
        maxPlayers_ = params->maxPlayers;
    }
    // Only missing links are filled, so code that uses them in single player needs no null checks
    // of its own.
    if (singlePlayer_) {
        if (!firstLink_) firstLink_ = TransportRef<NetTransport>::Adopt(new NullTransport);
        if (!secondLink_) secondLink_ = TransportRef<NetTransport>::Adopt(new NullTransport);
    }
    LobbyClient* lobby = TheLobbyClient();
    // Coming back from a game keeps the existing setup: the address lookup, the career reset and
    // the host setup below are all skipped. Only an online session has a listing and a chat room
    // to bring up to date.
    if (params && params->returning) {
        if (!lan_ && !singlePlayer_ && lobby) {
            if (host_) Republish();
            if (QenRoom* chat = lobby->ChatRoom()) chat->ReturnFromGame();
        }
        return;
    }
    lastAdvert_ = 0;
    char hostName[256] = {};
    if (!GetLocalHostName(hostName, sizeof hostName)) {
        services.Fatal("Cannot get computer name");
        return;
    }
    // Starts at zero so that secondLocalAddress_ is zero when the lookup yields no second address.
    uint32_t second = 0;
    ResolveHostName(hostName, &localAddress_, &second);
    secondLocalAddress_ = second;
    // This comes before the host check, so joined machines reset their career too unless the
    // custom campaign flag is set.
    if (!services.CustomCampaignFlag()) services.ResetCareer();
    if (!host_) return;
    StartHostSetup();
}

void SessionPrompt::Update() {
    EPrompt::Update();
    // While hidden, the screen neither polls its links nor handles queued messages, and the host's
    // periodic work stops as well.
    if (!IsVisible()) return;
    if (firstLink_) firstLink_->Poll(inbox_);
    // Both members may refer to the same transport, which must be polled only once per pass.
    if (secondLink_ && secondLink_.get() != firstLink_.get()) secondLink_->Poll(inbox_);
    if (LobbyClient* lobby = TheLobbyClient()) lobby->Pump(inbox_);
    // Handlers may delete players and links but never this screen; messages queued meanwhile wait a pass.
    NetInbox batch(*this);
    inbox_.MoveTo(batch);
    for (int32_t i = 0; i < batch.Count(); ++i)
        Dispatch(*batch.At(i));
    batch.Clear();
    // Runs after the batch, so the host's periodic work sees what this pass's messages changed.
    if (host_) HostUpdate();
}

// Dispatches at once, without going through the inbox. The sequence and the port are cut to 16
// bits, so sequence 65537 becomes 1, and the connection value is cut to 32 bits to serve as the
// origin address.
void SessionPrompt::OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type,
                                 const uint8_t* payload, uint32_t length, uintptr_t connection, uint32_t port) {
    // Messages handed over without their channel count as datagrams from that address.
    NetMessage message;
    message.Set(static_cast<uint16_t>(sequence), PeerIdOf(target), PeerIdOf(sender), PeerIdOf(type), payload, length);
    message.originAddress = static_cast<uint32_t>(connection);
    message.originPort = static_cast<uint16_t>(port);
    Dispatch(message);
}

void SessionPrompt::Dispatch(const NetMessage& message) {
    if (host_)
        DispatchHost(message);
    else
        DispatchJoined(message);
}

// Checks sizes but not origins, so a caller must apply its side's acceptance rules first, as
// DispatchJoined does for readiness and the local notices. Types without a row here are dropped
// without a debug line.
void SessionPrompt::DispatchShared(const NetMessage& m) {
    const int32_t type = m.type;
    const uint8_t* p = m.payload.Data();
    const uint32_t n = m.payload.Size();
    switch (type) {
    case kSessionClientReady:
        if (n != 8) return IgnoreSessionMessage("invalid", type);
        return OnClientReady(p);
    case kSessionPlayerLost:
        if (n < 4) return IgnoreSessionMessage("invalid", type);
        return OnPlayerLost(p);
    case kSessionPeerClosed:
        if (n < 4) return IgnoreSessionMessage("invalid", type);
        return OnPeerClosed(GetU32(p));
    case kSessionRoutingClientLeft:
        if (n < 4) return IgnoreSessionMessage("invalid", type);
        return OnRoutingClientLeft(GetU32(p));
    case kSessionHook42:
        return OnHook42(p, n);
    case kSessionHook43:
        return OnHook43(p, n);
    default:
        return;
    }
}

// Every message takes the next sequence number and names the host as sender, so this is for the
// host's side; a joined machine uses SendToHost.
void SessionPrompt::SendOn(NetTransport& link, int32_t target, int32_t type, const void* data, uint32_t length,
                           bool reliable) {
    NetMessage message;
    message.Set(TheNetSetup().NextMessageSequence(), target, kSessionHostId, type, data, length);
    link.Send(message, reliable ? kSendStream : kSendDatagram);
}

void SessionPrompt::SendReply(NetTransport& link, int32_t target, const std::vector<uint8_t>& payload) {
    SendOn(link, target, kSessionJoinReply, payload.data(), static_cast<uint32_t>(payload.size()), true);
}

void SessionPrompt::SendDatagramTo(uint32_t address, int32_t type, const void* data, uint32_t length) {
    NetMessage message;
    // The receiver may not have been given an id yet, so the message is addressed to kSessionNoId
    // and found by its network address alone.
    message.Set(TheNetSetup().NextMessageSequence(), kSessionNoId, kSessionHostId, type, data, length);
    SendDatagramToHost(address, message, false);
}

// All recipients get the same sequence number and payload, with extra joined on behind data; only
// the target differs.
void SessionPrompt::BroadcastToClients(int32_t type, const void* data, uint32_t length, const void* extra,
                                       uint32_t extraLength, bool reliable) {
    NetMessage message;
    message.Set(TheNetSetup().NextMessageSequence(), 0, kSessionHostId, type, data, length);
    if (extra && extraLength) message.Append(extra, extraLength);
    GameSetup& setup = Setup();
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
        PlayerInfo* player = setup.PlayerAt(i);
        NetTransport* link = player->transports[2].get();
        // Computer players and others without a send link are skipped, as is the host's own
        // player.
        if (!link || player->local) continue;
        // The receiver learns its own id from this field: OnPingRequest sends it back as the
        // sender of the reply.
        message.target = player->clientId;
        link->Send(message, reliable ? kSendStream : kSendDatagram);
    }
}

void SessionPrompt::SendToHost(int32_t senderId, int32_t type, const void* data, uint32_t length) {
    // With no link to the host the message is dropped silently, and the caller gets no sign of it.
    if (!hostLink_) return;
    NetMessage message;
    message.Set(TheNetSetup().NextMessageSequence(), kSessionHostId, senderId, type, data, length);
    hostLink_->Send(message, kSendStream);
}

void SessionPrompt::AddChatLine(const char* key, const PlayerInfo* player) {
    // A null player gives an empty name, and the size passed on limits the line to this buffer.
    char line[256];
    // The text is the string table's, the name a player's: neither may steer the formatting.
    CheckedFormat(line, sizeof line, LookupString(key), {player ? player->name.Text() : ""});
    TheSessionServices().AddSessionChatLine("", line);
}

void SessionPrompt::OpenCancelPrompt(const char* key) {
    DebugPrint("Session ended: %s", key);
    TheSessionServices().OpenOkayPrompt(this, LookupString(key));
}

void SessionPrompt::Republish() {
    LobbyClient* lobby = TheLobbyClient();
    QenRoom* room = lobby ? lobby->ChatRoom() : nullptr;
    // A null lobby also makes room null, so this check covers the use of lobby below.
    if (lan_ || !room) return;
    uint8_t record[kShortGameInfoSize];
    Setup().BuildGameInfo(record);
    // Zeroed so that an empty address is published when there is no game room to ask.
    char address[256] = {};
    if (QenRoom* game = lobby->GameRoom()) game->GetServerAddress(address, sizeof address);
    room->PublishGameInfo(record, address);
}
