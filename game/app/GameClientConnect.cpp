// Apart from the message handlers: the setup record's pre-game message names
// and the game link's share a few names.
#include "game/app/GameClient.h"
#include "game/app/GameSetup.h"
#include "game/entity/PendingUpdates.h"

void GameClient::Connect(PlayerInfo& player) {
    NetPeer::Connect(player.clientId, player.transports[0].get(), player.transports[2].get());
    SetDirectReceiveTransport(player.transports[3].get());
    SetDirectTransport(player.transports[1].get());
    pending_->Clear();
}
