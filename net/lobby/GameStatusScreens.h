#pragma once
// The status screens of hosting and of joining an online game. Each drives
// the game room through its steps (connect, register, the game's group, its
// members), shows one line per step and tells its owner how it ended. The
// host's screen ends once the game's listing is published in the chat room;
// the joiner's once the host admitted it, handing over the two relay sockets.
#include <cstdint>

#include "game/app/SessionStart.h"
#include "game/data/Str.h"
#include "net/lobby/QenSocket.h"
#include "ui/prompts/MessagePrompts.h"

class RegisteredObject;

namespace lobby {

class LobbyClient;
class QenGameRoom;
class QenRoom;
// The server picker's answers to the create screen.
inline constexpr uint32_t kGameServerPicked = 22002;
inline constexpr uint32_t kGameServerPickCancelled = 22003;
// The join request's value for the game room's target.
inline constexpr uint32_t kJoinTargetValue = 10;

// The record of the join screen's success code, owned by its message: the receiver takes references of its
// own, and a record that is never delivered lets both sockets go.
struct JoinedGameSockets : AppEventRecord {
    TransportRef<QenSocket> toHost;
    TransportRef<QenSocket> toGroup;
};

class QenCreateGameStatus : public StatusPrompt {
public:
    QenCreateGameStatus(const char* background, GameSize size, uint32_t fillColour);
    ~QenCreateGameStatus() override;
    const char* GetClassName() const override { return "QenCreateGameStatus"; }

    void Start(const char* gameName, const char* mapName, const char* password, uint32_t gameType, uint32_t careerFlag,
               uint32_t playerSlots, QenGameRoom* gameRoom, const RegisteredObject* owner, uint32_t successCode,
               uint32_t cancelCode, uint32_t failureCode);
    void Update() override;
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;
    void OnCancel() override;
    void OnOkay() override;

    bool Listening() const { return listening_ != nullptr; }
    // The room whose events the screen hears: the game room, then the chat room.
    QenRoom* ListenedRoom() const { return listening_; }
    uint16_t GroupId() const { return groupId_; }
    const char* ServerAddress() const { return serverAddress_.Text(); }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    void Listen(QenRoom* room);
    void StopListening();
    LobbyClient* Client() const;
    void CreateOnFirstServer();

    QenGameRoom* gameRoom_ = nullptr;
    QenRoom* listening_ = nullptr;
    Str gameName_, mapName_, password_, serverAddress_;
    uint32_t gameType_ = 0;
    uint32_t careerFlag_ = 0;
    uint16_t groupId_ = 0xFFFF;
    uint32_t playerSlots_ = 0;
};

class QenJoinGameStatus : public StatusPrompt {
public:
    QenJoinGameStatus(const char* background, GameSize size, uint32_t fillColour);
    ~QenJoinGameStatus() override;
    const char* GetClassName() const override { return "QenJoinGameStatus"; }

    void Start(const char* gameName, const char* password, QenGameRoom* gameRoom, const RegisteredObject* owner,
               uint32_t successCode, uint32_t cancelCode, uint32_t failureCode);
    // The group socket's relayed messages, then the lobby client's events.
    void Update() override;
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;
    void OnCancel() override;
    void OnOkay() override;

    // A relayed join reply; the sender is the routing id the service named.
    void OnJoinReply(const uint8_t* payload, uint32_t length, uint32_t routingSender);
    // Waits for the host's reply to a request that went out another way (replays and fuzzing).
    void AwaitReply(uint16_t hostId) {
        hostId_ = hostId;
        requestSent_ = true;
        listening_ = true;
    }
    bool RequestSent() const { return requestSent_; }
    bool Listening() const { return listening_; }
    uint16_t HostId() const { return hostId_; }
    QenSocket* HostSocket() const { return toHost_; }
    QenSocket* GroupSocket() const { return toGroup_; }

private:
    void StopListening();
    void ReleaseSockets();
    LobbyClient* Client() const;
    void SendJoinRequest();

    QenGameRoom* gameRoom_ = nullptr;
    bool listening_ = false;
    Str gameName_, password_;
    QenSocket* toHost_ = nullptr;
    QenSocket* toGroup_ = nullptr;
    bool requestSent_ = false;
    // The listing's host at the time the request went.
    uint16_t hostId_ = 0;
    // Where the success record goes.
    PromptOwner owner_;
    uint32_t successCode_ = 0;
};

void RegisterGameStatusScreens();

} // namespace lobby
