#pragma once
// How the application's end releases the lobby client: the lobby installs its
// own release (the client is reference counted); without one it is deleted.
class LobbyClient;

using LobbyClientReleaser = void (*)(LobbyClient* client);
void SetLobbyClientReleaser(LobbyClientReleaser release);
