#pragma once
// The debrief after a mission, built by a debrief script. Beyond its script's
// controls it hides controls by game kind and role, carries the players' chat,
// lets the host choose the next map (shown to every player), and leads out:
// to the lobby or set-up, to the main menu, to the next game, or to a restart
// with the same players. In a network game the host decides and the other
// machines follow its messages.
#include <cstdint>

#include "ui/prompts/EPrompt.h"

class SpriteControl;
class TextControl;
class NetInbox;
struct MapData;
class PlayerInfo;

class DebriefPrompt : public EPrompt {
public:
    enum : uint32_t {
        kToLobby = 26000,
        kToMainMenu = 26001,
        kNextGame = 26002,
        kRestart = 26003,
        kNextMap = 26004,
        kPreviousMap = 26005,
        kChatUp = 26006,
        kChatDown = 26007,
        kChatLine = 200000,
    };
    static constexpr uint32_t kMapBroadcastGapMs = 2000;
    static constexpr uint32_t kMapNameBytes = 32;

    DebriefPrompt(const char* background, GameSize size, uint32_t fillColour);
    ~DebriefPrompt() override;

    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;
    void Update() override;
    void OnPushed() override;
    // Gives the front end its own mode back, whichever way the debrief is left.
    void OnClose() override;
    int32_t RunPromptCommand(const char* text) override;
    const char* GetClassName() const override { return "DebriefPrompt"; }
    int32_t AddControl(SpriteControl* control) override;

    // Sends one message of the type to every other player still in the game that has a link.
    void SendToPlayers(int32_t type, const void* data, uint32_t size, const void* extra, uint32_t extraSize,
                       int32_t mode);

    // The chosen map (corrected index stored); null without maps.
    const MapData* ChosenMap();
    int32_t MapIndex() const { return mapIndex_; }
    bool ChatDisabled() const { return chatDisabled_ != 0; }
    bool MapChoiceChanged() const { return mapChoiceChanged_ != 0; }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    bool IsPlayable(const MapData* map);
    bool HostedCampaign();
    void ShowMap(const MapData* map);
    // Steps the choice by one until a playable map comes; false (nothing changed) when none is.
    bool StepMap(int32_t step);
    void LeaveToLobby(bool tellPlayers);
    void StartNextGame();
    void Restart();
    void OnChatLine(const char* text);
    void OnLoss(const char* key);
    // A player that left: marked, its links dropped, the line shown, the notice passed on.
    void PlayerLeft(PlayerInfo& player);
    // The message came over this machine's link to the host (a player's view).
    bool FromHost(uintptr_t connection) const;

    uint32_t chatDisabled_ = 0;
    SpriteControl* chatList_ = nullptr;
    SpriteControl* chatEntry_ = nullptr;
    uint32_t mapChoiceChanged_ = 0;
    uint32_t lastMapBroadcast_ = 0;
    SpriteControl* estabPicture_ = nullptr;
    TextControl* shortNameText_ = nullptr;
    int32_t mapIndex_ = -1;
    uint8_t dropSharedChat_ = 0;
    uint8_t lossHandled_ = 0;
    std::unique_ptr<NetInbox> inbox_;
};

// The debrief scripts lay out 800x600 panels: the debrief runs in that mode, so the
// window scales the panel as it scales the menus, instead of a small panel in the
// middle of the front end's large one.
inline constexpr GameSize kDebriefModeSize{800, 600};

// Chooses the debrief script for the finished game and runs it.
void RunDebriefScriptOfGame();
// Registers the prompt class "DebriefPrompt".
void InstallDebriefPrompt();
