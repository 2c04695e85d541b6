// The hosting machine's side of the session: its start, admission and
// refusal, pings and drops, relays, the answers to lobby machines, the LAN
// advertisement, and leaving.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/DebugPrint.h"
#include "game/app/GameSetup.h"
#include "game/app/LobbyClient.h"
#include "game/data/StringLookup.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSetup.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionPrompt.h"
#include "net/lobby/SessionServices.h"
#include "platform/clock.h"

namespace {

// Text for debug notes only. Types without a case of their own, such as the response types, show
// as "session".
const char* TypeName(int32_t type) {
    switch (type) {
    case kSessionClientReady:
        return "ClientReady";
    case kSessionPingReq:
        return "PingReq";
    case kSessionPingReply:
        return "PingReply";
    case kSessionJoinReq:
        return "JoinReq";
    case kSessionJoinReply:
        return "JoinReply";
    case kSessionJoinCancel:
        return "JoinCancel";
    case kSessionStartGame:
        return "StartGame";
    case kSessionHostCancelled:
        return "HostCancelled";
    case kSessionClientJoined:
        return "ClientJoined";
    case kSessionClientLeft:
        return "ClientLeft";
    case kSessionClientStatus:
        return "ClientStatus";
    case kSessionChat:
        return "OPSChat";
    case kSessionGameInfoUpdate:
        return "GameInfoUpdate";
    case kSessionModInfoRequest:
        return "ModInfoRequest";
    case kSessionServerPingRequest:
        return "ServerPingRequest";
    case kSessionFullGameInfoRequest:
        return "FullGameInfoRequest";
    case kSessionConnectionLost:
        return "ConnectionLost";
    case kSessionPlayerLost:
        return "PlayerLost";
    case kSessionPeerClosed:
        return "PeerClosed";
    case kSessionRoutingClientLeft:
        return "RoutingClientLeft";
    case kSessionBooted:
        return "Booted";
    case kSessionTimedOut:
        return "TimedOut";
    case kSessionRelayLost:
        return "RelayLost";
    default:
        return "session";
    }
}

// Notices this process posts to itself about its own connections. DispatchHost refuses them from
// any other machine, as a remote sender could otherwise have players removed by reporting them
// lost.
bool IsLocalNotice(int32_t type) {
    return type == kSessionConnectionLost || type == kSessionPlayerLost || type == kSessionPeerClosed ||
           type == kSessionRoutingClientLeft || type == kSessionRelayLost;
}

// Who asked to join, for the host's notes: a LAN machine by its address, an online one by its routing id.
std::string JoinerText(bool lan, uint32_t address) {
    if (!lan) return "member " + std::to_string(address);
    plat::in_addr in{};
    in.s_addr = address;
    // inet_ntoa answers in a buffer it reuses; the returned string takes a copy before the next
    // call overwrites it.
    return plat::inet_ntoa(in);
}

} // namespace

void IgnoreSessionMessage(const char* kind, int32_t type) {
    DebugPrint("Ignoring %s %s msg", kind, TypeName(type));
}

// Rebuilds the shared set-up from the prompt's own fields and enters this machine as the first
// player. The mods are activated before the set-up is touched, and the values that must outlive
// Reset are read before it.
void SessionPrompt::StartHostSetup() {
    SessionServices& services = TheSessionServices();
    services.ActivateMods(services.IniModList().c_str());
    GameSetup& setup = Setup();
    const int32_t keptScenario = setup.scenarioIndex;
    const bool custom = services.CustomCampaignFlag();
    setup.Reset();
    // Compared before SetMap overwrites the name being compared against.
    const bool different = mapName_ != setup.mapName.Text();
    setup.SetMap(mapName_.c_str());
    setup.gameName = Str(gameName_.c_str());
    setup.SetGameType(static_cast<int32_t>(gameType_));
    if (custom) {
        setup.SetScenario(keptScenario);
        setup.careerGame = 1;
    } else if (different) {
        // A new map cannot keep the old scenario index, so a chosen one falls back to a general
        // choice: kept 2 becomes standard for game type 0 and random for other types. A negative
        // index stays as it was. With the same map and no custom campaign, the scenario is left as
        // the calls above made it.
        setup.SetScenario(keptScenario >= 0 ? (gameType_ != 0 ? kScenarioRandom : kScenarioStandard) : keptScenario);
    }
    setup.lan = static_cast<int32_t>(lan_);
    setup.passwordRequired = password_.empty() ? 0 : 1;
    setup.host = 1;
    setup.multiplayer = singlePlayer_ ? 0 : 1;
    setup.singlePlayerMode = static_cast<int32_t>(singlePlayer_);
    setup.maxPlayers = static_cast<int32_t>(maxPlayers_);
    // A game of n players offers n places; the set-up screen may close some.
    for (int32_t slot = 0; slot < kRosterSlots; ++slot)
        setup.roster[slot] = slot < setup.maxPlayers ? kSlotOpen : kSlotClosed;
    auto* own = new PlayerInfo;
    LobbyClient* lobby = TheLobbyClient();
    const bool online = !lan_ && !singlePlayer_;
    // 1 only for an online game whose lobby client exists and is not directly reachable. LAN and
    // single player games get 0.
    const uint8_t firewall = online && lobby && !lobby->IsDirectlyReachable() ? 1 : 0;
    const std::string name = online ? services.OnlineUserName() : services.LanUserName();
    // The host takes client id 0 and slot 0. ContinueJoin searches for a free id from 0 up, so
    // this record is what keeps a joiner from getting the host's id.
    own->Set(name.c_str(), 0, 0, services.ProfileRace(), static_cast<int32_t>(localAddress_),
             static_cast<int32_t>(secondLocalAddress_), online && lobby ? lobby->OwnRoutingId() : 0, firewall, 1);
    setup.hostConnectivity = firewall;
    // The set-up holds the record from here on; it is freed through DeletePlayer, or by
    // RemovePlayer followed by a delete.
    setup.AddPlayer(own);
}

// Checks come in a fixed order: local notices, then the stream rule, then who the sender is, then
// the size, and only then the handler. The handlers read their payloads without measuring them
// again, so a new case needs its own size test here.
void SessionPrompt::DispatchHost(const NetMessage& m) {
    const int32_t type = m.type;
    const uint8_t* p = m.payload.Data();
    const uint32_t n = m.payload.Size();
    if (IsLocalNotice(type) && !m.IsFromThisProcess()) return IgnoreSessionMessage("remote", type);
    GameSetup& setup = Setup();
    // The session messages of joining and joined machines come over their stream connections only.
    const bool fromPeer = type == kSessionJoinReq || type == kSessionJoinCancel || type == kSessionPingReply ||
                          type == kSessionChat || type == kSessionGameInfoUpdate || type == kSessionClientReady;
    if (fromPeer && !m.viaStream) return IgnoreSessionMessage("unexpected", type);
    PlayerInfo* bound = nullptr;
    if (type == kSessionPingReply || type == kSessionChat || type == kSessionGameInfoUpdate ||
        type == kSessionClientReady) {
        // The sender is looked up by where the message came from, by address on a LAN and by
        // routing id online, and not by the id it states. The stated ids are then compared with
        // this record.
        bound = lan_ ? setup.FindPlayerByPlayerId(static_cast<int32_t>(m.originAddress))
                     : setup.FindPlayerByRoutingId(m.originAddress);
        // The host's own record does not count, so a message from outside cannot speak for the
        // host.
        if (bound && bound->local) bound = nullptr;
        // Chat is held to the id in its payload, ping replies and game info updates to the one in
        // the header, and ClientReady to both. A chat line that begins with id 3 but comes from
        // the machine bound to client 2 is ignored.
        const bool headerClaim = type != kSessionChat;
        const bool payloadClaim = type == kSessionChat || type == kSessionClientReady;
        bool ok = bound && m.sender != kSessionHostId;
        if (ok && headerClaim) ok = m.sender == bound->clientId;
        // The length is tested first, so the id is not read from a shorter payload.
        if (ok && payloadClaim) ok = n >= 4 && static_cast<int32_t>(GetU32(p)) == bound->clientId;
        if (!ok) return IgnoreSessionMessage("invalid", type);
    }
    switch (type) {
    case kSessionJoinReq:
        // No player is bound for a join, since the machine has none yet. This minimum covers the
        // fixed fields that OnJoinRequest and ContinueJoin read by offset, and it keeps the
        // subtraction for the mission names from going below zero.
        if (n < kJoinReqSize) return IgnoreSessionMessage("invalid", type);
        return OnJoinRequest(p, n, m.originAddress, m.originPort);
    case kSessionJoinCancel:
        return OnJoinCancel(m.originAddress);
    case kSessionPingReply:
        if (n != 4) return IgnoreSessionMessage("invalid", type);
        return OnPingReply(bound->clientId, p);
    case kSessionModInfoRequest:
        if (n != 4) return IgnoreSessionMessage("invalid", type);
        return OnModInfoRequest(p, m.originAddress);
    case kSessionServerPingRequest:
        if (n != 4) return IgnoreSessionMessage("invalid", type);
        return OnServerPingRequest(p, m.originAddress);
    case kSessionFullGameInfoRequest:
        return OnFullGameInfoRequest(m.originAddress);
    case kSessionChat:
        // Four bytes of id and at least one of text.
        if (n < 5) return IgnoreSessionMessage("invalid", type);
        OnChat(p, n);
        return BroadcastToClients(kSessionChat, p, n, nullptr, 0, true);
    case kSessionGameInfoUpdate:
        if (n < kGameInfoUpdateSize) return IgnoreSessionMessage("invalid", type);
        return OnGameInfoUpdate(p, n, bound->clientId);
    // The host sends these four itself, so one that arrives here is dropped.
    case kSessionPingReq:
    case kSessionClientJoined:
    case kSessionClientLeft:
    case kSessionClientStatus:
        return IgnoreSessionMessage("unexpected", type);
    case kSessionRelayLost:
        return TheSessionServices().OpenOkayPrompt(this, LookupString("LostServerConn"));
    default:
        return DispatchShared(m);
    }
}

// First half of a join: decides whether the request may proceed and gets a connection back to the
// machine. Online the link is there at once and ContinueJoin follows directly. On a LAN it may
// still be connecting, and the request then waits in pendingJoins_ for PollPendingJoins.
void SessionPrompt::OnJoinRequest(const uint8_t* p, uint32_t n, uint32_t address, uint16_t) {
    GameSetup& setup = Setup();
    SessionServices& services = TheSessionServices();
    const uint32_t now = plat::timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps. Only the latest failed
    // address is remembered, so the hold-off covers one machine at a time.
    if (failedLinkKnown_ && failedLinkAddress_ == address && now - failedLinkTime_ < kRetryAfterFailedLinkMs)
        return IgnoreSessionMessage("unexpected", kSessionJoinReq);
    if (lan_) {
        // One link back at a time per machine: asking again while it connects changes nothing.
        for (const PendingJoin& pending : pendingJoins_)
            if (pending.address == address) return IgnoreSessionMessage("unexpected", kSessionJoinReq);
        // A listed machine that asks again has started over; its old record goes first, or it
        // would hold two places.
        if (PlayerInfo* again = setup.FindPlayerByPlayerId(static_cast<int32_t>(address)); again && !again->local)
            setup.DeletePlayer(again);
    }
    const uint32_t routingId = GetU32(p + 62);
    // A member may ask only for itself: its link and its record are bound to this id.
    if (!lan_ && routingId != address) return IgnoreSessionMessage("invalid", kSessionJoinReq);
    TransportRef<NetTransport> link;
    if (lan_) {
        link = TransportRef<NetTransport>::Adopt(
            services.StartClientLink(address, services.GamePort(), kConnectWaitSeconds));
        // 0 means still connecting, 1 connected, and a negative value failed; a link that could
        // not be started counts as failed.
        const int state = link ? services.CheckClientLink(*link) : -1;
        if (state == 0) {
            PendingJoin pending;
            // The bytes are copied because the message they belong to is gone by the time the link
            // is ready.
            pending.request.assign(p, p + n);
            pending.address = address;
            pending.startedAt = now;
            pending.link = std::move(link);
            pendingJoins_.push_back(std::move(pending));
            return;
        }
        if (state < 0) return LinkBackFailed(address);
    } else if (LobbyClient* lobby = TheLobbyClient()) {
        if (QenRoom* room = lobby->GameRoom())
            link = TransportRef<NetTransport>::Adopt(room->OpenRelayLink(routingId & 0xFFFF));
    }
    // Also reached online when there is no lobby client or no game room to open the link.
    if (!link) return LinkBackFailed(address);
    ContinueJoin(p, n, address, std::move(link));
}

void SessionPrompt::LinkBackFailed(uint32_t address) {
    DebugPrint("Join from %s dropped: no connection back", JoinerText(lan_, address).c_str());
    failedLinkKnown_ = true;
    failedLinkAddress_ = address;
    // The hold-off starts when the link failed, not when it was asked for: requests cannot follow back to back.
    failedLinkTime_ = plat::timeGetTime();
}

// Each pass settles the links that have connected, failed or run out of time and leaves the others
// waiting.
void SessionPrompt::PollPendingJoins() {
    SessionServices& services = TheSessionServices();
    const uint32_t now = plat::timeGetTime();
    for (size_t i = 0; i < pendingJoins_.size();) {
        const int state = services.CheckClientLink(*pendingJoins_[i].link);
        // The limit is in seconds and the clock in milliseconds. A link found connected is still
        // admitted when late, since state 1 is tested before the failure branch.
        const bool late = now - pendingJoins_[i].startedAt >= kConnectWaitSeconds * 1000;
        if (state == 0 && !late) {
            ++i;
            continue;
        }
        // Taken out of the list before it is acted on. The index stays put after the erase,
        // because the next entry has moved into its place.
        PendingJoin pending = std::move(pendingJoins_[i]);
        pendingJoins_.erase(pendingJoins_.begin() + static_cast<std::ptrdiff_t>(i));
        if (state == 1)
            ContinueJoin(pending.request.data(), static_cast<uint32_t>(pending.request.size()), pending.address,
                         std::move(pending.link));
        else
            LinkBackFailed(pending.address);
    }
}

// Second half of a join, with a working link: password, then a place, then an id, the new record,
// the answer, and the news to the others. A refusal returns before the set-up gains a player,
// though making room may already have dropped one.
void SessionPrompt::ContinueJoin(const uint8_t* p, uint32_t n, uint32_t address, TransportRef<NetTransport> link) {
    GameSetup& setup = Setup();
    SessionServices& services = TheSessionServices();
    const uint32_t routingId = GetU32(p + 62);
    const std::string offered = FieldText(p + 30, kPasswordField);
    // A game without a password takes only a request whose password field is empty too.
    if (offered != password_) {
        DebugPrint("Join from %s refused: wrong password", JoinerText(lan_, address).c_str());
        // A refused machine has no client id, so the reply carries the id that stands for none.
        return SendReply(*link, kSessionNoId, BuildJoinRefusal(kJoinWrongPassword));
    }
    // Finds the lowest open slot, or -1. It is called again after a drop, as that may have opened
    // one.
    auto openSlot = [&]() {
        for (int32_t slot = 0; slot < kRosterSlots; ++slot)
            if (setup.roster[slot] == kSlotOpen) return slot;
        return -1;
    };
    int32_t slot = openSlot();
    // Two separate limits: slots closed on the set-up screen can fill the game before maxPlayers
    // is reached, and maxPlayers can be reached with a slot still open.
    if (slot < 0 || setup.GetPlayerListSize() >= setup.maxPlayers) {
        bool dropped = false;
        const uint32_t limit = lan_ ? kLanEarlyDropMs : kOnlineEarlyDropMs;
        const uint32_t time = plat::timeGetTime();
        for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
            PlayerInfo* player = setup.PlayerAt(i);
            // Somebody silent for longer than the early limit gives way to the newcomer. A
            // lastPingReply of 0 means no time on record, so such players are passed over, as is
            // the local one. The loop ends after one drop, which also keeps it from going on over
            // a list that has just changed.
            if (player->local || player->lastPingReply == 0 || time - player->lastPingReply <= limit) continue;
            DropPlayer(player, "Early timeout on client %d to allow another player to join\n", i);
            dropped = true;
            break;
        }
        slot = openSlot();
        // Both are needed: an open slot alone is no use when the player count was the limit, and a
        // drop alone is no use when it opened no slot.
        if (slot < 0 || !dropped) {
            DebugPrint("Join from %s refused: game full", JoinerText(lan_, address).c_str());
            return SendReply(*link, kSessionNoId, BuildJoinRefusal(kJoinGameFull));
        }
    }
    // Takes the lowest free id, so ids of players who left are used again: with 0, 1 and 3 taken
    // the newcomer becomes 2.
    int32_t clientId = 0;
    while (setup.FindPlayerByClientId(clientId))
        ++clientId;
    const std::string name = FieldText(p, kJoinNameField);
    auto* player = new PlayerInfo;
    // A LAN player is known by the address it wrote from. Online that value is a routing id, so
    // the network address comes from the game room, or is 0 without one.
    const uint32_t playerAddress = lan_ ? address
                                        : (TheLobbyClient() && TheLobbyClient()->GameRoom()
                                               ? TheLobbyClient()->GameRoom()->MemberAddress(routingId)
                                               : 0);
    // A LAN player gets routing id 0 and firewall mark 0, whatever its request says, and its own
    // address in both address fields.
    player->Set(name.c_str(), clientId, slot, p[67], static_cast<int32_t>(playerAddress),
                static_cast<int32_t>(lan_ ? address : GetU32(p + 68)), lan_ ? 0 : routingId, lan_ ? 0 : p[66], 0);
    player->SetTransportB(link.get());
    player->SetTransportA(firstLink_.get());
    // The count is cut to the whole names the request holds.
    const uint32_t names = std::min<uint32_t>(GetU32(p + 76), (n - kJoinReqSize) / kMissionNameSize);
    // A copy, because the request is read-only and its count field at offset 76 must agree with
    // the names kept.
    std::vector<uint8_t> missions(p, p + kJoinReqSize + names * kMissionNameSize);
    PutU32(missions.data() + 76, names);
    player->SetMissionNames(missions.data(), static_cast<uint32_t>(missions.size()));
    // The join is the first word heard from it: a machine that never answers a ping is dropped in time as
    // well, or a few silent joins would hold every place.
    player->lastPingReply = plat::timeGetTime();
    // Added before the reply is built, so the admission and the ClientJoined message describe a
    // set-up that already holds the newcomer.
    setup.AddPlayer(player);
    AddChatLine("NET_PLAYER_ENTER_GAME", player);
    DebugPrint("Client %d admitted as '%s'", clientId, name.c_str());
    SendReply(*link, clientId, BuildJoinAdmission(clientId, setup, services.ActiveMods()));
    const std::vector<uint8_t> joined = BuildClientJoined(setup, name.c_str(), clientId, slot, p[67], lan_ ? 0 : p[66]);
    BroadcastToClients(kSessionClientJoined, joined.data(), static_cast<uint32_t>(joined.size()), nullptr, 0, true);
    Republish();
}

// Removes a player who has gone silent, tells the others, and deletes the record, so the caller's
// pointer is dead on return. The format must take exactly one integer.
void SessionPrompt::DropPlayer(PlayerInfo* player, const char* debugFormat, int32_t debugValue) {
    GameSetup& setup = Setup();
    AddChatLine("NET_PLAYER_DROPPED", player);
    OnPlayerDropped(player);
    // Only unlists the player; the object lives on, since its id and its link are still needed
    // below. ClientLeft is built after this so that it shows the set-up without the player.
    setup.RemovePlayer(player);
    const std::vector<uint8_t> left = BuildClientLeft(setup, player->clientId);
    BroadcastToClients(kSessionClientLeft, left.data(), static_cast<uint32_t>(left.size()), nullptr, 0, true);
    DebugPrint(debugFormat, debugValue);
    // The dropped machine is told over its own link, in case it can still hear.
    if (NetTransport* link = player->transports[2].get())
        SendOn(*link, player->clientId, kSessionTimedOut, nullptr, 0, true);
    delete player;
}

// For a player who left or whose connection ended. It differs from DropPlayer in sending that
// player nothing and in republishing the game. The record is deleted here as well.
void SessionPrompt::RemoveWithClientLeft(PlayerInfo* player) {
    GameSetup& setup = Setup();
    AddChatLine("NET_PLAYER_LEAVE_GAME", player);
    setup.RemovePlayer(player);
    const std::vector<uint8_t> left = BuildClientLeft(setup, player->clientId);
    BroadcastToClients(kSessionClientLeft, left.data(), static_cast<uint32_t>(left.size()), nullptr, 0, true);
    delete player;
    Republish();
}

void SessionPrompt::OnJoinCancel(uint32_t address) {
    PlayerInfo* player = Setup().FindPlayerByPlayerId(static_cast<int32_t>(address));
    if (player && !player->local) RemoveWithClientLeft(player);
}

// The payload is the clock value HostUpdate put into its ping, sent back unchanged. Both times are
// therefore from the host's clock: a ping sent at 5000 and answered at 5080 gives 80 ms, and the
// two machines' clocks need not agree.
void SessionPrompt::OnPingReply(int32_t sender, const uint8_t* payload) {
    if (!IsVisible()) return;
    PlayerInfo* player = Setup().FindPlayerByClientId(sender);
    if (!player) return;
    const uint32_t ping = plat::timeGetTime() - GetU32(payload);
    player->ping = static_cast<int32_t>(ping);
    player->lastPingReply = plat::timeGetTime();
    DebugPrint("Client %d ping %u ms, ClientStatus sent", sender, ping);
    // Client id first, then the round trip, four bytes each.
    uint8_t status[8];
    PutU32(status, static_cast<uint32_t>(sender));
    PutU32(status + 4, ping);
    BroadcastToClients(kSessionClientStatus, status, sizeof status, nullptr, 0, false);
}

void SessionPrompt::OnServerPingRequest(const uint8_t* payload, uint32_t address) {
    // The asker's four bytes go back untouched, so it can match the answer to its own request.
    SendDatagramTo(address, kSessionServerPingResponse, payload, 4);
}

void SessionPrompt::OnModInfoRequest(const uint8_t* payload, uint32_t address) {
    SessionServices& services = TheSessionServices();
    GameSetup& setup = Setup();
    std::vector<std::string> missions;
    // Mission names are sent only for a career game with the custom campaign flag set; otherwise
    // the builder gets null instead of an empty list.
    const bool campaign = setup.careerGame && services.CustomCampaignFlag();
    if (campaign) missions = services.CampaignMissionNames();
    // The answer may take several datagrams, each built with the number from the request.
    for (const auto& datagram :
         BuildModInfoResponse(GetU32(payload), services.ActiveMods(), campaign ? &missions : nullptr))
        SendDatagramTo(address, kSessionModInfoResponse, datagram.data(), static_cast<uint32_t>(datagram.size()));
}

void SessionPrompt::OnFullGameInfoRequest(uint32_t address) {
    GameSetup& setup = Setup();
    const std::string url = TheSessionServices().MissionDownloadUrl(setup.mapName.Text());
    const std::vector<uint8_t> response = BuildFullGameInfoResponse(setup, url.c_str());
    SendDatagramTo(address, kSessionFullGameInfoResponse, response.data(), static_cast<uint32_t>(response.size()));
}

// Runs on the host and on joined machines alike. The host takes the player out and tells the
// others; a joined machine only corrects its own list and checks whether it was the host that
// went.
void SessionPrompt::OnPlayerLost(const uint8_t* payload) {
    GameSetup& setup = Setup();
    PlayerInfo* player = setup.FindPlayerByClientId(static_cast<int32_t>(GetU32(payload)));
    if (!player || player->local) return;
    if (host_) return RemoveWithClientLeft(player);
    AddChatLine("NET_PLAYER_LEAVE_GAME", player);
    // Worked out before DeletePlayer, as it reads the record. Only online games can find the host
    // this way, because it compares routing ids.
    const bool hostLeft = !lan_ && player->routingId != 0 && TheLobbyClient() && TheLobbyClient()->GameRoom() &&
                          player->routingId == TheLobbyClient()->GameRoom()->HostRoutingId();
    setup.DeletePlayer(player);
    // cancelShown_ keeps a second notice from opening another prompt over the first.
    if (hostLeft && !cancelShown_) {
        OpenCancelPrompt("HostHasCancelled");
        cancelShown_ = 1;
    }
}

void SessionPrompt::OnPeerClosed(uint32_t address) {
    plat::in_addr in{};
    in.s_addr = address;
    DebugPrint("PeerClosed: %s", plat::inet_ntoa(in));
    if (PlayerInfo* player = Setup().FindPlayerByPlayerId(static_cast<int32_t>(address)); player && !player->local) {
        // Made up in the form OnPlayerLost reads: the client id in the first four bytes, the rest
        // zero.
        uint8_t lost[12] = {};
        PutU32(lost, static_cast<uint32_t>(player->clientId));
        OnPlayerLost(lost);
    }
}

// The online counterpart of OnPeerClosed, with the player found by routing id instead of address.
void SessionPrompt::OnRoutingClientLeft(uint32_t routingId) {
    if (PlayerInfo* player = Setup().FindPlayerByRoutingId(routingId); player && !player->local) {
        uint8_t lost[12] = {};
        PutU32(lost, static_cast<uint32_t>(player->clientId));
        OnPlayerLost(lost);
    }
}

// Only the host passes readiness on, and only for an id in its list. The set-up itself is not
// changed here.
void SessionPrompt::OnClientReady(const uint8_t* payload) {
    if (!host_) return;
    if (Setup().FindPlayerByClientId(static_cast<int32_t>(GetU32(payload))))
        BroadcastToClients(kSessionClientReady, payload, 8, nullptr, 0, true);
}

void SessionPrompt::OnChat(const uint8_t* payload, uint32_t length) {
    const PlayerInfo* speaker = Setup().FindPlayerByClientId(static_cast<int32_t>(GetU32(payload)));
    if (!speaker) return;
    // Shown as plain text, never as a format.
    const std::string text = FieldText(payload + 4, length - 4);
    // The name shown comes from the set-up's record, so a chat line cannot choose its own speaker
    // name.
    TheSessionServices().AddSessionChatLine(speaker->name.Text(), text.c_str());
}

// Takes out a remote or computer player at the host's wish. A remote machine is told first, while
// its record still holds the link; a computer player has nobody to tell.
void SessionPrompt::BootPlayer(PlayerInfo* player) {
    if (!host_ || !player || player->local) return;
    GameSetup& setup = Setup();
    if (!player->computer) {
        if (NetTransport* link = player->transports[2].get()) {
            const uint8_t ignored = 0;
            SendOn(*link, player->clientId, kSessionBooted, &ignored, 1, true);
        }
        setup.RemovePlayer(player);
        delete player;
    } else {
        setup.DeletePlayer(player);
    }
    // Filled after the removal and marked as a change of everything, so this one update carries
    // the shorter list to the others. No ClientLeft is sent on this path.
    uint8_t update[kGameInfoUpdateSize];
    setup.FillGameInfoUpdate(kChangeEverything, update);
    BroadcastToClients(kSessionGameInfoUpdate, update, sizeof update, nullptr, 0, true);
}

void SessionPrompt::LeaveSession() {
    SessionServices& services = TheSessionServices();
    GameSetup& setup = Setup();
    if (!host_) {
        const PlayerInfo* local = setup.GetLocalPlayer();
        // A joined machine only tells the host; without a local record it gives id 0.
        SendToHost(local ? local->clientId : 0, kSessionJoinCancel, nullptr, 0);
        services.ClearCustomCampaignFlag();
        return;
    }
    // Must come before the LAN links are released below, as the message travels over them.
    BroadcastToClients(kSessionHostCancelled, nullptr, 0, nullptr, 0, true);
    if (lan_) {
        for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
            PlayerInfo* player = setup.PlayerAt(i);
            player->transports[2].Reset();
            player->transports[0].Reset();
        }
    } else if (!services.CustomCampaignFlag() && !singlePlayer_) {
        if (LobbyClient* lobby = TheLobbyClient())
            if (QenRoom* room = lobby->ChatRoom()) room->DeleteGameInfo(gameName_.c_str());
    }
    services.ClearCustomCampaignFlag();
}

// The host's regular pass: settle waiting joins, drop silent LAN players, ping the others when
// due, and advertise a LAN game.
void SessionPrompt::HostUpdate() {
    if (lan_) PollPendingJoins();
    GameSetup& setup = Setup();
    const uint32_t interval = lan_ ? kLanPingIntervalMs : kOnlinePingIntervalMs;
    // Read after PollPendingJoins, which may stamp a newcomer with the current time. A value taken
    // earlier could be smaller than that stamp, and the unsigned difference would wrap to a huge
    // one and drop the player at once.
    const uint32_t now = plat::timeGetTime();
    for (int32_t i = 0; i < setup.GetPlayerListSize();) {
        PlayerInfo* player = setup.PlayerAt(i);
        // Silence alone ends a player's stay here on a LAN only. Online, a silent player gives way
        // in ContinueJoin, when somebody else needs the place.
        if (lan_ && !player->local && player->lastPingReply != 0 && now - player->lastPingReply > kLanDropAfterMs) {
            DropPlayer(player, "Timeout on client %d\n", player->clientId);
            // The index is not advanced, because the next player has moved into this position and
            // would otherwise be skipped.
            continue;
        }
        NetTransport* link = player->transports[2].get();
        // A player not pinged yet gets one on the first pass instead of waiting out an interval.
        if (!player->local && link && (player->lastPingSent == 0 || now - player->lastPingSent > interval)) {
            uint8_t ping[8] = {};
            // The clock goes into the first four bytes; OnPingReply subtracts it from the time of
            // the answer.
            PutU32(ping, now);
            SendOn(*link, player->clientId, kSessionPingReq, ping, sizeof ping, false);
            player->lastPingSent = plat::timeGetTime();
        }
        ++i;
    }
    if (lan_ && now - lastAdvert_ > kAdvertIntervalMs) {
        if (firstLink_) {
            uint8_t record[kShortGameInfoSize];
            setup.BuildGameInfo(record);
            // Bytes 172 to 209, 38 in all, go out as zeroes whatever BuildGameInfo wrote there.
            std::memset(record + 172, 0, 210 - 172);
            NetMessage advert;
            advert.Set(TheNetSetup().NextMessageSequence(), kSessionHostId, kSessionHostId, kSessionLanGameInfo, record,
                       sizeof record);
            firstLink_->Broadcast(advert);
        }
        // Moves on even without a link to send by, so the next try waits a full interval.
        lastAdvert_ = now;
    }
}
