#include "ui/hud/HudShellElements.h"

#include "ui/hud/HudGame.h"

namespace {

const plat::Rect kTextBox{0, 0, 150, 21};
const plat::Point kNoOffset{0, 0};

} // namespace

UITutorialText::UITutorialText(HudRoot& root, int32_t id, const char* fontName, const plat::Rect& box)
    : HudElement(root, id), fontName_(fontName ? fontName : ""), box_(box) {}

UICompass::UICompass(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile, int32_t team)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset), team_(team) {}

UITargetIndicator::UITargetIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile, int32_t team)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset), team_(team) {}

UIOfficerCamera::UIOfficerCamera(HudRoot& root, int32_t id, GameEntity& officer, int32_t gameButton, int32_t other)
    : HudElement(root, id), officer_(officer), gameButton_(gameButton), other_(other) {
    Hide();
}

UIThrowMeter::UIThrowMeter(HudRoot& root, int32_t id, const char* layoutFile)
    : UIIndicator(root, id, kIndProgress, layoutFile, kTextBox, 2, kNoOffset) {}

void UIThrowMeter::Open(int32_t itemIndex) {
    calls_.push_back("open " + std::to_string(itemIndex));
}

void UIThrowMeter::Release() {
    calls_.push_back("release");
}

UIProgressGauge::UIProgressGauge(HudRoot& root, int32_t id, const char* layoutFile)
    : UIIndicator(root, id, kIndProgress, layoutFile, kTextBox, 2, kNoOffset) {}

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

UINetGraph::UINetGraph(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset) {
    Show();
}
