/*
 * Drives two frame-based gauges for the held tool. The throw meter opens for one item, lets the
 * two throw buttons pin its frame, and on release turns that frame into a strength for the
 * player's character. The progress gauge instead takes its frame from the inventory's use progress
 * on each visible update.
 */
#include "ui/hud/UIThrowMeter.h"

#include <algorithm>

#include "game/characters/Char.h"
#include "game/characters/CharInventory.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"

namespace {

const plat::Rect kMeterBox{0, 0, 150, 21};
const plat::Point kNoOffset{0, 0};
constexpr int32_t kButtonHalfThrow = 48;
constexpr int32_t kButtonFullThrow = 49;
constexpr float kReopenGap = 2.0f;
constexpr int32_t kHalfFrame = 5;

} // namespace

UIThrowMeter::UIThrowMeter(HudRoot& root, int32_t id, const char* layoutFile)
    : UIIndicator(root, id, kIndProgress, layoutFile, kMeterBox, 2, kNoOffset) {
    const int32_t throwTime = std::max(1, TheHudGame().ConfigInt("UIThrowTime", 20));
    // The setting counts tenths of a second for the whole sweep: 20 with 10 frames gives 20 / 100
    // = 0.2 s a frame, 2 s in all.
    if (frameCount_ > 0) frameTime_ = static_cast<float>(throwTime) / (static_cast<float>(frameCount_) * 10.0f);
    // Release stamps lastReset_ with the current time, so the backdating has to follow it.
    Release();
    // A meter just made may open at once.
    lastReset_ = -kReopenGap - 1.0f;
}

void UIThrowMeter::Open(int32_t itemIndex) {
    if (!(TheHudGame().GameTime() - lastReset_ > kReopenGap)) return;
    item_ = static_cast<int16_t>(itemIndex);
    currentFrame_ = 0;
    nextFrameTime_ = 0.0f;
    Show();
}

void UIThrowMeter::Release() {
    // The strength derives from currentFrame_, so it must be handed over before the frame is
    // reset; afterwards it would read 10.
    if (Char* player = Root().PlayerChar()) player->SetUseStrength(static_cast<uint8_t>(Strength()));
    if (frameCount_ > 0) currentFrame_ = 0;
    halfThrow_ = fullThrow_ = 0;
    lastReset_ = TheHudGame().GameTime();
    Hide();
}

int32_t UIThrowMeter::OnGameButton(int32_t button, int32_t state) {
    if (button == kButtonHalfThrow) halfThrow_ = state == 1 ? 1 : 0;
    if (button == kButtonFullThrow) fullThrow_ = state == 1 ? 1 : 0;
    return 0;
}

void UIThrowMeter::Update() {
    UIIndicator::Update();
    if (!IsVisible()) return;
    const Char* player = Root().PlayerChar();
    // Switching to another item ends the throw; without a player character the meter stays up.
    if (player && player->GetHeldItemIndex() != item_) {
        Release();
        return;
    }
    // The half button wins when both are held: frame 5 means strength 60. With five frames or
    // fewer it is ignored and the full button decides.
    if (halfThrow_ && frameCount_ > kHalfFrame)
        currentFrame_ = kHalfFrame;
    else if (fullThrow_ && frameCount_ > 0)
        currentFrame_ = frameCount_ - 1;
}

UIProgressGauge::UIProgressGauge(HudRoot& root, int32_t id, const char* layoutFile)
    : UIIndicator(root, id, kIndProgress, layoutFile, kMeterBox, 2, kNoOffset) {
    Hide();
}

void UIProgressGauge::Update() {
    UIIndicator::Update();
    if (!IsVisible() || frameCount_ <= 0) return;
    Char* player = Root().PlayerChar();
    const int32_t v = player ? player->Inventory().GetUseProgress() : 0;
    // With 10 frames, progress 57 gives frame 5, and 100 gives 10, clamped to 9. A negative
    // progress leaves the frame alone.
    if (v >= 0) currentFrame_ = std::clamp(v / frameCount_, 0, frameCount_ - 1);
}

void UIProgressGauge::SetFrame(int32_t frame) {
    if (frame >= 0 && frame < frameCount_) currentFrame_ = frame;
}

bool UIProgressGauge::IsAtLastFrame() const {
    return currentFrame_ == frameCount_ - 1;
}

void UIProgressGauge::ResetFrame(int32_t keep) {
    if (keep && (IsAtLastFrame() || frameCount_ == 0)) return;
    currentFrame_ = 0;
}

void UIProgressGauge::BeginCharge(int32_t itemIndex, int32_t keep) {
    chargeItem_ = itemIndex;
    Show();
    ResetFrame(keep);
}

void UIProgressGauge::EndCharge(int32_t keep) {
    ResetFrame(keep);
    Hide();
}
