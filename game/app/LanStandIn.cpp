/*
 * Starts a two-player coop game over a LAN by polling. The first PollQenRooms runs SetUp, which
 * parses the peer's address, fills GameSetup with both players and opens the listener; that poll
 * and later ones each make one connection attempt. Once a link opens, the transports are handed
 * over and the start event is posted, which ends the polling. An unreadable peer address ends it
 * too.
 */
#include "game/app/LanStandIn.h"

#include <cstdio>
#include <cstdlib>

#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/entity/TransportComposites.h"
#include "platform/sockets.h"

namespace {

constexpr int32_t kRace = 4;

// The player with every field the stand-in fixes.
PlayerInfo* NewPlayer(const char* name, int32_t clientId, int32_t playerId, int32_t local) {
    auto* player = new PlayerInfo;
    // The client id is also passed as the slot, so client 1 sits on slot 1.
    player->Set(name, clientId, clientId, kRace, playerId, 0, 0, 0, local);
    return player;
}

} // namespace

LanStandIn::LanStandIn(GameApp& app, const std::string& hostMap, const std::string& peer)
    : app_(app), hostMap_(hostMap), peerText_(peer) {}

LanStandIn::~LanStandIn() {
    // Still set only if no start was posted; TryConnect clears it when it hands the listener over.
    if (listener_) listener_->Release();
}

bool LanStandIn::ParsePeer(const std::string& text, uint32_t& address, uint16_t& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string host = text.substr(0, colon), digits = text.substr(colon + 1);
    // strtol alone would accept signs, leading blanks and trailing text, so only plain digits
    // pass. Five digits at most keep the value within 99999, which cannot overflow.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    // The port and the two above it are the game's.
    if (value < 1 || value > 65532) return false;
    const uint32_t parsed = plat::inet_addr(host.c_str());
    // The broadcast address has the same bits as the error value, so only its text tells the two
    // apart.
    if (parsed == plat::INADDR_NONE && host != "255.255.255.255") return false;
    // The outputs are written only after every check has passed.
    address = parsed;
    port = static_cast<uint16_t>(value);
    return true;
}

void LanStandIn::SetUp() {
    setUp_ = true;
    if (!ParsePeer(peerText_, peerAddress_, peerPort_)) {
        app_.Print("%s: no machine to play with (VESK_HEADLESS_JOIN=ADDR:PORT, not '%.100s')",
                   hostMap_.empty() ? "-join" : "-host", peerText_.c_str());
        failed_ = true;
        return;
    }
    GameSetup& setup = app_.GetSetup();
    setup.Reset();
    setup.lan = 1;
    setup.multiplayer = 1;
    setup.singlePlayerMode = 0;
    const bool host = !hostMap_.empty();
    setup.host = host ? 1 : 0;
    setup.SetMap(host ? hostMap_.c_str() : kJoinMap);
    setup.SetGameType(kGameCoop);
    // The joining player's id is its machine's address, as the host's listener reports a lost link by it.
    setup.AddPlayer(
        NewPlayer("player0", kJoinClientId, host ? static_cast<int32_t>(peerAddress_) : 0, host ? 0 : 1));
    setup.AddPlayer(NewPlayer("player1", kHostClientId, 0, host ? 1 : 0));
    listener_ = new ServerTransport;
    listener_->Open(app_.GamePort());
    if (host)
        app_.Print("LAN stand-in: hosting '%s' on port %d for %s", hostMap_.c_str(), app_.GamePort(),
                   peerText_.c_str());
    else
        app_.Print("LAN stand-in: joining %s from port %d", peerText_.c_str(), app_.GamePort());
}

bool LanStandIn::TryConnect() {
    auto* link = new ClientTransport;
    // May hold up the frame for as long as kConnectSeconds. A failed link is released, and the
    // next poll tries again with a new one.
    if (!link->Open(peerAddress_, peerPort_, kConnectSeconds)) {
        link->Release();
        return false;
    }
    GameSetup& setup = app_.GetSetup();
    if (!hostMap_.empty()) {
        // The server's link to the joining machine sends on this; its messages come in on the listener.
        if (PlayerInfo* joining = setup.FindPlayerByClientId(kJoinClientId)) joining->SetTransportB(link);
        HostStartRecord record;
        record.lan = 1;
        record.transports[0] = listener_;
        // The record now carries the listener's reference to the event's handler, so it is cleared
        // here without a release; otherwise the destructor would release it a second time.
        listener_ = nullptr;
        app_.PostAppEvent(kEventHostStart, &record, sizeof record);
    } else {
        if (PlayerInfo* local = setup.GetLocalPlayer()) {
            local->SetTransportA(link);
            local->SetTransportB(listener_);
        }
        // Here the listener goes to the local player and not into the event, so this object's own
        // reference is dropped.
        listener_->Release();
        listener_ = nullptr;
        const int32_t lan = 1;
        app_.PostAppEvent(kEventJoin, &lan, sizeof lan);
    }
    // Ends this function's own reference on both paths, after the player has been given the link.
    link->Release();
    return true;
}

void LanStandIn::PollQenRooms() {
    if (started_ || failed_) return;
    if (!setUp_) SetUp();
    if (failed_) return;
    started_ = TryConnect();
}
