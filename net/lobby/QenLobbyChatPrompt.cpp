/*
 * Routes the hub's button codes to the screens it opens and takes their prepared games back.
 * Update pumps the client and then compares the room's registration with connectionLost_, which
 * keeps the loss notice from repeating. A child screen is reached through the top prompt after its
 * script has run, told its owner, and later answers with kHubStartSession, whose record
 * StartSession moves on to the application. Client and room are looked up afresh at each use,
 * because Leave releases the client.
 */
#include "net/lobby/QenLobbyChatPrompt.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/app/GameApp.h"
#include "game/app/Prompts.h"
#include "game/app/SessionStart.h"
#include "game/data/ChatWindow.h"
#include "game/data/StringLookup.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/OnlineFrontEnd.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/SessionServices.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PromptFactory.h"

namespace lobby {

namespace {

constexpr uint32_t kCloseTopPrompt = 7;

// Null both without a client and without a chat room, so callers need a single test.
QenChatRoom* ChatRoomOfClient() {
    LobbyClient* client = LobbyClient::Instance();
    return client ? client->TheChatRoom() : nullptr;
}

// Lowest byte first: 01 00 00 00 gives 1. Reading by bytes works at any alignment, which SendLine
// needs because its number follows a text of any length. Each byte is widened before the shift, so
// a high top byte does not reach a sign bit.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

// The result points into the posted block, so it must be used while the message is being handled.
const char* ButtonLineText(uintptr_t argument1, uintptr_t argument2) {
    // Two bytes are the least that can hold a character and its terminator. A block of 3 bytes
    // holding "run" has no terminator, strnlen returns 3, and the test below rejects it; with a
    // fourth byte of zero it is a line.
    if (!argument1 || argument2 < 2) return nullptr;
    const auto* text = reinterpret_cast<const char*>(argument1);
    const size_t length = strnlen(text, argument2);
    // Only a terminated text inside the block is a line.
    if (length == 0 || length >= argument2 || std::strcmp(text, "0") == 0) return nullptr;
    return text;
}

// The member list.

int32_t RoomClientList::GetItemCount() {
    QenChatRoom* room = ChatRoomOfClient();
    return room ? room->ClientCount() : 0;
}

const char* RoomClientList::GetItemText(int32_t index) {
    // One buffer serves all calls, so a returned name holds only until the next call.
    static char name[kLobbyClientNameField + 1];
    QenChatRoom* room = ChatRoomOfClient();
    // Checked against the count at this moment, as a member may have left since the list asked for
    // its size.
    const RoomClient* member = room && index >= 0 && index < room->ClientCount() ? room->ClientAt(index) : nullptr;
    if (!member) return "";
    // The field comes off the wire: it need not be terminated.
    std::memcpy(name, member->name, kLobbyClientNameField);
    // The buffer is one byte longer than the field, so a name that fills the whole field is still
    // kept in full.
    name[kLobbyClientNameField] = '\0';
    return name;
}

// The hub.

QenLobbyChatPrompt::QenLobbyChatPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 0) {}

QenLobbyChatPrompt::~QenLobbyChatPrompt() {
    // Only detaches; destroying the shared chat is done in Leave.
    ContainerControl::DetachSharedChats();
}

int32_t QenLobbyChatPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0 || !control) return index;
    const char* name = control->name.Text();
    if (strcasecmp(name, "ctrQenHqUsers") == 0) {
        if (auto* container = dynamic_cast<ContainerControl*>(control))
            members_ = dynamic_cast<RoomClientList*>(container->Element());
    } else if (strcasecmp(name, "ctrQenHqCht") == 0) {
        // Unlike the member list, the container itself is kept: OnActivate passes it and its
        // parameter to the lobby chat.
        chat_ = dynamic_cast<ContainerControl*>(control);
    }
    return index;
}

void QenLobbyChatPrompt::OnPushed() {
    EPrompt::OnPushed();
    // A screen pushed again must be able to report a new loss.
    connectionLost_ = false;
}

int32_t QenLobbyChatPrompt::OnActivate() {
    const int32_t result = EPrompt::OnActivate();
    if (chat_) ChatWindow::GetLobbyChat(chat_, chat_->parameter.Text());
    return result;
}

void QenLobbyChatPrompt::Update() {
    if (LobbyClient* client = LobbyClient::Instance()) client->Pump();
    EPrompt::Update();
    QenChatRoom* room = ChatRoomOfClient();
    // A missing room is not reported as a loss; only a room that exists and is no longer
    // registered is.
    if (connectionLost_ || !room || room->IsRegistered()) return;
    // Set before the push, since the test above runs each frame and would otherwise stack up
    // notices. The notice's okay comes back as kHubConnectionLostOkay and leaves the lobby.
    connectionLost_ = true;
    TheSessionServices().PushPrompt(
        MakeOkayPrompt(this, LookupString("LostQenConn"), 1, kHubConnectionLostOkay, nullptr));
}

void QenLobbyChatPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    switch (code) {
    case kHubRunScreen: {
        const char* line = ButtonLineText(argument1, argument2);
        return RunScreen(line ? line : "");
    }
    case kHubHostedGames:
        return OpenHostedGames(ButtonLineText(argument1, argument2));
    case kHubLeave:
    case kHubConnectionLostOkay:
        return Leave();
    case kHubChatUp:
    case kHubChatDown:
        if (ChatWindow* chat = ChatWindow::FindShared(true)) chat->ScrollBy(code == kHubChatUp ? -1 : 1);
        return;
    case kHubMembersUp:
    case kHubMembersDown:
        if (members_) members_->ScrollBy(code == kHubMembersUp ? -1 : 1);
        return;
    case kHubStartSession:
        return StartSession(argument1, argument2);
    case kHubAnnounceRoom:
        return AnnounceRoom();
    case kHubChatLine:
        return SendLine(reinterpret_cast<const uint8_t*>(argument1), static_cast<uint32_t>(argument2));
    default:
        EPrompt::HandleNotify(code, argument1, argument2);
    }
}

void QenLobbyChatPrompt::RunScreen(const char* line) {
    SessionServices& services = TheSessionServices();
    services.ExecuteCommand(line);
    PromptBase* top = services.TopPrompt();
    // Still being on top means that the script opened no screen.
    if (top == this) return;
    // The 0 lets the child choose its code; the games screen turns it into kHubStartSession.
    if (auto* child = dynamic_cast<HubChildScreen*>(top)) child->SetHubOwner(this, 0);
}

void QenLobbyChatPrompt::OpenHostedGames(const char* line) {
    SessionServices& services = TheSessionServices();
    services.ExecuteCommand(line ? line : kHostedGamesScript);
    PromptBase* top = services.TopPrompt();
    auto* child = top == this ? nullptr : dynamic_cast<HubChildScreen*>(top);
    if (!child) return;
    child->SetHubOwner(this, kHubStartSession);
    // Must follow the script: the games list that is attached exists once the script has added the
    // controls.
    if (QenChatRoom* room = ChatRoomOfClient()) child->AttachHostedGames(*room);
}

void QenLobbyChatPrompt::StartSession(uintptr_t argument1, uintptr_t argument2) {
    auto* posted =
        EventRecord<SessionStartParams>(reinterpret_cast<const void*>(argument1), static_cast<uint32_t>(argument2));
    if (!posted) return;
    // The posted record goes with its message; the session gets its own, references and all.
    auto params = std::make_unique<SessionStartParams>();
    *params = std::move(*posted);
    SessionServices& services = TheSessionServices();
    // Queued ahead of the session start, so the request to close this screen is made first.
    services.PostAppEvent(kCloseTopPrompt);
    services.PostAppRecord(kEventSessionStart, std::move(params), sizeof(SessionStartParams));
}

void QenLobbyChatPrompt::AnnounceRoom() {
    LobbyClient* client = LobbyClient::Instance();
    if (!client) return;
    // Nulls are passed because no container is being bound here; the line is added if a lobby chat
    // comes back.
    if (ChatWindow* chat = ChatWindow::GetLobbyChat(nullptr, nullptr)) chat->AddEnterRoomLine(client->ChatRoomName());
    // The scroll position belongs to the list as it was before the announcement, so it is put back
    // to the top.
    if (members_) members_->ShowFirstRow();
}

// The block holds a terminated text, optionally followed by at least eight bytes, of which the
// first four are the kind. For "hi" the length is 2, the kind is read at offset 3 and the block
// must have 11 bytes or more. A shorter block counts as kind 0 and goes out as room chat, and a
// text without a terminator is dropped.
void QenLobbyChatPrompt::SendLine(const uint8_t* block, uint32_t size) {
    if (!block || size == 0) return;
    const auto* text = reinterpret_cast<const char*>(block);
    const size_t length = strnlen(text, size);
    if (length >= size) return;
    const int32_t kind = length + 9 <= size ? static_cast<int32_t>(ReadU32(block + length + 1)) : 0;
    QenChatRoom* room = ChatRoomOfClient();
    if (!room) return;
    const std::string line(text, length);
    if (kind == 1)
        room->SendWhisper(line.c_str());
    else
        room->SendChat(line.c_str());
}

// The order matters: the room is reached through the client, so it must be disconnected before the
// instance is released.
void QenLobbyChatPrompt::Leave() {
    ContainerControl::DestroySharedChat(true);
    if (QenChatRoom* room = ChatRoomOfClient()) room->Disconnect();
    LobbyClient::ReleaseInstance();
    TheOnlineFrontEnd().OpenMenuScreen();
    TheSessionServices().PostAppEvent(kCloseTopPrompt);
}

void RegisterQenLobbyChat() {
    RegisterPromptClass("QenLobbyChatPrompt", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenLobbyChatPrompt(background, size, fill);
    });
    // Makes the element that AddControl looks for inside ctrQenHqUsers; a container of another
    // kind there leaves members_ null.
    RegisterContainerType("qenroomclientlist", [](SpriteControl& container, const char* parameter) -> UIElement* {
        return new RoomClientList(parameter, &container.rect);
    });
}

} // namespace lobby
