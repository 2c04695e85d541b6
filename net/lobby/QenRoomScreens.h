#pragma once
// The online rooms screen, which lists the chat rooms of the directory and
// moves the player to another one, and the create-room screen it opens. The
// joining and making itself run in the chat status screen; once the player is
// in the new room the rooms screen closes and tells its owner (the hub).
#include <cstdint>

#include "net/lobby/QenLobbyChatPrompt.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/OpsSetupScreen.h"

class ColumnList;
class EditTextControl;

namespace lobby {

inline constexpr uint32_t kRoomsJoin = 16101;
inline constexpr uint32_t kRoomsCreate = 16102;
inline constexpr uint32_t kRoomsCreateGiven = 16106;
inline constexpr uint32_t kRoomsCreated = 16107;
inline constexpr uint32_t kRoomsCreateFailed = 16108;
inline constexpr uint32_t kRoomsJoined = 16109;
inline constexpr uint32_t kRoomsJoinFailed = 16110;
inline constexpr uint32_t kCreateRoomGo = 16201;
// The directory is asked again after this long.
inline constexpr uint32_t kRoomQueryIntervalMs = 3000;

// The create-room block: name, description and password, 256 bytes each, every one terminated.
inline constexpr uint32_t kCreateRoomField = 256;
inline constexpr uint32_t kCreateRoomBlockSize = 3 * kCreateRoomField;

class QenLobbyRoomsPrompt : public EPrompt, public HubChildScreen {
public:
    QenLobbyRoomsPrompt(const char* background, GameSize size, uint32_t fillColour);
    const char* GetClassName() const override { return "QenLobbyRoomsPrompt"; }
    int32_t AddControl(SpriteControl* control) override;
    void Update() override;

    void SetOwner(const RegisteredObject* owner) { owner_ = PromptOwner::Of(owner); }
    void SetHubOwner(const RegisteredObject* hub, uint32_t) override { SetOwner(hub); }
    ColumnList* RoomList() const { return rooms_; }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    void Join();
    void Create(const uint8_t* block, uint32_t size);

    PromptOwner owner_;
    ColumnList* rooms_ = nullptr;
};

class QenCreateRoomPrompt : public EPrompt, public SubmittingPrompt {
public:
    QenCreateRoomPrompt(const char* background, GameSize size, uint32_t fillColour);
    const char* GetClassName() const override { return "QenCreateRoomPrompt"; }
    int32_t AddControl(SpriteControl* control) override;
    // Posts the create code to the screen itself.
    void Submit() override;

    void SetOwner(const RegisteredObject* owner) { owner_ = PromptOwner::Of(owner); }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    PromptOwner owner_;
    EditTextControl* name_ = nullptr;
    EditTextControl* description_ = nullptr;
    EditTextControl* password_ = nullptr;
};

// The time of the last room directory query, shared by every rooms screen; 0 before the first.
uint32_t LastRoomQueryTime();
void RegisterQenRoomScreens();

} // namespace lobby
