/*
 * Runs the two screens through which a player moves to another chat room. The rooms screen asks
 * for the directory at intervals while it updates, and a join code hands the selected row to the
 * chat status screen. The create-room screen packs its three text fields into one block and posts
 * it to its owner, the rooms screen, which unpacks it and starts the making. The outcome returns
 * to the rooms screen as a notify code, and success closes the top prompt and tells the hub. The
 * create screen needs SetOwner before it submits, since the block goes to that owner.
 */
#include "net/lobby/QenRoomScreens.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "game/app/Prompts.h"
#include "game/data/ColumnList.h"
#include "game/data/StringLookup.h"
#include "net/lobby/ChatStatusRun.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/QenCareerLobby.h"
#include "net/lobby/QenGamesScreen.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/SessionServices.h"
#include "platform/clock.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/TextControl.h"

namespace lobby {

namespace {

constexpr uint32_t kCloseTopPrompt = 7;
constexpr const char* kCreateRoomScript = "run qencreaterm.con";
constexpr size_t kMinRoomName = 2;

// Kept outside the screen object, so closing and reopening the screen does not restart the
// interval.
uint32_t gLastRoomQuery = 0;

LobbyClient* Client() {
    return LobbyClient::Instance();
}

// A field of the block: at most 255 bytes of the text, then zeros.
void PutRoomField(uint8_t* field, const char* text) {
    // The stop at 255 leaves the last byte of the field untouched, so the terminator is there only
    // because the caller zeroed the block first. A text of 300 characters is cut to 255; a null or
    // empty one writes nothing.
    const size_t n = text ? strnlen(text, kCreateRoomField - 1) : 0;
    if (n) std::memcpy(field, text, n);
}

// Reading stops after 255 bytes, so a field without a terminator does not run on into the next
// one.
std::string RoomField(const uint8_t* field) {
    return std::string(reinterpret_cast<const char*>(field),
                       strnlen(reinterpret_cast<const char*>(field), kCreateRoomField - 1));
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Blanks inside the text still count. For "  a " n is 4, first stops at 2 and last at 3, which
// gives 1. In a text of blanks first reaches n, the second loop does not run, and the result is 0.
size_t TrimmedLength(const char* text) {
    const size_t n = std::strlen(text);
    size_t first = 0, last = n;
    while (first < n && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return last - first;
}

} // namespace

uint32_t LastRoomQueryTime() {
    return gLastRoomQuery;
}

// The rooms screen.

QenLobbyRoomsPrompt::QenLobbyRoomsPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 0) {}

// The base class takes the control first and its index is returned unchanged. The list is the
// element inside the named container; if it is of another type rooms_ becomes null and Join does
// nothing.
int32_t QenLobbyRoomsPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index >= 0 && control && strcasecmp(control->name.Text(), "ctrQenComRmLst") == 0)
        if (auto* container = dynamic_cast<ContainerControl*>(control))
            rooms_ = dynamic_cast<ColumnList*>(container->Element());
    return index;
}

void QenLobbyRoomsPrompt::Update() {
    if (LobbyClient* client = Client()) {
        const uint32_t now = plat::timeGetTime();
        // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x00000C00
        // it is 3328, so a query is due. The time moves only when a client exists to be asked.
        if (now - gLastRoomQuery > kRoomQueryIntervalMs) {
            client->QueryRooms(client->Queue());
            gLastRoomQuery = now;
        }
        client->Pump();
    }
    EPrompt::Update();
}

void QenLobbyRoomsPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    SessionServices& services = TheSessionServices();
    switch (code) {
    case kRoomsJoin:
        Join();
        return;
    case kRoomsCreate: {
        services.ExecuteCommand(kCreateRoomScript);
        // The top prompt is looked up as soon as the script returns, so the script must have
        // opened the create screen by then. If another prompt is on top, the cast gives null and
        // no owner is set.
        if (auto* create = dynamic_cast<QenCreateRoomPrompt*>(services.TopPrompt())) create->SetOwner(this);
        return;
    }
    case kRoomsCreateGiven:
        Create(reinterpret_cast<const uint8_t*>(argument1), static_cast<uint32_t>(argument2));
        return;
    case kRoomsCreated:
    case kRoomsJoined:
        services.PostAppEvent(kCloseTopPrompt);
        owner_.Post(kHubAnnounceRoom);
        return;
    default:
        EPrompt::HandleNotify(code, argument1, argument2);
    }
}

void QenLobbyRoomsPrompt::Join() {
    LobbyClient* client = Client();
    if (!client || !rooms_) return;
    const int32_t row = rooms_->SelectedRow();
    // The row is used directly as an index into the directory, so list and directory must keep the
    // same order. The check turns away a negative row and one past the end of a directory that has
    // shrunk.
    if (row < 0 || row >= client->Rooms().Count()) return;
    const RoomEntry& entry = *client->Rooms().At(row);
    QenChatRoom* chat = client->TheChatRoom();
    if (!chat) return;
    if (strcasecmp(entry.name.Text(), chat->Name()) == 0) {
        // Already there: nothing to join and nothing to announce.
        TheSessionServices().PostAppEvent(kCloseTopPrompt);
        return;
    }
    // Cancelling and failing report the same code, so only a completed join reaches the branch of
    // HandleNotify that closes the screen and announces the room.
    RunQenChatStatusJoin(*chat, entry, this, kRoomsJoined, kRoomsJoinFailed, kRoomsJoinFailed);
}

void QenLobbyRoomsPrompt::Create(const uint8_t* block, uint32_t size) {
    LobbyClient* client = Client();
    // The block arrives as a bare address in a notify argument, so its size is checked before the
    // fields at offsets 0, 256 and 512 are read. Anything under 768 bytes is ignored.
    if (!block || size < kCreateRoomBlockSize || !client || !client->TheChatRoom()) return;
    const std::string name = RoomField(block), description = RoomField(block + kCreateRoomField),
                      password = RoomField(block + 2 * kCreateRoomField);
    RunQenChatStatusCreate(*client->TheChatRoom(), name.c_str(), description.c_str(), password.c_str(), this,
                           kRoomsCreated, kRoomsCreateFailed, kRoomsCreateFailed);
}

// The create-room screen.

QenCreateRoomPrompt::QenCreateRoomPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 0) {}

int32_t QenCreateRoomPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0 || !control) return index;
    auto* edit = dynamic_cast<EditTextControl*>(control);
    const char* name = control->name.Text();
    // A control with one of the names below but of another type is left out here, and HandleNotify
    // then does not submit, as it needs all three fields.
    if (!edit) return index;
    if (strcasecmp(name, "etxtQenCreaRmName") == 0)
        name_ = edit;
    else if (strcasecmp(name, "etxtQenCreaRmDsc") == 0)
        description_ = edit;
    else if (strcasecmp(name, "etxtQenCreaRmPass") == 0)
        password_ = edit;
    return index;
}

void QenCreateRoomPrompt::Submit() {
    PromptOwner::Of(this).Post(kCreateRoomGo);
}

void QenCreateRoomPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code != kCreateRoomGo) {
        EPrompt::HandleNotify(code, argument1, argument2);
        return;
    }
    if (!name_ || !description_ || !password_) return;
    SessionServices& services = TheSessionServices();
    // Outer blanks do not count towards the minimum: " a " gives 1 and is refused, "a b" gives 3
    // and passes. A refusal returns before the close is posted, so the typed texts are still there
    // for another try.
    if (TrimmedLength(name_->Buffer()) < kMinRoomName) {
        services.PushPrompt(MakeOkayPrompt(this, LookupString("RoomNameTooShort"), 1, kPromptOkayCode, kPromptFont));
        return;
    }
    // The name goes as typed: the blanks around it are the player's.
    uint8_t block[kCreateRoomBlockSize] = {};
    PutRoomField(block, name_->Buffer());
    PutRoomField(block + kCreateRoomField, description_->Buffer());
    PutRoomField(block + 2 * kCreateRoomField, password_->Buffer());
    services.PostAppEvent(kCloseTopPrompt);
    owner_.Post(kRoomsCreateGiven, block, sizeof block);
}

// Also registers the games screen and the career lobby, so one call covers the prompt classes of
// all four.
void RegisterQenRoomScreens() {
    RegisterQenGamesScreen();
    RegisterQenCareerLobby();
    RegisterPromptClass("QenLobbyRoomsPrompt", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenLobbyRoomsPrompt(background, size, fill);
    });
    RegisterPromptClass("QenCreateRoomPrompt", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenCreateRoomPrompt(background, size, fill);
    });
}

} // namespace lobby
