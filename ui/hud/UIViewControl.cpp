#include "ui/hud/UIViewControl.h"

#include <algorithm>

#include "engine/math/GTransform.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIViewElement.h"

namespace {
constexpr float kPitchLimit = 1.5533431f;
} // namespace

UIViewControl::UIViewControl(HudRoot& root, int32_t id, float heading) : HudElement(root, id), heading_(heading) {}

void UIViewControl::SetViewAngles(float heading, float pitch) {
    heading_ = heading;
    pitch_ = std::clamp(pitch, -kPitchLimit, kPitchLimit);
}

GVector UIViewControl::TargetFrom(const GVector& eye, float heading, float pitch) {
    GTransform view;
    view.SetIdentity();
    view.RotateX(pitch);
    view.RotateY(heading);
    view.Translate(eye.x, eye.y, eye.z);
    GVector target;
    view.TransformPoint(target, GVector{0, 0, 1});
    return target;
}

void UIViewControl::Draw() {
    if (!IsVisible()) return;
    auto* view = dynamic_cast<UIViewElement*>(Root().FindHudElement(0));
    if (!view) return;
    const GVector eye = Root().PlayerEyePoint();
    view->RenderView(eye, TargetFrom(eye, heading_, pitch_), 0.0f);
}
