#pragma once
// The online games screen: the games hosted in the current chat room, with
// joining one (through the join-game status screen), its details, pinging
// the hosts, hosting a new game and the way to the online career games. A
// joined or hosted game becomes a session record that goes to the owner (the
// hub), which starts the mission set-up with it.
#include <cstdint>
#include <memory>

#include "game/app/SessionStart.h"
#include "game/entity/NetTransport.h"
#include "net/lobby/QenLobbyChatPrompt.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PasswordPrompt.h"

class GameListScreen;

namespace lobby {

inline constexpr uint32_t kGamesJoin = 16301;
inline constexpr uint32_t kGamesCreate = 16302;
inline constexpr uint32_t kGamesInfo = 16303;
inline constexpr uint32_t kGamesPing = 16304;
inline constexpr uint32_t kGamesCareer = 16305;
inline constexpr uint32_t kGamesPasswordGiven = 16306;
inline constexpr uint32_t kGamesPasswordCancelled = 16307;
inline constexpr uint32_t kGamesJoined = 16310;
inline constexpr uint32_t kGamesJoinFailed = 16311;
inline constexpr uint32_t kGamesHosted = 19000;
inline constexpr const char* kFirewallNoticeFont = "Hel_12pt_blue";

// Posts an owned record to the owner: delivered, the receiver sees it with its flagged size (EventRecord);
// either way the record and the references it holds go with the message.
void PostOwnedRecord(const PromptOwner& owner, uint32_t code, std::unique_ptr<AppEventRecord> record, uint32_t size);
// The session record of a posted 16007, taken over with its references (the posted one keeps none); null
// when the message carries none.
std::unique_ptr<SessionStartParams> TakeSessionRecord(uintptr_t argument1, uintptr_t argument2);

// The career screen that the games screen opens reports its prepared games to the hub with the code.
class CareerTargetScreen {
public:
    virtual ~CareerTargetScreen() = default;
    virtual void SetResultTarget(const PromptOwner& target, uint32_t resultCode) = 0;
};

class QenLobbyGamesPrompt : public EPrompt, public HubChildScreen {
public:
    QenLobbyGamesPrompt(const char* background, GameSize size, uint32_t fillColour);
    ~QenLobbyGamesPrompt() override;
    const char* GetClassName() const override { return "QenLobbyGamesPrompt"; }
    int32_t AddControl(SpriteControl* control) override;
    void OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t, uintptr_t, uint32_t) override {}
    void Update() override;

    // The hub and the code it is told a prepared game with.
    void SetOwner(const RegisteredObject* owner, uint32_t resultCode);
    void SetHubOwner(const RegisteredObject* hub, uint32_t resultCode) override {
        SetOwner(hub, resultCode ? resultCode : kHubStartSession);
    }
    // The chat room's hosted games in the games list.
    void AttachHostedGames(::QenRoom& chatRoom) override;
    GameListScreen* GameList() const { return games_; }
    SpriteControl* JoinButton() const { return join_; }
    SpriteControl* PingButton() const { return ping_; }
    SpriteControl* InfoButton() const { return info_; }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    void Join(bool askPassword);
    void Host(const char* line);
    void OpenCareer(const char* line);
    void Hosted(const uint8_t* block, uint32_t size);
    void Joined(uintptr_t argument1, uintptr_t argument2);

    PromptOwner owner_;
    uint32_t resultCode_ = kHubStartSession;
    GameListScreen* games_ = nullptr;
    SpriteControl* join_ = nullptr;
    SpriteControl* ping_ = nullptr;
    SpriteControl* info_ = nullptr;
    PasswordRequest password_;
};

void RegisterQenGamesScreen();

} // namespace lobby
