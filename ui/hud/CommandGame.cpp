/*
 * Answers the questions of the command menu and the order queue from the running application, and
 * keeps the choice of who answers. AppCommandGame holds no state: each call looks up the client,
 * the application or the HUD again and falls back to null, 0, false or an empty text, or does
 * nothing, when one is absent. Player calls first check that the entity is a Char. Callers reach
 * it through TheCommandGame, which prefers the object given to SetCommandGame.
 */
#include "ui/hud/CommandGame.h"

#include <algorithm>

#include "engine/DebugPrint.h"
#include "game/app/GameApp.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"
#include "game/data/StringLookup.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/HudShellElements.h"

namespace {

constexpr int32_t kMaxCompliance = 3;
constexpr float kComplianceSeconds = 4.0f;
constexpr int32_t kChatEntryId = 16;

// Keeps the interface's promise that texts are never null.
const char* OrEmpty(const char* text) {
    return text ? text : "";
}

class AppCommandGame : public CommandGame {
public:
    float GameTime() override { return TheEntityApp().GameTime(); }
    GameEntity* LocalPlayer() override {
        EntityClientGame* client = TheClientGame();
        return client ? client->GetLocalPlayerChar() : nullptr;
    }
    void SendOrder(GameEntity& player, int32_t command, const EntityHandle& target, const EntityHandle& door,
                   const GVector& point, uint8_t red, uint8_t blue) override {
        // An entity that is not a Char gets no order, and the caller is not told.
        auto* c = dynamic_cast<Char*>(&player);
        if (!c) return;
        c->SetAICommand(static_cast<uint8_t>(command), target, door, point, red, blue);
        // The log packs the two team bytes into one number: red 1 and blue 2 print as 18.
        DebugPrint("Order %d into the player's order fields, team %d\n", static_cast<int>(command), red * 16 + blue);
    }
    void ShowQuitPrompt() override {
        if (GameApp* app = TheGameApp()) app->ShowQuitPrompt();
    }
    float PlayDialog(const char* first, const char* second, const char* third, int32_t speakerId,
                     int32_t destination, int32_t friendly) override {
        // The leading :: picks the free function over this method of the same name. Destination
        // and friendly are cut to one byte on the way.
        return ::PlayDialog(first, second, third, static_cast<uint32_t>(speakerId), nullptr, 0,
                            static_cast<uint8_t>(destination), static_cast<uint8_t>(friendly));
    }
    // Through the HUD's chat entry (element 16), which sends the line with its sound.
    void SendChatLine(const char* text, const char* sound, int32_t destination) override {
        // Looked up on each call, since the HUD may not exist; without it, or without a chat entry
        // under that number, the line is dropped.
        HudRoot* root = HudRoot::Current();
        if (auto* chat = root ? dynamic_cast<UIChatEntry*>(root->FindHudElement(kChatEntryId)) : nullptr)
            chat->Send(text ? text : "", sound, destination);
    }
    int32_t QueuedSpeechLines(GameEntity& player) override {
        auto* c = dynamic_cast<Char*>(&player);
        const SpeechQueue* queue = c ? c->Body().GetSpeechQueue() : nullptr;
        return queue ? queue->Count() : 0;
    }
    int32_t ComplianceLevel(GameEntity& player) override {
        auto* c = dynamic_cast<Char*>(&player);
        return c ? c->mComplianceLevel.value : 0;
    }
    void RaiseCompliance(GameEntity& player) override {
        auto* c = dynamic_cast<Char*>(&player);
        if (!c) return;
        // The sum is made as an int and capped before it is narrowed, so a level of 3 stays 3.
        c->mComplianceLevel.value = static_cast<uint8_t>(std::min<int32_t>(c->mComplianceLevel.value + 1, kMaxCompliance));
        c->mComplianceLevel.MarkChanged();
        // Stores an end time, not a length: raised at 10 seconds it reads 14. A raise at the top
        // level still starts the time afresh.
        c->mComplianceTime.value = GameTime() + kComplianceSeconds;
        c->mComplianceTime.MarkChanged();
    }
    // Without the :: this would call itself without end.
    const char* LookupString(const char* key) override { return OrEmpty(::LookupString(key)); }
    Font* GetFont(const char* name) override {
        GameApp* app = TheGameApp();
        return app ? app->GetFont(name) : nullptr;
    }
    bool IsMultiplayer() override { return ::IsMultiplayer(); }
    bool IsTeamGameType() override { return ::IsTeamGameType(); }
    bool CommandsAllowed() override {
        GameApp* app = TheGameApp();
        return TutorialAllowsAI() && app && app->aiEnabled;
    }
    const char* CustomChatName(int32_t page, int32_t slot) override {
        GameApp* app = TheGameApp();
        return app ? OrEmpty(app->prefs.GetCustomChatName(page, slot)) : "";
    }
    const char* CustomChatText(int32_t page, int32_t slot) override {
        GameApp* app = TheGameApp();
        return app ? OrEmpty(app->prefs.GetCustomChatText(page, slot)) : "";
    }
    const char* CustomChatSound(int32_t page, int32_t slot) override {
        GameApp* app = TheGameApp();
        return app ? OrEmpty(app->prefs.GetCustomChatSound(page, slot)) : "";
    }
    int32_t CustomChatSendTo(int32_t page, int32_t slot) override {
        GameApp* app = TheGameApp();
        return app ? app->prefs.GetCustomChatSendTo(page, slot) : 0;
    }
};

AppCommandGame sAppGame;
// Null means that sAppGame answers.
CommandGame* sGame = nullptr;

} // namespace

// Only the pointer is kept: the caller still owns the object and must put back null or another one
// before destroying it.
void SetCommandGame(CommandGame* game) {
    sGame = game;
}

CommandGame& TheCommandGame() {
    // Chosen on each call, so a reference kept from earlier does not follow a later
    // SetCommandGame.
    return sGame ? *sGame : sAppGame;
}
