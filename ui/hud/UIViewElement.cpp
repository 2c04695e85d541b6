/*
 * Renders a 3-D picture, either the main view or a secondary one with its own viewport, and tints
 * it with timed screen effects. AddEffect queues effects, Update ages them and drops the finished
 * ones, and RenderView applies them before it sets the camera and draws the scene. The colour
 * scale they set belongs to the game rather than to one view, so the last call decides it.
 */
#include "ui/hud/UIViewElement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/GEngine.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIViewControl.h"

namespace {

constexpr int32_t kButtonIncViewSize = 40;
constexpr int32_t kButtonDecViewSize = 41;
constexpr float kHandsUpShift = 7.0f;
constexpr float kCameraNear = 1.0f;
constexpr float kCameraFar = 1500.0f;
constexpr float kCameraFieldOfView = 1.0472f;
// The most objects one frame hands the renderer.
constexpr int32_t kRenderObjectRoom = 1024;

// Rounds before clamping: 99.6 becomes 100, and 300 becomes 255.
uint32_t Channel(float v) {
    return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L));
}

// The runtime's generator in its classic 15-bit range.
int32_t Draw15() {
    return std::rand() & 0x7FFF;
}

} // namespace

ScreenEffect::ScreenEffect(int32_t kind, int32_t amount, float now, bool software)
    : kind(kind), startTime(now) {
    switch (kind) {
    case 1: {
        // Amount 3 gives 0.375, so the effect starts at 1.5 and its rate is about -0.0053. Amount
        // 8 gives 1.0, where the start is capped at 1.75 and the rate is -0.002: stronger hits
        // fade more slowly.
        const float a = std::max(static_cast<float>(amount) * 0.125f, 0.3f);
        this->amount = a;
        value = std::min(4.0f * a, 1.75f);
        rate = -0.002f / a;
        break;
    }
    case 2:
    case 3:
        // Kinds 2 and 3 differ only in how fast they fade. Clearing green and blue leaves a red
        // tint.
        value = software ? 1.5f : 2.0f;
        rate = kind == 2 ? -0.01f : -0.5f;
        colour[1] = colour[2] = 0.0f;
        break;
    case 4: {
        // Amount 15 gives 0.5, so the start is 1.5, or 1.25 with the software renderer.
        const float a = std::clamp(static_cast<float>(amount) / 30.0f, 0.3f, 1.0f);
        this->amount = a;
        value = 1.0f + a * (software ? 0.5f : 1.0f);
        rate = -0.5f;
        colour[1] = colour[2] = 0.0f;
        break;
    }
    case 5:
        // This kind starts at normal brightness and sinks from there, darkening the picture.
        value = 1.0f;
        rate = -0.01f;
        break;
    default:
        break; // inert
    }
}

void ScreenEffect::Advance(float now) {
    // The time runs from the effect's start, not from the last call, so each step is larger than
    // the one before. At rate -0.5, calls at 0.1 s and 0.2 s take off 0.05 and then 0.10.
    const float elapsed = now - startTime;
    if (kind >= 1 && kind <= 4) {
        value += elapsed * rate;
        const bool ended = kind == 1 ? value <= 1.0f : value < 1.0f;
        if (ended) {
            // A finished effect stays in the list as kind 0 until the next Update, so that a draw
            // in between can put the colour scale back to neutral.
            kind = 0;
            colour[0] = colour[1] = colour[2] = 1.0f;
            value = 1.0f;
            rate = 0.0f;
            quadSet = false;
        }
    } else if (kind == 5) {
        // Kind 5 stops at 0 and never turns into kind 0, so Update does not remove it and the
        // picture stays dark.
        value = std::max(value + elapsed * rate, 0.0f);
    }
}

UIViewElement::UIViewElement(HudRoot& root, int32_t id, const plat::Rect& viewport, bool mainView,
                             const char* overlaySprite, const plat::Point* overlayAt)
    : HudElement(root, id), viewport_(viewport), mainView_(mainView) {
    anchor_ = mainView ? kAnchorOrigin : 1;
    HudElement::UpdateLayout();
    GEngine* engine = TheHudGame().Resources();
    if (overlaySprite && engine) overlay_ = engine->FindOrCreateSprite(overlaySprite, true);
    if (overlayAt) overlayAt_ = *overlayAt;
    TheHudGame().SetColourScale(1.0f, 1.0f, 1.0f);
}

int32_t UIViewElement::GetRenderObjects(GPolySprite** out, int32_t room) {
    if (!IsVisible()) return 0;
    int32_t n = 0;
    for (auto& effect : effects_) {
        if (n >= room) break;
        // The pointers lead into the effects themselves and hold only until Update erases the
        // effect. Growth of the list does not move them, since each effect is allocated on its
        // own.
        if (effect->quadSet) out[n++] = &effect->quad;
    }
    return n;
}

void UIViewElement::AddEffect(int32_t kind, int32_t amount) {
    // Once a kind 5 effect heads the list, nothing more is queued.
    if (!effects_.empty() && effects_.front()->kind == 5) return;
    HudGame& game = TheHudGame();
    const float now = game.GameTime();
    const bool software = game.IsSoftwareRenderer();
    if (kind != 1) {
        effects_.push_back(std::make_unique<ScreenEffect>(kind, amount, now, software));
        return;
    }
    // An amount of 1 or less shows nothing. Amount 2 queues effects of 2 and 1, and amount 3
    // queues 3, 2 and 1.
    if (amount <= 1) return;
    const bool kick = game.IsDeathmatchGame();
    auto kickView = [&] {
        auto* control = dynamic_cast<UIViewControl*>(Root().FindHudElement(1));
        if (!control) return;
        float heading = 0, pitch = 0;
        control->GetViewAngles(heading, pitch);
        // Two separate statements fix which draw goes to the heading; as call arguments their
        // order would be unspecified.
        const int32_t r1 = Draw15();
        const int32_t r2 = Draw15();
        // The heading shifts by -1.0 to 0.98 radians and the pitch by -1.0 to 0.45. SetViewAngles
        // then clamps the pitch.
        control->SetViewAngles(heading + static_cast<float>(r1 % 100 - 50) * 0.02f,
                               pitch + static_cast<float>(r2 % 30 - 20) * 0.05f);
    };
    effects_.push_back(std::make_unique<ScreenEffect>(1, amount, now, software));
    effects_.push_back(std::make_unique<ScreenEffect>(1, amount - 1, now, software));
    if (kick) kickView();
    if (amount > 2) {
        effects_.push_back(std::make_unique<ScreenEffect>(1, amount - 2, now, software));
        if (kick) kickView();
    }
}

void UIViewElement::Update() {
    if (!IsVisible()) return;
    const float now = TheHudGame().GameTime();
    for (size_t i = 0; i < effects_.size();) {
        if (effects_[i]->kind == 0) {
            // Erasing moves the next effect to this index, so i must not advance.
            effects_.erase(effects_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        effects_[i]->Advance(now);
        ++i;
    }
}

int32_t UIViewElement::OnGameButton(int32_t button, int32_t state) {
    if (state != 1) return 0;
    if (button == kButtonIncViewSize) {
        TheHudGame().GrowView();
        return 1;
    }
    if (button == kButtonDecViewSize) {
        TheHudGame().ShrinkView();
        return 1;
    }
    return 0;
}

void UIViewElement::ApplyEffects() {
    const bool software = TheHudGame().IsSoftwareRenderer();
    for (auto& effect : effects_) {
        effect->quadSet = false;
        if (effect->kind == 0) {
            TheHudGame().SetColourScale(1.0f, 1.0f, 1.0f);
            continue;
        }
        const float v = effect->value;
        // Up to 1 the value scales the picture's colours directly. Above 1 only the software
        // renderer does so; otherwise a full-screen quad carries the brightening.
        if (v <= 1.0f || software) {
            TheHudGame().SetColourScale(v * effect->colour[0], v * effect->colour[1], v * effect->colour[2]);
            continue;
        }
        TheHudGame().SetColourScale(1.0f, 1.0f, 1.0f);
        // The excess over 1 becomes the opacity: 1.5 gives alpha 100, and 2.0 gives 200.
        const uint32_t alpha = Channel(std::min((v - 1.0f) * 200.0f, 255.0f));
        effect->quadColour = alpha << 24 | Channel(effect->colour[0] * 255.0f) << 16 |
                             Channel(effect->colour[1] * 255.0f) << 8 | Channel(effect->colour[2] * 255.0f);
        effect->quadSet = true;
        const plat::Rect screen{0, 0, TheHudGame().ScreenWidth(), TheHudGame().ScreenHeight()};
        effect->quad.Set(plat::Point{0, 0}, &screen, effect->quadColour, 0, 0);
    }
}

void UIViewElement::RenderView(const GVector& eye, const GVector& target, float roll) {
    HudGame& game = TheHudGame();
    eye_ = eye;
    target_ = target;
    GVector d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // If eye and target coincide, the direction stays zero instead of being divided by zero.
    if (length > 0) d = {d.x / length, d.y / length, d.z / length};
    direction_ = d;
    if (mainView_ && game.IsHandsUp()) {
        // The eye goes ahead of the body, and further when looking down, so the body stays out of the picture.
        GVector shift{d.x * kHandsUpShift, d.y * kHandsUpShift, d.z * kHandsUpShift};
        // For a direction with y -0.8 and z 0.6, the forward shift grows from 4.2 to 9.0.
        if (d.y < 0) {
            shift.x += d.x * d.y * -10.0f;
            shift.z += d.z * d.y * -10.0f;
        }
        eye_ = {eye_.x + shift.x, eye_.y + shift.y, eye_.z + shift.z};
        // Eye and target move by the same shift, so direction_ still holds.
        target_ = {target_.x + shift.x, target_.y + shift.y, target_.z + shift.z};
    }
    ApplyEffects();
    GEngine* engine = game.Engine();
    if (!engine) return;
    engine->SetCameraRoll(roll, false);
    engine->SetCameraTarget(target_, false);
    engine->SetCameraEye(eye_);
    bool filled = false;
    if (mainView_) {
        engine->SetCameraZoom(Root().ZoomFactor());
        float yaw = 0, pitch = 0;
        DirectionToAngles(direction_, yaw, pitch);
        // The listener takes pitch before yaw, the reverse of the order in which DirectionToAngles
        // returns them.
        engine->SetListener(eye_, GVector{pitch, yaw, 0}, 0);
        // A reduced view does not cover the screen, so the whole screen is filled first and the
        // clear below is told so.
        if (game.ViewPercent() < 100) {
            engine->FillScreenRects(0, nullptr, 0);
            filled = true;
        }
    } else {
        engine->SetCameraZoom(1.0f);
        // This replaces the viewport in use, which is why this branch ends with RestoreViewport
        // and the main view can return early.
        engine->SetViewport(viewport_, kCameraNear, kCameraFar, kCameraFieldOfView);
    }
    engine->ClearViewport(0, filled ? 0 : 1, 1);
    if (overlay_) engine->BlitSprite(engine->screenSprite, overlay_, &overlayAt_, nullptr);
    std::vector<GRenderable*> objects(kRenderObjectRoom);
    int32_t count = game.CollectRenderObjects(objects.data(), kRenderObjectRoom);
    // The clamp keeps RenderScene within the array whatever count comes back.
    count = std::clamp(count, 0, kRenderObjectRoom);
    if (const ResourceHandle scene = game.Scene()) engine->RenderScene(scene, objects.data(), count, nullptr, 0);
    // The HUD's quads lie over the main picture.
    if (mainView_) {
        Root().RenderQuads();
        return;
    }
    // Orders aimed through the picture's reticle take its direction.
    if (IsAiming()) {
        int32_t x = 0, y = 0;
        GetAimPoint(x, y);
        GVector ray;
        // If no ray results, the previous aim heading and pitch stay in force.
        if (game.AimRayThrough(static_cast<float>(x), static_cast<float>(y), ray)) {
            float heading = 0, pitch = 0;
            DirectionToAngles(ray, heading, pitch);
            SetAimHeading(heading);
            SetAimPitch(pitch);
        }
    }
    // The next drawer gets the application's whole 3-D viewport back.
    game.RestoreViewport();
}
