/*
 * Drives the online status screens as chains of server events: each answer reports progress and
 * sets off the next request, or reports an error. A login reads the service directory, logs in,
 * waits for the room directory, then picks and joins a room. Creating a room makes its group,
 * publishes its listing and joins it by the same path. The chat screens hook themselves into the
 * room's next pointer and the password change into the client's; once listening ends, events are
 * ignored. The password prompt hands its text back through the room's entry in the list.
 */
#include "net/lobby/QenStatusScreens.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "game/app/PromptBase.h"
#include "game/app/Prompts.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "net/lobby/LobbyEvent.h"
#include "net/lobby/LobbyEventQueue.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/SessionServices.h"
#include "net/lobby/StatusTexts.h"
#include "online/services/GetDirOp.h"
#include "platform/clock.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/TextControl.h"

namespace lobby {

namespace {

constexpr uint32_t kDelayedStartMs = 50;
constexpr uint32_t kCloseTopPrompt = 7;
constexpr uint32_t kOfferPatch = 25;
// Statuses the screens tell apart.
constexpr int32_t kCommServNotAvailable = -2;
constexpr int32_t kClientAlreadyExists = -2503;
constexpr int32_t kWrongPassword = -2524;
constexpr int32_t kGroupAlreadyExists = -2517;

// A missing payload, or one under four bytes, gives 0, which the callers take as success. The
// bytes are copied because the payload need not be aligned for an int32_t.
int32_t FirstWord(const uint8_t* payload, uint32_t length) {
    int32_t status = 0;
    if (payload && length >= sizeof status) std::memcpy(&status, payload, sizeof status);
    return status;
}

// The operation's status of a service directory answer; false when the event holds none.
bool DirectoryStatus(int32_t& status) {
    QenAPI::SmartPtr<QenAPI::GetMultiDirOp> op = TakeLobbyEventOperation<QenAPI::GetMultiDirOp>();
    if (!op) return false;
    status = op->GetStatus();
    return true;
}

// What follows the service directory's answer, shared by the login and the password change; true to go on
// as for a good answer.
bool DirectoryAnswered(const RegisteredObject* screen, int32_t status) {
    if (status == kServiceNotFound) {
        // A notice only: the login goes on, so acknowledging it must not end the screen.
        Error(nullptr, "NoAuthServers");
        return true;
    }
    if (status == 0) return true;
    Error(screen, status == kCommServNotAvailable ? "NoQueryServerListConn" : "NoQueryServerList");
    return false;
}

// A failed login's error.
void LoginFailed(const RegisteredObject* screen, int32_t status) {
    // Statuses without a text of their own go to StatusError with their number.
    if (const char* key = LoginFailureKey(status))
        Error(screen, key);
    else
        StatusError(screen, status);
}

// Replaces each '~' by '-', so "a~b" becomes "a-b" and the length stays the same; null gives an
// empty string.
std::string WithoutTildes(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (c == '~') c = '-';
    return out;
}

} // namespace

// Null means that the status has no text of its own, and the caller must report it another way.
const char* LoginFailureKey(int32_t status) {
    switch (status) {
    case -1504:
        return "InvalidAppVersion";
    case -1506:
    case -1507:
    case -1508:
        return "InvalidLogin";
    default:
        return nullptr;
    }
}

// The chat room.

QenChatStatus::QenChatStatus(const char* background, GameSize size, uint32_t fillColour)
    : StatusPrompt(nullptr, 0, background, size, fillColour, 0) {}

// Without this the room would keep pointing at a destroyed screen and pass events to it.
QenChatStatus::~QenChatStatus() {
    StopListening();
}

LobbyClient* QenChatStatus::Client() const {
    return room_ ? dynamic_cast<LobbyClient*>(&room_->Parent()) : nullptr;
}

// The hook is cleared only while it still points here: if another screen has put itself in the
// room's next pointer since, that one stays connected.
void QenChatStatus::StopListening() {
    if (listening_ && room_ && room_->next == this) room_->next = nullptr;
    listening_ = false;
}

void QenChatStatus::Start(QenChatRoom* room, const RegisteredObject* owner, uint32_t successCode,
                          uint32_t cancelCode, uint32_t failureCode) {
    // Must come before room_ changes, or the previous room would keep its hook to this screen.
    StopListening();
    room_ = room;
    if (room_) {
        room_->next = this;
        listening_ = true;
    }
    creating_ = 0;
    SetOwner(owner, successCode, cancelCode, failureCode);
    // The owner and cancel code are also kept here because HandleNotify posts the cancel itself
    // when the password prompt is cancelled.
    owner_ = PromptOwner::Of(owner);
    cancelCode_ = cancelCode;
}

void QenChatStatus::CreateRoom() {
    if (!room_) return;
    CreateRoom(room_->Name(), room_->Description(), room_->Password());
}

void QenChatStatus::CreateRoom(const char* name, const char* description, const char* password) {
    LobbyClient* client = Client();
    if (!client) return;
    // This looks only at the list the client holds. A room made elsewhere in the meantime shows up
    // later, as kGroupAlreadyExists in the answer to the group's creation.
    if (client->FindRoom(name)) {
        Error(this, "RoomAlreadyExists");
        return;
    }
    // Tells JoinRoomNamed not to ask for a password when the new room is closed, since the player
    // has just chosen it.
    creating_ = 1;
    // The room's own texts may be what is passed in: copy before assigning.
    const Str keptName(name), keptDescription(description), keptPassword(password);
    roomName_ = keptName;
    description_ = keptDescription;
    password_ = keptPassword;
    // The listing marks the room closed by the chat room's password, and the room is joined with it.
    room_->SetPassword(password_.Text());
    Status(*this, "CreatingRoom");
    client->CreateRoom(roomName_.Text(), password_.Text(), false, room_->Queue());
}

void QenChatStatus::QueryRooms() {
    // room_ needs no check of its own, as Client() gives null without a room.
    if (LobbyClient* client = Client()) client->QueryRooms(room_->Queue());
}

// Goes back to the preferred room while it is still listed, otherwise chooses among the open
// rooms. The password is cleared for the preferred room, so a closed one asks for it again.
void QenChatStatus::PickRoom() {
    LobbyClient* client = Client();
    if (!client) return;
    Str& preferred = client->PreferredRoomName();
    if (!preferred.IsEmpty() && client->FindRoom(preferred.Text())) {
        password_ = Str();
        creating_ = 0;
        const Str name(preferred.Text());
        JoinRoomNamed(name.Text());
        return;
    }
    // The preferred room is no longer listed, so its name is dropped; entering a room sets it
    // again.
    preferred = Str();
    const char* defaultName = LookupString("DefaultRoomName");
    const RoomList& rooms = client->Rooms();
    const RoomEntry* best = nullptr;
    for (int32_t i = 0; i < rooms.Count(); ++i) {
        const RoomEntry* entry = rooms.At(i);
        // Closed rooms are passed over, so the automatic choice does not lead to a password
        // prompt. A room with a captain counts only if it carries the default name.
        if (entry->roomNumber != 1 || entry->closed) continue;
        if (entry->captain && strcasecmp(entry->name.Text(), defaultName) != 0) continue;
        // Prefers the fullest room that is still under the limit, and the emptiest one if all have
        // reached it. With a limit of 50 and rooms of 60, 20 and 35 members, 60 is taken first, 20
        // replaces it because 60 is over the limit, and 35 then beats 20. On equal counts the
        // earlier room stays.
        if (!best || (entry->memberCount > best->memberCount && entry->memberCount < kFullRoomMembers) ||
            (entry->memberCount < best->memberCount && best->memberCount >= kFullRoomMembers))
            best = entry;
    }
    if (!best) {
        Error(this, "DefaultRoomNotFound");
        return;
    }
    creating_ = 0;
    const Str name(best->name.Text());
    JoinRoomNamed(name.Text());
}

void QenChatStatus::JoinRoomNamed(const char* name) {
    LobbyClient* client = Client();
    if (!client) return;
    // The name is copied because roomName_ is assigned below and the caller may have passed that
    // very text.
    const Str kept(name);
    const RoomEntry* entry = client->FindRoom(kept.Text());
    if (!entry) {
        Error(this, "RoomNotFound");
        return;
    }
    // Set before the password is asked for, because HandleNotify finds the room by this name when
    // the prompt comes back.
    roomName_ = kept;
    // The join stops here until the password prompt answers: kRoomPasswordGiven takes it up again
    // in HandleNotify, kRoomPasswordCancelled ends it.
    if (!creating_ && entry->closed && password_.IsEmpty()) {
        waitingRoom_ = kept;
        SessionServices& services = TheSessionServices();
        services.ExecuteCommand("run qenroompassword.con");
        if (auto* prompt = dynamic_cast<QenRoomPasswordPrompt*>(services.TopPrompt()))
            prompt->Setup(this, kRoomPasswordGiven, kRoomPasswordCancelled, &client->Rooms(), kept.Text());
        return;
    }
    // The current group is left before the connection is turned to the new room's server.
    room_->LeaveGroup();
    ConnectTo(*entry, kept.Text());
}

void QenChatStatus::ConnectTo(const RoomEntry& entry, const char* name) {
    // The entry belongs to the lobby's room list, so address and name are copied before Connect
    // runs and nothing is read from the entry afterwards. SendChat finds the room's group by the
    // lookup name.
    const QenAPI::IPAddr server = entry.server;
    const Str kept(name);
    room_->Connect(server, false);
    room_->SetLookupName(kept.Text());
}

void QenChatStatus::Update() {
    StatusPrompt::Update();
    // The client is pumped even when this screen no longer listens; OnNetMessage drops what still
    // arrives.
    if (LobbyClient* client = Client()) client->Pump();
}

void QenChatStatus::OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* payload,
                                 uint32_t length, uintptr_t, uint32_t) {
    if (!listening_ || !room_) return;
    // QenLoginStatus takes the directory and login answers here; true means that the event is used
    // up, even if it reported a failure.
    if (HandleLoginEvent(type, payload, length)) return;
    LobbyClient* client = Client();
    switch (static_cast<int32_t>(type)) {
    case kLobbyRoomDirectoryRead:
        PickRoom();
        break;
    case kLobbyConnected: {
        const int32_t status = FirstWord(payload, length);
        if (status != 0) {
            StatusError(this, status);
            break;
        }
        Status(*this, "ConnectedToserver");
        Status(*this, "LoggingInChat");
        break;
    }
    case kLobbyRegistered: {
        // Only the low 16 bits are the status, and the cast restores its sign: a first word of
        // 0x0003F624 gives 0xF624, which is -2524, a wrong password.
        const auto status = static_cast<int16_t>(FirstWord(payload, length));
        // Being registered already is as good as a fresh registration, so a repeated attempt goes
        // on.
        if (status == 0 || status == kAlreadyRegistered)
            Status(*this, "RegisteredClient");
        else if (status == kClientAlreadyExists)
            Error(this, "ClientAlreadyExists");
        else if (status == kWrongPassword)
            Error(this, "IncorrectPassword");
        else
            StatusError(this, status);
        break;
    }
    case kLobbyJoined: {
        // The status comes from the room here and not from the payload; being in the group already
        // also counts as joined.
        const int32_t status = room_->LastStatus();
        if (status == 0 || status == kAlreadyInGroup) {
            Status(*this, "ConnectedToChat");
            Status(*this, "GettingClientList");
        } else if (status == kWrongPassword) {
            Error(this, "IncorrectPassword");
        } else {
            StatusError(this, status);
        }
        break;
    }
    case kLobbyMemberList:
        Status(*this, "GotClientList");
        Status(*this, "GettingGameList");
        break;
    case kLobbyGroupCreated: {
        const int32_t status = FirstWord(payload, length);
        if (status == kGroupAlreadyExists) {
            Error(this, "RoomAlreadyExists");
            break;
        }
        if (status != 0) {
            StatusError(this, status);
            break;
        }
        Status(*this, "CreatedRoom");
        Status(*this, "RegisteringRoom");
        // After the four status bytes come two for the group id and then the address text. A
        // payload under 6 bytes leaves kNoGroup, and one of exactly 6 leaves the address empty;
        // with 20 bytes at most 14 are read as text.
        uint16_t groupId = kNoGroup;
        if (length >= 6) std::memcpy(&groupId, payload + 4, sizeof groupId);
        // The address text must end inside the payload.
        std::string address;
        if (length > 6) {
            const auto* text = reinterpret_cast<const char*>(payload + 6);
            address.assign(text, strnlen(text, length - 6));
        }
        createdServer_ = QenAPI::IPAddr(address.c_str());
        const std::string name = WithoutTildes(roomName_.Text());
        const std::string description = WithoutTildes(description_.Text());
        // The members take the cleaned texts before publishing, so that the join after
        // kLobbyRoomInfoPublished looks for the name that was listed. A room typed as "a~b" is
        // published and joined as "a-b".
        roomName_.Assign(name.c_str());
        description_.Assign(description.c_str());
        if (client)
            client->PublishRoomInfo(createdServer_, roomName_.Text(), description_.Text(), groupId, room_->Queue());
        break;
    }
    case kLobbyRoomInfoPublished: {
        const int32_t status = FirstWord(payload, length);
        if (status != 0) {
            StatusError(this, status);
            break;
        }
        Status(*this, "RegisteredRoom");
        Status(*this, "JoiningRoom");
        const Str name(roomName_.Text());
        // The room is looked up by name in the client's list, so the new listing must be there by
        // now; otherwise the join ends with RoomNotFound.
        JoinRoomNamed(name.Text());
        break;
    }
    case kLobbySubscribed:
        // The room is entered: its name is the one the hub, the room list and the enter line show.
        room_->SetName(roomName_.Text());
        // The next PickRoom returns to this room as long as it is listed.
        if (client) client->PreferredRoomName() = roomName_;
        Finish(nullptr, 0);
        StopListening();
        break;
    default:
        break;
    }
}

void QenChatStatus::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code == kRoomPasswordGiven) {
        if (!room_) return;
        room_->OpenGate();
        LobbyClient* client = Client();
        // The entry is looked up afresh, because the list may have changed while the prompt was
        // open.
        const RoomEntry* entry = client ? client->FindRoom(roomName_.Text()) : nullptr;
        waitingRoom_ = Str();
        if (!entry) {
            Error(this, "RoomNotFound");
            return;
        }
        // The prompt has left the typed password in the entry. It goes to the screen and to the
        // room before the connection starts.
        password_ = Str(entry->third.Text());
        room_->SetPassword(password_.Text());
        ConnectTo(*entry, roomName_.Text());
    } else if (code == kRoomPasswordCancelled) {
        waitingRoom_ = Str();
        // Listening ends before the owner hears of the cancel, so no late event can carry the join
        // further.
        StopListening();
        ClosePromptLater();
        owner_.Post(cancelCode_);
    } else {
        StatusPrompt::HandleNotify(code, argument1, argument2);
    }
}

void QenChatStatus::OnCancel() {
    // With the password forgotten, a later try at a closed room asks for it again.
    password_ = Str();
    creating_ = 0;
    StopListening();
    if (!room_) return;
    room_->CloseGate();
    // A registered connection is kept and turned to the pending room; one that got less far is
    // dropped.
    if (room_->IsRegistered())
        room_->SwitchToPendingRoom();
    else
        room_->Disconnect();
}

void QenChatStatus::OnOkay() {
    StopListening();
    if (room_) room_->SwitchToPendingRoom();
}

// The login.

void QenLoginStatus::Start(QenRoom* room, const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
                           uint32_t failureCode) {
    // A room that is not a QenChatRoom becomes null here; the screen then does not listen, and
    // Update sends no query.
    QenChatStatus::Start(dynamic_cast<QenChatRoom*>(room), owner, successCode, cancelCode, failureCode);
    startTime_ = plat::GetTickCount();
    queried_ = false;
}

void QenLoginStatus::Update() {
    // The query goes out once, on the first update more than 50 ms after Start. Started at 1000,
    // an update at 1033 does nothing and one at 1066 sends it.
    if (!queried_ && listening_ && room_ && plat::GetTickCount() - startTime_ > kDelayedStartMs) {
        queried_ = true;
        room_->OpenGate();
        Status(*this, "GettingServerList");
        if (LobbyClient* client = Client()) client->QueryServiceDirectory(room_->Queue());
    }
    QenChatStatus::Update();
}

bool QenLoginStatus::HandleLoginEvent(uint32_t type, const uint8_t* payload, uint32_t length) {
    if (type == kLobbyDirectoryRead) {
        int32_t status = 0;
        // The event is used up even when it holds no operation or its error has been shown; the
        // login then goes no further.
        if (!DirectoryStatus(status)) return true;
        if (!DirectoryAnswered(this, status)) return true;
        LobbyClient* client = Client();
        // A message of the day halts the login: its okay button sends kMotdRead, and HandleNotify
        // continues with OnMotdRead. Without a message that step follows at once.
        if (client && client->HasMotd()) {
            TheSessionServices().PushPrompt(MakeOkayPrompt(this, client->Motd().Text(), 0, kMotdRead, kMotdFont));
            return true;
        }
        OnMotdRead();
        return true;
    }
    if (type == static_cast<uint32_t>(kLobbyLoggedIn)) {
        const int32_t status = FirstWord(payload, length);
        if (status == 0) {
            Status(*this, "Authenticated");
            // Nothing is requested here; the next step is PickRoom, when kLobbyRoomDirectoryRead
            // arrives.
            Status(*this, "ListingRooms");
        } else {
            LoginFailed(this, status);
        }
        return true;
    }
    return false;
}

void QenLoginStatus::OnMotdRead() {
    LobbyClient* client = Client();
    if (!client) return;
    // A rejected version ends the login before any name or password is sent: this screen is closed
    // first, then the patch is offered.
    if (client->VersionRejected()) {
        StopListening();
        SessionServices& services = TheSessionServices();
        services.PostAppEvent(kCloseTopPrompt);
        services.PostAppEvent(kOfferPatch);
        return;
    }
    Status(*this, "SendingLogin");
    client->Login(room_->Queue());
}

void QenLoginStatus::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code == kMotdRead) {
        // If the login was cancelled while the message was open, reading it must not send the
        // login after all.
        if (listening_) OnMotdRead();
        return;
    }
    QenChatStatus::HandleNotify(code, argument1, argument2);
}

// Unlike the base class, this does not switch the room to the pending one.
void QenLoginStatus::OnOkay() {
    StopListening();
}

// The password change.

QenChgPassStatus::QenChgPassStatus(const char* background, GameSize size, uint32_t fillColour)
    : StatusPrompt(nullptr, 0, background, size, fillColour, 0) {}

QenChgPassStatus::~QenChgPassStatus() {
    StopListening();
}

// Works like the chat screen's version, but on the client's next pointer, because this dialogue
// needs no room.
void QenChgPassStatus::StopListening() {
    if (listening_ && client_ && client_->next == this) client_->next = nullptr;
    listening_ = false;
}

void QenChgPassStatus::Start(const char* newPassword, LobbyClient* client, const RegisteredObject* owner,
                             uint32_t successCode, uint32_t cancelCode, uint32_t failureCode) {
    StopListening();
    newPassword_ = Str(newPassword);
    client_ = client;
    SetOwner(owner, successCode, cancelCode, failureCode);
    // Without a client the owner and codes are set, but no request is sent and the screen does not
    // listen.
    if (!client_) return;
    client_->next = this;
    listening_ = true;
    if (QenChatRoom* chat = client_->TheChatRoom()) chat->OpenGate();
    Status(*this, "GettingServerList");
    client_->QueryServiceDirectory(client_->Queue());
}

void QenChgPassStatus::Update() {
    StatusPrompt::Update();
    // Unlike the chat screens, this one stops pumping as soon as it stops listening.
    if (client_ && listening_) client_->Pump();
}

void QenChgPassStatus::OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* payload,
                                    uint32_t length, uintptr_t, uint32_t) {
    if (!listening_ || !client_) return;
    if (type == kLobbyDirectoryRead) {
        int32_t status = 0;
        // A missing operation or a reported error ends the step here; a service that was not found
        // only shows a notice and the login goes on.
        if (!DirectoryStatus(status) || !DirectoryAnswered(this, status)) return;
        if (client_->VersionRejected()) {
            StopListening();
            SessionServices& services = TheSessionServices();
            services.PostAppEvent(kCloseTopPrompt);
            services.PostAppEvent(kOfferPatch);
            return;
        }
        Status(*this, "SendingLogin");
        client_->Login(client_->Queue());
    } else if (type == static_cast<uint32_t>(kLobbyLoggedIn)) {
        const int32_t status = FirstWord(payload, length);
        if (status != 0) {
            LoginFailed(this, status);
            return;
        }
        Status(*this, "ChangingPassword");
        // The change is answered by the return value and not by a later event, so the outcome is
        // known at once.
        const uint16_t result = client_->ChangePassword(newPassword_.Text(), nullptr);
        if (result != 0) {
            StatusError(this, result);
            return;
        }
        // The new password is remembered only after the change has succeeded; a failure leaves the
        // remembered one as it was.
        TheSessionServices().RememberOnlinePassword(newPassword_.Text());
        Finish(nullptr, 0);
        StopListening();
    }
}

void QenChgPassStatus::OnCancel() {
    if (client_)
        if (QenChatRoom* chat = client_->TheChatRoom()) {
            chat->CloseGate();
            chat->Disconnect();
        }
    StopListening();
}

// The room password.

QenRoomPasswordPrompt::QenRoomPasswordPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 0) {}

int32_t QenRoomPasswordPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index >= 0 && control && strcasecmp(control->name.Text(), "txtPassword") == 0)
        passwordField_ = dynamic_cast<EditTextControl*>(control);
    return index;
}

void QenRoomPasswordPrompt::Setup(const RegisteredObject* owner, uint32_t okCode, uint32_t cancelCode,
                                  RoomList* rooms, const char* roomName) {
    // The list is kept by pointer and must outlive the prompt. The room is kept by name and not by
    // entry, so a list rebuilt in the meantime leaves no stale entry behind.
    owner_ = PromptOwner::Of(owner);
    okCode_ = okCode;
    cancelCode_ = cancelCode;
    rooms_ = rooms;
    roomName_ = Str(roomName);
}

void QenRoomPasswordPrompt::Submit() {
    // The prompt posts to itself, so the field is read in HandleNotify, where the cancel is
    // handled too.
    PromptOwner::Of(this).Post(kRoomPasswordGo);
}

void QenRoomPasswordPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code == kRoomPasswordGo) {
        // The password goes into the list entry, where QenChatStatus picks it up on the okay code.
        // If the room has left the list nothing is stored, but the code is still posted and
        // QenChatStatus reports RoomNotFound.
        if (passwordField_ && rooms_)
            if (RoomEntry* entry = rooms_->Find(roomName_.Text())) entry->third.Assign(passwordField_->Buffer());
        ClosePromptLater();
        owner_.Post(okCode_);
    } else if (code == kRoomPasswordCancel) {
        ClosePromptLater();
        owner_.Post(cancelCode_);
    } else {
        EPrompt::HandleNotify(code, argument1, argument2);
    }
}

// Ties each class name to a maker for its screen. JoinRoomNamed casts the top prompt to
// QenRoomPasswordPrompt, so that maker must keep returning this type.
void RegisterQenStatusScreens() {
    RegisterPromptClass("QenLoginStatus", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenLoginStatus(background, size, fill);
    });
    RegisterPromptClass("QenChatStatus", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenChatStatus(background, size, fill);
    });
    RegisterPromptClass("QenChgPassStatus", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenChgPassStatus(background, size, fill);
    });
    RegisterPromptClass("QenRoomPasswordPrompt", [](const char* background, GameSize size,
                                                    uint32_t fill) -> EPrompt* {
        return new QenRoomPasswordPrompt(background, size, fill);
    });
}

} // namespace lobby
