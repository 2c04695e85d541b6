#pragma once
// Opening the chat status screen, which walks a chat room through making a
// new room, joining a listed one or reading the room directory. The screen's
// class implements ChatStatusScreen; the room it is started with takes the
// screen as its owner.
#include <cstdint>

class RegisteredObject;

namespace lobby {

class QenChatRoom;
struct RoomEntry;

class ChatStatusScreen {
public:
    virtual ~ChatStatusScreen() = default;
    virtual void Start(QenChatRoom* room, const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
                       uint32_t failureCode) = 0;
    // A new room of the chat room's name, description and password.
    virtual void CreateRoom() = 0;
    virtual void JoinRoom(const RoomEntry& entry) = 0;
    // A new room directory query first.
    virtual void QueryRooms() = 0;
};

// Each runs "run qenchatstatus.con" and starts the screen it leaves on top; false when
// none of that class is there.
bool RunQenChatStatusCreate(QenChatRoom& room, const char* name, const char* description, const char* password,
                            const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
                            uint32_t failureCode);
bool RunQenChatStatusJoin(QenChatRoom& room, const RoomEntry& entry, const RegisteredObject* owner,
                          uint32_t successCode, uint32_t cancelCode, uint32_t failureCode);
bool RunQenChatStatusScript(QenChatRoom& room, const RegisteredObject* owner, uint32_t successCode,
                            uint32_t cancelCode, uint32_t failureCode);

} // namespace lobby
