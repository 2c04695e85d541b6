/*
 * Starts a chat room operation by running the status screen's script and then driving the screen
 * found on top. The three entry points share one opening step, which links the room to the screen
 * before an operation begins. They differ in the request made last: create, join or query.
 */
#include "net/lobby/ChatStatusRun.h"

#include "game/app/PromptBase.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/SessionServices.h"

namespace lobby {

namespace {

// The screen the script left on top, now the room's owner and started; null when it is not one.
ChatStatusScreen* OpenScreen(QenChatRoom& room, const RegisteredObject* owner, uint32_t successCode,
                             uint32_t cancelCode, uint32_t failureCode) {
    SessionServices& services = TheSessionServices();
    services.ExecuteCommand("run qenchatstatus.con");
    PromptBase* top = services.TopPrompt();
    auto* screen = dynamic_cast<ChatStatusScreen*>(top);
    // On a failed cast the room has not been touched, but whatever prompt the script opened stays
    // on the stack.
    if (!screen) return nullptr;
    // The link to the screen is in place before Start, so it already holds for anything Start does
    // with the room.
    room.next = top;
    screen->Start(&room, owner, successCode, cancelCode, failureCode);
    return screen;
}

} // namespace

bool RunQenChatStatusCreate(QenChatRoom& room, const char* name, const char* description, const char* password,
                            const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
                            uint32_t failureCode) {
    ChatStatusScreen* screen = OpenScreen(room, owner, successCode, cancelCode, failureCode);
    if (!screen) return false;
    // CreateRoom takes no arguments and works from the room's own fields, so these must be set
    // first.
    room.SetPassword(password);
    room.SetName(name);
    room.SetDescription(description);
    room.SetFreshList(true);
    screen->CreateRoom();
    return true;
}

bool RunQenChatStatusJoin(QenChatRoom& room, const RoomEntry& entry, const RegisteredObject* owner,
                          uint32_t successCode, uint32_t cancelCode, uint32_t failureCode) {
    ChatStatusScreen* screen = OpenScreen(room, owner, successCode, cancelCode, failureCode);
    if (!screen) return false;
    screen->JoinRoom(entry);
    return true;
}

bool RunQenChatStatusScript(QenChatRoom& room, const RegisteredObject* owner, uint32_t successCode,
                            uint32_t cancelCode, uint32_t failureCode) {
    ChatStatusScreen* screen = OpenScreen(room, owner, successCode, cancelCode, failureCode);
    if (!screen) return false;
    screen->QueryRooms();
    return true;
}

} // namespace lobby
