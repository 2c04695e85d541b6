#pragma once
// What the command menu and the order queue ask of the running game: the
// clock, the player's character and its voice, the radio, the quit prompt,
// texts, fonts and the game's settings. The application's answers are the
// default; tests put in a fake.
#include <cstdint>

#include "engine/math/GVector.h"

class EntityHandle;
class Font;
class GameEntity;

class CommandGame {
public:
    virtual ~CommandGame() = default;
    virtual float GameTime() = 0;
    // The client game's local player character, or null.
    virtual GameEntity* LocalPlayer() = 0;
    // Writes the order into the player's replicated order fields.
    virtual void SendOrder(GameEntity& player, int32_t command, const EntityHandle& target, const EntityHandle& door,
                           const GVector& point, uint8_t red, uint8_t blue) = 0;
    virtual void ShowQuitPrompt() = 0;
    // Queues the radio line; the game time at which it ends, 0 when nothing is played.
    virtual float PlayDialog(const char* first, const char* second, const char* third, int32_t speakerId,
                             int32_t destination, int32_t friendly) = 0;
    // A custom chat line, with the radio destination it is sent to.
    virtual void SendChatLine(const char* text, const char* sound, int32_t destination) = 0;
    // Lines waiting in the player's speech queue.
    virtual int32_t QueuedSpeechLines(GameEntity& player) = 0;
    virtual int32_t ComplianceLevel(GameEntity& player) = 0;
    // One more, up to 3, for the next 4 seconds.
    virtual void RaiseCompliance(GameEntity& player) = 0;
    // Never null.
    virtual const char* LookupString(const char* key) = 0;
    virtual Font* GetFont(const char* name) = 0;
    virtual bool IsMultiplayer() = 0;
    virtual bool IsTeamGameType() = 0;
    // Outside the tutorial, and with the AI on.
    virtual bool CommandsAllowed() = 0;
    // The player's custom chat line (page, slot 1-9); texts never null.
    virtual const char* CustomChatName(int32_t page, int32_t slot) = 0;
    virtual const char* CustomChatText(int32_t page, int32_t slot) = 0;
    virtual const char* CustomChatSound(int32_t page, int32_t slot) = 0;
    virtual int32_t CustomChatSendTo(int32_t page, int32_t slot) = 0;
};

// Null puts the application's answers back.
void SetCommandGame(CommandGame* game);
// Never null.
CommandGame& TheCommandGame();
