#pragma once
// The online lobby client as its two rooms see it: the application's lobby
// client with what a room reads and calls of it. The lobby client derives
// from this and answers the accessors; the room creation and the service
// directory query are the rooms' own code, reached as the client's members.
#include <cstdint>

#include "game/app/LobbyClient.h"
#include "net/lobby/LobbyEventQueue.h"
#include "online/core/IPAddr.h"
#include "online/core/ServerContext.h"
#include "online/core/SmartPtr.h"
#include "online/services/AuthContext.h"

class RegisteredObject;

namespace lobby {

class QenChatRoom;
class QenGameRoom;
class RoomList;

class RoomParent : public ::LobbyClient {
public:
    // Every event a room handled, with all its words unchanged: the lobby client's message slot.
    virtual void OnRoomEvent(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type,
                             const uint8_t* payload, uint32_t payloadLength, uintptr_t connection, uint32_t port) = 0;
    // The login's context: the rooms register under its user name and authenticate with it.
    virtual QenAPI::SmartPtr<QenAPI::AuthContext> RoomAuthContext() = 0;
    virtual RoomList& Rooms() = 0;
    ::QenRoom* ChatRoom() override = 0;
    ::QenRoom* GameRoom() override = 0;
    virtual QenChatRoom* TheChatRoom() = 0;
    virtual QenGameRoom* TheGameRoom() = 0;
    // The room directory query; its event 65 goes into the queue given.
    virtual void QueryRooms(const QenAPI::SmartPtr<LobbyEventQueue>& queue) = 0;
    // A room that drops its connection ends a reachability test under way.
    virtual void EndReachabilityTest() = 0;
    // The first of the game servers; false when the directory named none.
    virtual bool FirstGameServer(QenAPI::IPAddr& address) = 0;
    virtual QenAPI::SmartPtr<QenAPI::ServerContext> DirectoryServers() = 0;
    // The edition's version key names, each filled at start-up: 0 valid versions,
    // 1 patch address, 2 patch file name, 3 message of the day.
    virtual const char* VersionKeyName(int32_t index) = 0;
    // Where the lobby client's own prompts go (its listener); null for none.
    virtual const RegisteredObject* PromptOwner() = 0;

    // The service directory: one query of four paths, event 62 into the queue; the
    // game thread then sleeps 250 ms.
    void QueryServiceDirectory(const QenAPI::SmartPtr<LobbyEventQueue>& queue);
    // A chat room group on the chat room's server (event 80), or, with the game
    // flag, the game room's connection to the first game server (events 67 on).
    void CreateRoom(const char* name, const char* password, bool game, const QenAPI::SmartPtr<LobbyEventQueue>& queue);
    // Lists a new chat room: its entry in the room list, and its "ROOMINFO"
    // object on the chat room's server (event 81).
    void PublishRoomInfo(const QenAPI::IPAddr& server, const char* name, const char* description, uint16_t groupId,
                         const QenAPI::SmartPtr<LobbyEventQueue>& queue);
};

} // namespace lobby
