// A joined machine's side of the session: the answers to the host's pings and
// its copy of the host's announcements, until the game starts or the session
// ends from either side.
#include "engine/DebugPrint.h"
#include "game/app/GameSetup.h"
#include "game/data/StringLookup.h"
#include "game/entity/NetMessage.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionPrompt.h"
#include "net/lobby/SessionServices.h"

// Handles a message in two passes. The first switch judges only the origin: local notices must
// come from this process, host announcements from the host's address, and types meant for a host
// are dropped. The second checks the payload size before any handler reads fixed offsets, then
// routes the message. A new announcement type needs a row in both switches, because an unlisted
// one skips the origin check.
void SessionPrompt::DispatchJoined(const NetMessage& m) {
    const int32_t type = m.type;
    const uint8_t* p = m.payload.Data();
    const uint32_t n = m.payload.Size();
    GameSetup& setup = Setup();
    switch (type) {
    case kSessionConnectionLost:
    case kSessionPlayerLost:
    case kSessionPeerClosed:
    case kSessionRoutingClientLeft:
    case kSessionRelayLost:
        if (!m.IsFromThisProcess()) return IgnoreSessionMessage("remote", type);
        break;
    case kSessionJoinReq:
    case kSessionJoinCancel:
    case kSessionPingReply:
    case kSessionModInfoRequest:
    case kSessionServerPingRequest:
    case kSessionFullGameInfoRequest:
        return IgnoreSessionMessage("unexpected", type);
    case kSessionPingReq:
    case kSessionClientJoined:
    case kSessionClientLeft:
    case kSessionClientStatus:
    case kSessionStartGame:
    case kSessionHostCancelled:
    case kSessionBooted:
    case kSessionTimedOut:
    case kSessionChat:
    case kSessionGameInfoUpdate:
    case kSessionClientReady:
        // Only the host speaks for the session.
        if (m.IsFromThisProcess() || m.originAddress != setup.hostAddress)
            return IgnoreSessionMessage("unexpected", type);
        break;
    default:
        break;
    }
    switch (type) {
    case kSessionPingReq:
        if (n != 8) return IgnoreSessionMessage("invalid", type);
        return OnPingRequest(m.target, p);
    case kSessionClientJoined:
        // OnClientJoined reads a four-byte word at offset 1105, so its last byte is 1108 and the
        // payload must be exactly 1109 bytes.
        if (n != kClientJoinedSize) return IgnoreSessionMessage("invalid", type);
        return OnClientJoined(p);
    case kSessionClientLeft:
        if (n != kClientLeftSize) return IgnoreSessionMessage("invalid", type);
        return OnClientLeft(p);
    case kSessionClientStatus:
        if (n != 8) return IgnoreSessionMessage("invalid", type);
        return OnClientStatus(p);
    case kSessionStartGame:
        return OnStartGame();
    case kSessionHostCancelled:
    case kSessionConnectionLost:
        // A cancelling host may also drop its connection, so both messages share one flag and the
        // player sees only the first prompt.
        if (!cancelShown_) {
            OpenCancelPrompt(type == kSessionHostCancelled ? "HostHasCancelled" : "LostServerConn");
            cancelShown_ = 1;
        }
        return;
    case kSessionRelayLost:
        return OpenCancelPrompt("LostServerConn");
    case kSessionBooted:
        return OnBooted();
    case kSessionTimedOut:
        return OnTimedOut();
    case kSessionChat:
        if (n < 5) return IgnoreSessionMessage("invalid", type);
        return OnChat(p, n);
    case kSessionGameInfoUpdate:
        // Only a minimum is checked here, since the scenario texts may follow the fixed part. They
        // are stored before the handler runs, so an override already finds them in the setup.
        if (n < kGameInfoUpdateSize) return IgnoreSessionMessage("invalid", type);
        ReadScenarioTexts(setup, p, n, kGameInfoUpdateSize);
        return OnGameInfoUpdate(p, n, m.sender);
    default:
        // ClientReady and the remaining local notices arrive here with their origin already
        // checked above; DispatchShared checks only sizes.
        return DispatchShared(m);
    }
}

// The target of the host's message is this machine's own client id, so it goes back as the sender
// of the reply. Only the first four of the eight payload bytes are echoed.
void SessionPrompt::OnPingRequest(int32_t ownId, const uint8_t* payload) {
    DebugPrint("Ping from the host as client %d", ownId);
    SendToHost(ownId, kSessionPingReply, payload, 4);
}

void SessionPrompt::OnClientJoined(const uint8_t* p) {
    GameSetup& setup = Setup();
    const std::string name = FieldText(p + 1064, kPlayerNameField);
    const int32_t clientId = static_cast<int32_t>(GetU32(p + 1096));
    // A temporary carrying just the name is enough for the chat line, which comes before the
    // checks below, so this machine's own arrival is shown too.
    PlayerInfo announced;
    announced.name = Str(name.c_str());
    AddChatLine("NET_PLAYER_ENTER_GAME", &announced);
    DebugPrint("ClientJoined: client %d", clientId);
    const PlayerInfo* local = setup.GetLocalPlayer();
    // This machine's own player is already in the roster; going on would delete and rebuild it as
    // a remote one.
    if (local && local->clientId == clientId) return;
    const int32_t slot = static_cast<int32_t>(GetU32(p + 1100));
    // The ids come off the wire as unsigned words, so 0xFFFFFFFF turns into -1 and fails the lower
    // bound. Valid client ids are 0 to 9.
    if (clientId < 0 || clientId >= kSessionMaxClients || slot < 0 || slot >= kRosterSlots)
        return IgnoreSessionMessage("invalid", kSessionClientJoined);
    // A repeated announcement replaces the earlier player, so two entries never share a client id.
    if (PlayerInfo* holder = setup.FindPlayerByClientId(clientId)) setup.DeletePlayer(holder);
    auto* player = new PlayerInfo;
    player->Set(name.c_str(), clientId, slot, p[1104], 0, 0, 0, GetU32(p + 1105) != 0 ? 1 : 0, 0);
    setup.AddPlayer(player);
    // Applied after AddPlayer, so the roster already holds the newcomer when the host's record is
    // read.
    setup.ApplyGameInfoUpdate(p, kGameInfoUpdateSize, kSessionHostId);
}

void SessionPrompt::OnClientLeft(const uint8_t* p) {
    GameSetup& setup = Setup();
    // The local player is never removed by this message. The record below is applied even when the
    // id is unknown.
    if (PlayerInfo* player = setup.FindPlayerByClientId(static_cast<int32_t>(GetU32(p + 1064)));
        player && !player->local) {
        AddChatLine("NET_PLAYER_LEAVE_GAME", player);
        setup.DeletePlayer(player);
    }
    setup.ApplyGameInfoUpdate(p, kGameInfoUpdateSize, kSessionHostId);
}

// The payload is two words, client id then ping; a status for an id not in the roster is ignored.
void SessionPrompt::OnClientStatus(const uint8_t* p) {
    if (PlayerInfo* player = Setup().FindPlayerByClientId(static_cast<int32_t>(GetU32(p))))
        player->ping = static_cast<int32_t>(GetU32(p + 4));
}

void SessionPrompt::OnBooted() {
    if (!host_) TheSessionServices().OpenOkayPrompt(this, LookupString("BOOTED"));
}

void SessionPrompt::OnTimedOut() {
    if (!host_) TheSessionServices().OpenOkayPrompt(this, LookupString("YouTimedOut"));
}
