/*
 * Lets the application drive the client game through a plain UIElement pointer. Each forwarding
 * call casts to GameClient first and does nothing, or answers null, when the layer is something
 * else. The mission hooks go the other way: two function pointers are wrapped in one static link
 * object that is handed to the client side.
 */
#include "game/app/ClientGameCalls.h"

#include "game/app/GameClient.h"

namespace {
// Tests hold stand-in layers where a client game would be.
GameClient* AsClient(UIElement* client) {
    // The cast also yields null for a null pointer, so callers need a single test.
    return dynamic_cast<GameClient*>(client);
}
} // namespace

UIElement* CreateClientGame() {
    return new GameClient;
}

void DeleteClientGame(UIElement* client) {
    delete client;
}

NetInbox* ClientGameInbox(UIElement* client) {
    GameClient* game = AsClient(client);
    return game ? &game->Inbox() : nullptr;
}

void ConnectClientGame(UIElement* client, PlayerInfo& player) {
    if (GameClient* game = AsClient(client)) game->Connect(player);
}

void StartClientMission(UIElement* client) {
    if (GameClient* game = AsClient(client)) game->StartMission();
}

void StopClientReceiving(UIElement* client) {
    if (GameClient* game = AsClient(client)) game->StopReceiving();
}

void SpawnClientEntity(UIElement* client, int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) {
    if (GameClient* game = AsClient(client)) game->SpawnEntity(sceneEntity, lightIndex, params);
}

void PollClientGame(UIElement* client, NetInbox& inbox) {
    GameClient* game = AsClient(client);
    if (!game) return;
    game->Poll(inbox);
    game->Inbox().MoveTo(inbox);
}

void SendToServerGame(UIElement* client, uint32_t type, const void* data, uint32_t size) {
    if (GameClient* game = AsClient(client))
        game->SendMessage(static_cast<int32_t>(type), data, size, nullptr, 0, kSendStream);
}

namespace {

class HookedMissionLink final : public ClientMissionLink {
public:
    void LoadMissionData(bool loadTables, bool clientSide, bool aiProgress) override {
        if (load) load(loadTables, clientSide, aiProgress);
    }
    // With no query set, the clients count as not ready.
    bool AllClientsReady() override { return ready && ready(); }

    ClientMissionLoad load = nullptr;
    ClientsReadyQuery ready = nullptr;
};

HookedMissionLink gLink;

} // namespace

void SetClientMissionHooks(ClientMissionLoad load, ClientsReadyQuery allClientsReady) {
    gLink.load = load;
    gLink.ready = allClientsReady;
    // The load function alone decides whether the link is installed; a load function with a null
    // query leaves it installed and answering not ready.
    SetClientMissionLink(load ? &gLink : nullptr);
}
