/*
 * Turns changes in the player's health into effects, speech, pictures and a dying tone. The health
 * meter compares the current health with the value it stored on the last update, then picks its
 * picture and beat from the new one; while element 4 is visible it falls back to its first
 * picture. The death meter settles its visibility in Update, but its tone and line advance only in
 * Draw, so both stand still while it is hidden.
 */
#include "ui/hud/UIMeters.h"

#include <algorithm>

#include "engine/GEngine.h"
#include "game/app/PromptBase.h"
#include "game/characters/Char.h"
#include "platform/constants.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIViewElement.h"

namespace {

const plat::Rect kMeterBox{0, 0, 150, 21};
const plat::Point kNoOffset{0, 0};
constexpr int32_t kHealthyFrom = 16;
constexpr int32_t kFullHealth = 100;
constexpr float kBeepTime = 0.5f;
constexpr int32_t kFadeStep = 5;
constexpr float kSweepTime = 0.05f;
constexpr int32_t kSweepStep = 10;
constexpr uint32_t kLineColour = 0x0000FF;

int32_t PlayerHealth(HudRoot& root) {
    return root.Player().GetHealth();
}

UIViewElement* MainView(HudRoot& root) {
    return dynamic_cast<UIViewElement*>(root.FindHudElement(0));
}

} // namespace

UIHealthMeter::UIHealthMeter(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIIndicator(root, id, kind, layoutFile, kMeterBox, 2, kNoOffset),
      lastHealth_(static_cast<int16_t>(PlayerHealth(root))) {
    Hide();
}

void UIHealthMeter::Update() {
    HudGame& game = TheHudGame();
    HudRoot& root = Root();
    const int32_t h = PlayerHealth(root);
    const int32_t p = lastHealth_;
    UIViewElement* view = MainView(root);
    // Fires only on the update that crosses the threshold: 20 to 15 adds the effect, 15 to 10 does
    // not.
    if (p >= kHealthyFrom && h < kHealthyFrom && view) view->AddEffect(2, 0);
    lastHealth_ = static_cast<int16_t>(h);
    const auto loss = static_cast<int16_t>(p - h);
    const bool down = root.PlayerIsDown();
    if (loss > 0 && !down) {
        if (view) view->AddEffect(4, loss);
        // Life support's steady drain is no hit.
        const bool drain = game.IsLifeSupportOn() && loss == game.ConfigInt("DeathmatchDieRate", 5);
        if (!drain) root.PlayShotSpeech();
    }
    if (root.ViewedOfficerConscious() && down) {
        Hide();
        UIIndicator::Update();
        return;
    }
    if (h != kFullHealth) {
        Show();
        // Health 47 gives picture 4. A health of -10 or less gives a negative index, which fails
        // the test and leaves the picture as it was.
        const int32_t picture = h / 10;
        if (picture >= 0 && picture < spriteCount_ && sprites_[picture]) currentSprite_ = static_cast<int16_t>(picture);
        frameTime_ = static_cast<float>(h) * 0.01f;
        if (HudElement* death = root.FindHudElement(4); death && death->IsVisible()) {
            loops_ = 0;
            if (spriteCount_ >= 1) currentSprite_ = 0;
        }
        UIIndicator::Update();
        return;
    }
    Hide();
    UIIndicator::Update();
}

UIDeathMeter::UIDeathMeter(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIIndicator(root, id, kind, layoutFile, kMeterBox, 2, kNoOffset) {
    // A virtual call in the base constructor cannot reach this class's override, so the line's
    // start is worked out here.
    UpdateLayout();
}

void UIDeathMeter::UpdateLayout() {
    UIIndicator::UpdateLayout();
    const plat::Point at = GetPosition();
    lineRight_ = at.x;
    lineY_ = at.y + frameHeight_ - 7;
    lineLeft_ = at.x - 1;
}

UIDeathMeter::~UIDeathMeter() {
    StopFlatline();
}

// The handle is kept after the stop, and flatlineStopped_ bars both a second stop and a new start
// in Draw. Before the tone has started the flag stays false, so an early key press does not
// silence the tone to come.
void UIDeathMeter::StopFlatline() {
    if (flatline_ && !flatlineStopped_) TheHudGame().StopSound(flatline_);
    flatlineStopped_ = flatline_ != 0;
}

void UIDeathMeter::Update() {
    HudGame& game = TheHudGame();
    if (game.IsPaintballGame()) {
        Hide();
        return;
    }
    if (Root().PlayerIsDown() && !Root().ViewedOfficerConscious())
        Show();
    else
        Hide();
    UIIndicator::Update();
}

void UIDeathMeter::Draw() {
    HudGame& game = TheHudGame();
    if (!IsVisible() || game.IsTutorial()) return;
    UIIndicator::Draw();
    const float now = game.GameTime();
    GEngine* engine = game.Resources();
    // Volume 100 less 5 a beat reaches 0 on the twentieth, which stops the tone. While the meter's
    // own sound still plays, a beat passes without a step.
    if (now - lastBeep_ > kBeepTime) {
        lastBeep_ = now;
        const bool ownSoundPlaying = engine && soundInstance_ && !engine->IsSoundDone(soundInstance_);
        if (!ownSoundPlaying && !flatlineStopped_) {
            if (!flatline_) flatline_ = game.StartSound("Flatline", true, 100);
            volume_ -= kFadeStep;
            if (volume_ < 1) {
                volume_ = 0;
                StopFlatline();
            } else if (flatline_) {
                game.SetSoundVolume(flatline_, volume_);
            }
        }
    }
    if (GEngine* screen = game.Engine()) {
        const plat::Rect line{lineLeft_, lineY_, lineRight_, lineY_ + 1};
        screen->FillSprite(screen->screenSprite, EngineColour(kLineColour), &line, 1.0f);
    }
    if (now - lastSweep_ > kSweepTime) {
        lastSweep_ = now;
        // The left end goes 25, 15, 5, 0 and stays there; the right end is fixed, so the line
        // grows.
        if (lineLeft_ > 0) lineLeft_ = std::max(0, lineLeft_ - kSweepStep);
    }
}

int32_t UIDeathMeter::OnKeyDown(uint32_t key, uint32_t) {
    if (IsVisible() && (key == plat::VK_RETURN || key == plat::VK_SPACE || key == plat::VK_ESCAPE)) StopFlatline();
    return 0;
}
