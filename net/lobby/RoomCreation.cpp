// New rooms: a chat room's group and its listing, or the game room's
// connection for a game being made.
#include <string>

#include "game/data/StringLookup.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomParent.h"
#include "net/lobby/SessionServices.h"
#include "online/core/ByteBuffer.h"
#include "online/core/StringConvert.h"
#include "online/services/RoutingConnection.h"

namespace lobby {

namespace {

constexpr uint16_t kChatRoomPlayers = 256;
constexpr uint32_t kChatRoomFlags2 = 0x603;
constexpr uint8_t kRoomInfoFlags = 1;

// Without a prompt owner nothing is shown, and callers simply end early.
void LostConnection(RoomParent& parent) {
    if (const RegisteredObject* owner = parent.PromptOwner())
        TheSessionServices().OpenOkayPrompt(owner, LookupString("LostServerConn"));
}

} // namespace

// Name and password matter only for a chat room; the game branch returns without reading them. An
// empty queue is allowed and means no event is posted from here.
void RoomParent::CreateRoom(const char* name, const char* password, bool game,
                            const QenAPI::SmartPtr<LobbyEventQueue>& queue) {
    if (game) {
        QenGameRoom* room = TheGameRoom();
        // A registered room is disconnected before the server lookup, so its old connection is
        // dropped even when no server is found.
        if (room && room->IsRegistered()) room->Disconnect();
        QenAPI::IPAddr server;
        if (!FirstGameServer(server)) {
            // The missing server travels as the status of a connect event, so whoever reads the
            // queue is told although no connection was tried.
            if (queue) LobbyPayload().I32(kNoGameServers).Post(*queue, kLobbyConnected);
        } else if (room) {
            room->Connect(server, true);
        }
        return;
    }
    QenChatRoom* chat = TheChatRoom();
    if (!chat || !chat->Connection()) return LostConnection(*this);
    // Null texts become empty ones before widening. The completion is made only when there is a
    // queue to post to.
    chat->Connection()->CreateGroup(kNoGroup, QenAPI::StringToWString(name ? name : ""),
                                    QenAPI::StringToWString(password ? password : ""), kChatRoomPlayers, 0, 1,
                                    kChatRoomFlags2, queue ? MakeLobbyCompletion(PostGroupCreated, queue) : nullptr);
}

// Adds the room to the local list first, then sends its listing to the chat server under the same
// group id.
void RoomParent::PublishRoomInfo(const QenAPI::IPAddr& server, const char* name, const char* description,
                                 uint16_t groupId, const QenAPI::SmartPtr<LobbyEventQueue>& queue) {
    QenChatRoom* chat = TheChatRoom();
    auto* entry = new RoomEntry;
    entry->server = server;
    entry->memberCount = 0;
    entry->roomNumber = 1;
    entry->captain = 1;
    entry->groupId = groupId;
    entry->name = Str(name);
    entry->description = Str(description);
    entry->third = Str(chat ? chat->Password() : "");
    // Derived from the chat room's password: "abc" gives 1, while an empty password or no chat
    // room gives 0.
    entry->closed = entry->third.IsEmpty() ? 0 : 1;
    Rooms().Append(entry);
    // Carries the same number as the entry: name "Den" and description "Fun" give "~01~Den~Fun~",
    // 12 characters, sent as 13 bytes.
    const std::string text = RoomInfoText(1, name, description);
    if (!chat || !chat->Connection()) return LostConnection(*this);
    // The text goes with its zero.
    chat->Connection()->CreateDataObject(
        kRoomInfoFlags, groupId, "ROOMINFO", QenAPI::StringToWString(name ? name : ""),
        new QenAPI::ByteBuffer(text.c_str(), static_cast<uint32_t>(text.size() + 1), false),
        queue ? MakeLobbyCompletion(PostRoomInfoPublished, queue) : nullptr);
}

} // namespace lobby
