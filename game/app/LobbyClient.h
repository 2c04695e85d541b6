#pragma once
// The online lobby client as the application sees it: absent (null) unless
// this machine is online. Its chat room and game room are rooms of the
// routing service.
#include <cstddef>
#include <cstdint>

class QenRoom {
public:
    virtual ~QenRoom() = default;
    virtual void DeleteGameInfo(const char* gameName) = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    virtual void Refresh() = 0;
    // The address text of the room's server, at most size - 1 characters.
    virtual void GetServerAddress(char* buffer, size_t size) = 0;
};

class LobbyClient {
public:
    virtual ~LobbyClient() = default;
    // Once a frame while it exists.
    virtual void PollQenRooms() = 0;
    virtual QenRoom* ChatRoom() = 0;
    virtual QenRoom* GameRoom() = 0;
    virtual void ShowPatchPrompt() = 0;
    virtual void RunQenDownloadScript() = 0;
    virtual void RunQenChatStatusScript(uint32_t code) = 0;
};

// Null while not online.
LobbyClient* TheLobbyClient();
void SetLobbyClient(LobbyClient* client);
// Releases the instance (the application's end); the lobby's installer owns it.
void ReleaseLobbyClient();
