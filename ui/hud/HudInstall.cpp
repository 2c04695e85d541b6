/*
 * Routes the game's HUD requests to whichever HudRoot is alive. Installing hands two process-long
 * objects to the game side: the service below and the character view behind the quit prompt and
 * take-over. The service stores no root of its own: each request looks up HudRoot::Current()
 * afresh, so it keeps working as roots come and go. Without a root, commands do nothing and
 * queries give a fixed fallback.
 */
#include "ui/hud/HudInstall.h"

#include "game/app/PlayerCharacters.h"
#include "game/entity/GameEntity.h"
#include "game/entity/HudService.h"
#include "ui/hud/HeadlessOrderDriver.h"
#include "ui/hud/HudPlayerCharacters.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/Indicators.h"
#include "ui/hud/UIMissionStatus.h"
#include "ui/hud/UINetGraph.h"

namespace {

// The client game owns the roots (they are layers); the service acts on the
// one that lives.
class HudRootService : public HudService {
public:
    void Show() override {
        if (HudRoot* root = HudRoot::Current()) root->Show();
    }
    void Hide() override {
        if (HudRoot* root = HudRoot::Current()) root->Hide();
    }
    UIElement* CreateHudRoot(GameEntity& character) override {
        // Tested before the order driver is attached, so a refused entity leaves no layer behind.
        if (!character.IsCharacter()) return nullptr;
        // A scripted run's orders go beside the HUD, in a layer of their own.
        AttachHeadlessOrderDriver();
        // The new root registers itself as current at the end of its constructor; the caller takes
        // ownership of the pointer.
        return new HudRoot(character);
    }
    int32_t GetMode() const override {
        const HudRoot* root = HudRoot::Current();
        // The fallback 0 is the same number a root with role 0 gives, so it does not tell whether
        // a HUD exists.
        return root ? static_cast<int32_t>(root->Role()) : 0;
    }
    void OnGameButton(int32_t button, int32_t state) override {
        if (HudRoot* root = HudRoot::Current()) root->HandleGameButton(button, state);
    }
    int32_t GetTeamModeElementMode() const override {
        const HudRoot* root = HudRoot::Current();
        // Element 7 is built only when the layout has a mode entry. A missing root, a missing
        // element or one of another type ends as -1.
        const auto* mode = root ? dynamic_cast<const UIModeIndicator*>(root->FindHudElement(7)) : nullptr;
        return mode ? mode->Mode() : -1;
    }
    void ResetTeamModeElement() override {
        HudRoot* root = HudRoot::Current();
        if (auto* mode = root ? dynamic_cast<UIModeIndicator*>(root->FindHudElement(7)) : nullptr)
            mode->RestoreDynamic();
    }
    void ShowBriefing(const uint8_t* header, const uint8_t* summaries, uint32_t count, int32_t flag) override {
        HudRoot* root = HudRoot::Current();
        if (auto* status = root ? dynamic_cast<UIMissionStatus*>(root->FindHudElement(12)) : nullptr)
            status->ShowBriefing(header, summaries, count, flag);
    }
    void AddChatLine(const char* text, int32_t senderSlot, int32_t flag) override {
        // Any nonzero flag becomes 1, which lets the line through even while the player is down.
        if (HudRoot* root = HudRoot::Current()) root->AddChatLine(text, senderSlot, static_cast<uint8_t>(flag != 0));
    }
    // The client game's network measurements go to the registered network graph.
    bool HasNetStatsGraph() const override { return UINetGraph::Registered() != nullptr; }
    void SetNetGraphBar(uint32_t colour, uint16_t value) override { SetClientNetGraphSample(colour, value); }
};

HudRootService sService;

} // namespace

void InstallHud() {
    SetHudService(&sService);
    SetPlayerCharacters(&HudPlayerCharacters());
}

void UninstallHud() {
    SetHudService(nullptr);
    SetPlayerCharacters(nullptr);
}
