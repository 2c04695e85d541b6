#pragma once
// The lobby client as the rooms see it, for the fuzz targets of the rooms'
// handler: both rooms started on their own queues, a room list of the
// test's, no login, no directory, no servers.
#include "FuzzSession.h"
#include "net/lobby/LobbyModule.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/RoomParent.h"

namespace fuzz_rooms {

class Parent : public lobby::RoomParent, public LobbyForwarder {
public:
    Parent() : chat(*this), game(*this) {
        chat.Start();
        game.Start();
    }
    void OnRoomEvent(uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t, uintptr_t, uint32_t) override {
        ++events;
    }
    QenAPI::SmartPtr<QenAPI::AuthContext> RoomAuthContext() override { return nullptr; }
    lobby::RoomList& Rooms() override { return rooms; }
    ::QenRoom* ChatRoom() override { return &chat; }
    ::QenRoom* GameRoom() override { return &game; }
    lobby::QenChatRoom* TheChatRoom() override { return &chat; }
    lobby::QenGameRoom* TheGameRoom() override { return &game; }
    void QueryRooms(const QenAPI::SmartPtr<LobbyEventQueue>&) override {}
    void EndReachabilityTest() override {}
    bool FirstGameServer(QenAPI::IPAddr&) override { return false; }
    QenAPI::SmartPtr<QenAPI::ServerContext> DirectoryServers() override { return nullptr; }
    const char* VersionKeyName(int32_t) override { return ""; }
    const RegisteredObject* PromptOwner() override { return this; }
    void PollQenRooms() override {}
    void ShowPatchPrompt() override {}
    void RunQenDownloadScript() override {}
    void RunQenChatStatusScript(uint32_t) override {}

    lobby::RoomList rooms;
    lobby::QenChatRoom chat;
    lobby::QenGameRoom game;
    uint32_t events = 0;
};

} // namespace fuzz_rooms
