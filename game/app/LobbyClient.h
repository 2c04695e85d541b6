#pragma once
// The online lobby client as the application sees it: absent (null) unless
// this machine is online. Its chat room and game room are rooms of the
// routing service.
#include <cstddef>
#include <cstdint>

#include "game/data/Str.h"

class NetInbox;
class NetTransport;

class QenRoom {
public:
    virtual ~QenRoom() = default;
    virtual void DeleteGameInfo(const char* gameName) = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    virtual void Refresh() = 0;
    // The address text of the room's server, at most size - 1 characters.
    virtual void GetServerAddress(char* buffer, size_t size) = 0;

    // The pre-game session's link to the lobby; the answers without one are "no lobby".
    // The game's listing (the 242-byte short record) under the room server's address text.
    virtual void PublishGameInfo(const uint8_t* /*record*/, const char* /*serverAddress*/) {}
    // The chat room learns that the game is over.
    virtual void ReturnFromGame() {}
    // A member's IPv4 address (network order); 0 when unknown.
    virtual uint32_t MemberAddress(uint32_t /*routingId*/) { return 0; }
    // The routing id of the game room's host; 0 for none.
    virtual uint32_t HostRoutingId() { return 0; }
    // A relay link to the member, with a reference for the caller; null when it cannot open.
    virtual NetTransport* OpenRelayLink(uint32_t /*routingId*/) { return nullptr; }

    // The mission set-up screen's link to the rooms; without a lobby nothing happens.
    // The room is registered with its routing server.
    virtual bool IsRegistered() const { return false; }
    // The local member is in a game.
    virtual void MarkInGame() {}
    // A chat line to the room; a whisper's text begins with the addressee's name.
    virtual void SendChat(const char* /*text*/) {}
    virtual void SendWhisper(const char* /*text*/) {}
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

    // The pre-game session's per-frame turn: pending lobby events; the relay's notices
    // (57 a member left, 79 the relay is gone) go into the session's inbox.
    virtual void Pump(NetInbox& /*session*/) {}
    virtual uint32_t OwnRoutingId() { return 0; }
    // The reachability test found this machine reachable without the relay.
    virtual bool IsDirectlyReachable() { return false; }

    // What the prompt screens show and set of the lobby.
    virtual const char* ChatRoomName() { return ""; }
    virtual int32_t ChosenServer() { return 0; }
    virtual void SetChosenServer(int32_t /*index*/) {}
    virtual const char* DownloadAddress() { return ""; }
    // The server picker's choice text.
    virtual void FormatPingServerText(Str& out) { out = Str(); }
    // Opens the online create-game status screen and asks the service for the game; the receiver
    // later gets the success code or one of the failure codes.
    virtual void RunQenCreateGameStatusScript(QenRoom* /*gameRoom*/, const char* /*gameName*/,
                                              const char* /*mapName*/, const char* /*password*/,
                                              int32_t /*gameType*/, int32_t /*careerFlag*/, int32_t /*value*/,
                                              const class RegisteredObject* /*receiver*/, uint32_t /*successCode*/,
                                              uint32_t /*failureCode*/, uint32_t /*secondFailureCode*/) {}
};

// Null while not online.
LobbyClient* TheLobbyClient();
void SetLobbyClient(LobbyClient* client);
// Releases the instance (the application's end); the lobby's installer owns it.
void ReleaseLobbyClient();
