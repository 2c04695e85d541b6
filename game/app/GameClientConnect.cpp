// Apart from the message handlers: the setup record's pre-game message names
// and the game link's share a few names.
#include "game/app/GameApp.h"
#include "game/app/GameClient.h"
#include "game/app/GameClientSupport.h"
#include "game/app/GameSetup.h"
#include "game/entity/PendingUpdates.h"

// Hands a player's links to the client peer and answers the client's questions about the players
// in the setup record. Connect clears the pending updates last, so nothing queued before is
// carried over to the new links. The functions below it reach the record through the running
// application; when there is no application or no setup they return null, false, 0 or -1, or do
// nothing, so callers need no test of their own.
void GameClient::Connect(PlayerInfo& player) {
    NetPeer::Connect(player.clientId, player.transports[0].get(), player.transports[2].get());
    SetDirectReceiveTransport(player.transports[3].get());
    SetDirectTransport(player.transports[1].get());
    pending_->Clear();
}

namespace {

GameSetup* Setup() {
    GameApp* app = TheGameApp();
    return app ? app->setup : nullptr;
}

PlayerInfo* Player(int32_t clientId) {
    GameSetup* setup = Setup();
    return setup && clientId != -1 ? setup->FindPlayerByClientId(clientId) : nullptr;
}

} // namespace

const char* ClientPlayerName(int32_t clientId) {
    PlayerInfo* player = Player(clientId);
    return player ? player->name.Text() : nullptr;
}

// The player's record stays in the list and is only flagged, so its name can still be looked up,
// while LowestJoinedClientId passes over it from then on.
bool MarkClientPlayerGone(int32_t clientId) {
    PlayerInfo* player = Player(clientId);
    if (!player) return false;
    player->left = 1;
    return true;
}

uint32_t SetupHostAddress() {
    GameSetup* setup = Setup();
    return setup ? setup->hostAddress : 0;
}

void SetLocalPlayerDirectTransport(NetTransport* transport) {
    GameSetup* setup = Setup();
    if (PlayerInfo* local = setup ? setup->GetLocalPlayer() : nullptr) local->SetDirectTransport(transport);
}

void SetLocalPlayerFourthTransport(NetTransport* transport) {
    GameSetup* setup = Setup();
    if (PlayerInfo* local = setup ? setup->GetLocalPlayer() : nullptr) local->SetTransportC(transport);
}

int32_t LowestJoinedClientId() {
    GameSetup* setup = Setup();
    if (!setup) return -1;
    // The host's own player is client 0; another machine's lowest id comes first, so that the values cross.
    int32_t lowest = -1;
    bool hostsOwn = false;
    for (int32_t i = 0; i < setup->players.Count(); ++i) {
        const PlayerInfo* player = setup->players.At(i);
        if (!player || player->clientId < 0 || player->left || player->computer) continue;
        if (player->clientId == 0) {
            hostsOwn = true;
            continue;
        }
        if (lowest < 0 || player->clientId < lowest) lowest = player->clientId;
    }
    // Client 0 is the answer only when nobody else qualifies: ids 0, 3 and 2 give 2, id 0 alone
    // gives 0, and none at all gives -1.
    return lowest >= 0 ? lowest : hostsOwn ? 0 : -1;
}
