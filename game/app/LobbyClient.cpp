#include "game/app/LobbyClient.h"

namespace {
LobbyClient* gLobby = nullptr;
}

LobbyClient* TheLobbyClient() {
    return gLobby;
}
void SetLobbyClient(LobbyClient* client) {
    gLobby = client;
}
void ReleaseLobbyClient() {
    delete gLobby;
    gLobby = nullptr;
}
