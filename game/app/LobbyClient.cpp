/*
 * Holds the application's single lobby client and the optional function that disposes of it.
 */
#include "game/app/LobbyClient.h"

#include "game/app/LobbyRelease.h"

namespace {
LobbyClient* gLobby = nullptr;
LobbyClientReleaser gRelease = nullptr;
} // namespace

LobbyClient* TheLobbyClient() {
    return gLobby;
}
void SetLobbyClient(LobbyClient* client) {
    gLobby = client;
}
void SetLobbyClientReleaser(LobbyClientReleaser release) {
    gRelease = release;
}
void ReleaseLobbyClient() {
    LobbyClient* client = gLobby;
    // Cleared before the release, so TheLobbyClient already answers null while the client goes
    // away and a second call does nothing.
    gLobby = nullptr;
    if (!client) return;
    if (gRelease)
        gRelease(client);
    else
        delete client;
}
