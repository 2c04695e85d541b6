#include "game/app/RemoteClient.h"

#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"

RemoteClient::RemoteClient(GameServer& server, PlayerInfo& player, GameEntity* character, NetTransport* serverTransport)
    : server_(server), character_(character), pending_(std::make_unique<EntityUpdateList>()) {
    playerName_.Assign(player.name.Text());
    rosterSlot_ = player.slot;
    isLocal_ = player.local != 0;
    Connect(player.clientId, player.transports[2].get(), serverTransport);
}

RemoteClient::~RemoteClient() = default;

int RemoteClient::SendMessage(int32_t type, const void* data, uint32_t length, const void* second,
                              uint32_t secondLength, int mode) {
    return NetPeer::SendMessage(PeerId(), kServerPeerId, type, data, length, second, secondLength, mode);
}
void RemoteClient::SendPing() {}
void RemoteClient::SendUpdate() {}
void RemoteClient::AdoptDirectSocket(plat::SOCKET, uint32_t, uint16_t, uint16_t) {}
void RemoteClient::SetDirectPort(uint16_t) {}
void RemoteClient::OnJoinRequest() {}
void RemoteClient::OnClientStarted(const uint8_t*, uint32_t) {}
void RemoteClient::OnInitialUpdateReceived(const uint8_t*, uint32_t) {}
void RemoteClient::OnClientReady() {}
void RemoteClient::OnAcknowledge(const uint8_t*, uint32_t) {}
void RemoteClient::OnClientEntityUpdate(const uint8_t*, uint32_t) {}
void RemoteClient::OnEntityState(const uint8_t*, const uint8_t*, uint32_t) {}
void RemoteClient::OnConsoleCommand(const uint8_t*, uint32_t) {}
void RemoteClient::OnStatsRequest(const uint8_t*, uint32_t) {}
void RemoteClient::OnPlayerControl(const uint8_t*, int32_t) {}
void RemoteClient::OnDirectLinkUp() {}
void RemoteClient::OnNoDirectLink() {}
bool RemoteClient::IsReliableLink() const {
    return false;
}
void RemoteClient::SetLinkState(int32_t state) {
    linkState_ = state;
}
uint32_t RemoteClient::ApplyClientVariables(EntityRecord&, const uint8_t*, uint32_t, bool& stop) {
    stop = true;
    return 0;
}
PlayerInfo* RemoteClient::FindPlayer() const {
    return nullptr;
}
