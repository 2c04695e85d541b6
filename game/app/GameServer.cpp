#include "game/app/GameServer.h"

#include "game/app/RemoteClient.h"
#include "game/entity/EntityRecord.h"

namespace {

GameServer* gServer = nullptr;
LoadingStateSink* gLoadingSink = nullptr;

} // namespace

void SetLoadingStateSink(LoadingStateSink* sink) {
    gLoadingSink = sink;
}

LoadingStateSink* TheLoadingStateSink() {
    return gLoadingSink;
}

GameServer* TheGameServer() {
    return gServer;
}

GameServer::GameServer(ServerHost* host) : host_(host ? host : &AppServerHost()) {
    gServer = this;
    SetEntityServerGame(this);
    SetNetServerHooks(this);
}

GameServer::~GameServer() {
    clients_.clear();
    if (gServer == this) {
        gServer = nullptr;
        SetEntityServerGame(nullptr);
        SetNetServerHooks(nullptr);
    }
}

void GameServer::SetTransport(NetTransport* transport) {
    transport_ = TransportRef<NetTransport>(transport);
}

void GameServer::SetSecondTransport(NetTransport* transport) {
    secondTransport_ = TransportRef<NetTransport>(transport);
}

void GameServer::QueueChangedEntity(EntityRecord&) {}
void GameServer::DeleteEntity(EntityRecord&) {}
EntityRecord* GameServer::SpawnEntity(int32_t, int32_t, const EntityParams&) {
    return nullptr;
}
void GameServer::PostDelayedMessage(const EntityMessage& message, uint32_t code, float delay) {
    delayed_.Post(message, code, delay);
}
GameEntity* GameServer::FindCellEntity(int32_t) {
    return nullptr;
}
GameEntity* GameServer::FindCellEntityForCell(int32_t) {
    return nullptr;
}
GameEntity* GameServer::GetClientCharacter(int32_t) const {
    return nullptr;
}
void GameServer::CreateRemoteClients(PlayerInfo&) {}
RemoteClient* GameServer::FindClient(int32_t) const {
    return nullptr;
}
void GameServer::DeleteClient(RemoteClient*) {}
void GameServer::SendToClient(int32_t, int32_t, const void*, uint32_t, const void*, uint32_t, int) {}
void GameServer::SendToAllClients(int32_t, const void*, uint32_t, const void*, uint32_t, int) {}
void GameServer::ForwardToClient(int32_t, plat::SOCKET, uint32_t, uint16_t, uint16_t) {}
void GameServer::SetClientPort(int32_t, uint32_t, uint16_t) {}
bool GameServer::AllClientsReady() const {
    return false;
}
void GameServer::ResetClients() {}
void GameServer::KickClient(PlayerInfo&) {}
void GameServer::BroadcastScores() {}
void GameServer::BroadcastPromptMessage(uint32_t) {}
void GameServer::ReportLoadingState() {}
void GameServer::OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t, uintptr_t, uint32_t) {}
void GameServer::OnConnectionLost() {}
void GameServer::CheckClientConnections() {}
void GameServer::RemoveClient(const uint8_t*) {}
void GameServer::RemovePlayerById(uint32_t) {}
void GameServer::RemovePlayerByRoutingId(uint32_t) {}
void GameServer::Start() {}
void GameServer::Update() {}
void GameServer::Stop() {}
std::vector<uint8_t> GameServer::BuildResultsMessage() const {
    return std::vector<uint8_t>(1 + kResultsBlockSize, 0);
}
RemoteClient* GameServer::ClientAt(int32_t i) const {
    return i >= 0 && i < ClientCount() ? clients_[static_cast<size_t>(i)].get() : nullptr;
}
