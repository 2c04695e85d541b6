#pragma once
// The online status screens of the lobby: logging in (which ends in a chat
// room), making or joining a chat room, changing the password, and the
// password of a closed room. Each listens to the module that does the work,
// shows one status line per step as the lobby events arrive, drives the next
// step and tells its owner how it ended. A screen stops listening before it
// closes, on every path.
#include <cstdint>

#include "game/data/Str.h"
#include "net/lobby/ChatStatusRun.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/RoomList.h"
#include "online/core/IPAddr.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/OpsSetupScreen.h"

class EditTextControl;

namespace lobby {

class QenChatRoom;
class RoomList;

// Codes the screens send themselves or each other.
inline constexpr uint32_t kRoomPasswordGiven = 22004;
inline constexpr uint32_t kRoomPasswordCancelled = 22005;
inline constexpr uint32_t kMotdRead = 22007;
inline constexpr uint32_t kRoomPasswordGo = 20000;
inline constexpr uint32_t kRoomPasswordCancel = 20001;
inline constexpr const char* kMotdFont = "Hel_11pt_Gray_general_text";
// Rooms this full are passed over while an emptier one is there.
inline constexpr uint32_t kFullRoomMembers = 50;

// Making, joining or choosing a chat room, ending when the room's game list arrives.
class QenChatStatus : public StatusPrompt, public ChatStatusScreen {
public:
    QenChatStatus(const char* background, GameSize size, uint32_t fillColour);
    ~QenChatStatus() override;
    const char* GetClassName() const override { return "QenChatStatus"; }

    void Start(QenChatRoom* room, const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
               uint32_t failureCode) override;
    // A new room of the chat room's name, description and password.
    void CreateRoom() override;
    void CreateRoom(const char* name, const char* description, const char* password);
    void JoinRoom(const RoomEntry& entry) override { JoinRoomNamed(entry.name.Text()); }
    void JoinRoomNamed(const char* name);
    void QueryRooms() override;
    // After the room directory: the preferred room when listed, else the best open room.
    void PickRoom();

    void Update() override;
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;
    void OnCancel() override;
    void OnOkay() override;

    QenChatRoom* Room() const { return room_; }
    bool Creating() const { return creating_ != 0; }
    bool Listening() const { return listening_; }
    const char* RoomName() const { return roomName_.Text(); }
    // The room whose password prompt is open; empty for none.
    const char* WaitingRoom() const { return waitingRoom_.Text(); }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    // Events of the login that the chat steps do not know; false when not one.
    virtual bool HandleLoginEvent(uint32_t, const uint8_t*, uint32_t) { return false; }
    LobbyClient* Client() const;
    void StopListening();
    void ConnectTo(const RoomEntry& entry, const char* name);

    QenChatRoom* room_ = nullptr;
    bool listening_ = false;
    uint8_t creating_ = 0;
    Str roomName_;
    Str description_;
    Str password_;
    QenAPI::IPAddr createdServer_;
    Str waitingRoom_;
    // A cancelled password prompt cancels the screen without its cancel hook.
    PromptOwner owner_;
    uint32_t cancelCode_ = 0;
};

// The login: the service directory, the message of the day, the version
// check and the login itself, then the chat room steps.
class QenLoginStatus : public QenChatStatus, public LoginStatusScreen {
public:
    using QenChatStatus::QenChatStatus;
    const char* GetClassName() const override { return "QenLoginStatus"; }

    void Start(QenRoom* room, const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
               uint32_t failureCode) override;
    using QenChatStatus::Start;
    // The directory query waits until the screen has been drawn once.
    void Update() override;
    void OnOkay() override;

    bool DirectoryQueried() const { return queried_; }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    bool HandleLoginEvent(uint32_t type, const uint8_t* payload, uint32_t length) override;

private:
    void OnMotdRead();

    uint32_t startTime_ = 0;
    bool queried_ = false;
};

// Logs in again and changes the password; the new one is remembered only once the service took it.
class QenChgPassStatus : public StatusPrompt, public ChangePasswordStatusScreen {
public:
    QenChgPassStatus(const char* background, GameSize size, uint32_t fillColour);
    ~QenChgPassStatus() override;
    const char* GetClassName() const override { return "QenChgPassStatus"; }

    void Start(const char* newPassword, LobbyClient* client, const RegisteredObject* owner, uint32_t successCode,
               uint32_t cancelCode, uint32_t failureCode) override;
    void Update() override;
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;
    void OnCancel() override;
    void OnOkay() override { StopListening(); }

    bool Listening() const { return listening_; }

private:
    void StopListening();

    LobbyClient* client_ = nullptr;
    bool listening_ = false;
    Str newPassword_;
};

// The password of a closed chat room: go writes the typed text into the
// room's entry and sends the owner the OK code; cancel sends the cancel code.
class QenRoomPasswordPrompt : public EPrompt, public SubmittingPrompt {
public:
    QenRoomPasswordPrompt(const char* background, GameSize size, uint32_t fillColour);
    const char* GetClassName() const override { return "QenRoomPasswordPrompt"; }
    int32_t AddControl(SpriteControl* control) override;

    // The entry is found by name when the password is given, so a room list refreshed meanwhile is safe.
    void Setup(const RegisteredObject* owner, uint32_t okCode, uint32_t cancelCode, RoomList* rooms,
               const char* roomName);
    // Posts the go code to the prompt itself.
    void Submit() override;

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    PromptOwner owner_;
    uint32_t okCode_ = 0, cancelCode_ = 0;
    RoomList* rooms_ = nullptr;
    Str roomName_;
    EditTextControl* passwordField_ = nullptr;
};

// The string-table key of a failed login's status; null for a status shown with its number.
const char* LoginFailureKey(int32_t status);
// The four screens' classes for the prompt scripts.
void RegisterQenStatusScreens();

} // namespace lobby
