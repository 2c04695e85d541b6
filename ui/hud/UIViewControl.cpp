/*
 * Turns the player's mouse and button input into view angles and input-word bits, and renders the
 * main picture from those angles. Button events either set bits at once or change the held
 * movement keys, which Update turns into bits on each pass. AfterViewUpdate reads the cursor's
 * distance from the viewport centre as mouse travel and then recentres it. Draw passes the eye,
 * the target and the lean to element 0.
 */
#include "ui/hud/UIViewControl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/math/GTransform.h"
#include "game/characters/Char.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/HudShellElements.h"
#include "ui/hud/Indicators.h"
#include "ui/hud/UIViewElement.h"

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

enum : int32_t {
    kCrouch = 3,
    kStand = 4,
    kCrouchToggle = 5,
    kLeanLeft = 7,
    kLeanRight = 8,
    kNoLean = 9,
    kTempLeanLeft = 10,
    kTempLeanRight = 11,
    kUp = 12,
    kDown = 13,
    kRight = 14,
    kLeft = 15,
    kReload = 18,
    kFlashlight = 20,
    kTempCrouch = 46,
};

constexpr uint32_t kInputStop = 0x4000;
constexpr uint32_t kInputReload1 = 0x80000;
constexpr uint32_t kInputReload2 = 0x100000;
constexpr uint32_t kInputFlashlight = 0x200000;

// Keeps an angle within one full turn either way, not within 0 to two pi: 7.0 becomes about 0.717,
// while -3.0 stays as it is.
float Wrap(float angle) {
    while (angle > kTwoPi)
        angle -= kTwoPi;
    while (angle < -kTwoPi)
        angle += kTwoPi;
    return angle;
}

} // namespace

UIViewControl::UIViewControl(HudRoot& root, int32_t id, float heading) : HudElement(root, id), heading_(heading) {
    Refresh();
    TheHudGame().CentreCursor();
}

void UIViewControl::Refresh() {
    HudGame& game = TheHudGame();
    sensitivityX_ = game.MouseSensitivity();
    // Inversion is carried by the sign of the vertical sensitivity, so the look code needs no case
    // for it.
    sensitivityY_ = game.InvertMouse() ? -sensitivityX_ : sensitivityX_;
}

void UIViewControl::SetViewAngles(float heading, float pitch) {
    heading_ = heading;
    pitch_ = std::clamp(pitch, -kPitchLimit, kPitchLimit);
}

GVector UIViewControl::TargetFrom(const GVector& eye, float heading, float pitch) {
    GTransform view;
    view.SetIdentity();
    // The order matters: the forward point is pitched, then turned to the heading, and only then
    // moved to the eye. Moving first would swing the eye's position around the world origin.
    view.RotateX(pitch);
    view.RotateY(heading);
    view.Translate(eye.x, eye.y, eye.z);
    GVector target;
    view.TransformPoint(target, GVector{0, 0, 1});
    return target;
}

int32_t UIViewControl::AfterViewUpdate() {
    // Travel the view did not see (the menus' pointer, another steered view, the desktop
    // while the focus was away) is not turned into a look: the next look only centres.
    const auto* wand = dynamic_cast<UIOptiWandView*>(Root().FindHudElement(23));
    if (!IsVisible() || (wand && wand->IsSteering()) || (Root().RemoteCommand() && Root().ActiveCamera())) {
        looking_ = false;
        return 0;
    }
    HudGame& game = TheHudGame();
    // A newly taken view or a changed break count makes this pass only recentre, so the cursor's
    // old offset never reaches the angles.
    if (const uint32_t breaks = game.PointerBreaks(); !looking_ || breaks != pointerBreaks_) {
        looking_ = true;
        pointerBreaks_ = breaks;
        game.CentreCursor();
        return 1;
    }
    const plat::Point d = game.CursorFromViewportCentre();
    float zoom = Root().ZoomFactor();
    // Zoom divides the travel, so at zoom 4 the same mouse movement turns the view a quarter as
    // far. Zero counts as 1 to keep the division valid.
    if (zoom == 0.0f) zoom = 1.0f;
    heading_ = Wrap(heading_ + static_cast<float>(d.x) * sensitivityX_ / zoom);
    pitch_ = Wrap(pitch_ + static_cast<float>(d.y) * sensitivityY_ / zoom);
    pitch_ = std::clamp(pitch_, -kPitchLimit, kPitchLimit);
    // The next offset is measured from here; without recentring, the same travel would be added
    // again on each look.
    game.CentreCursor();
    return 1;
}

void UIViewControl::Update() {
    if (Root().PlayerIsDown()) {
        Hide();
        return;
    }
    uint32_t& input = Root().InputWord();
    // With no movement key held, only the stop bit is sent and the mode bits below are skipped.
    if (!keys_) {
        input |= kInputStop;
        return;
    }
    // Opposite keys do not cancel: up wins over down and left over right. The key bits enter the
    // input word with the same values.
    input |= keys_ & kKeyUp ? kKeyUp : keys_ & kKeyDown ? kKeyDown : 0;
    input |= keys_ & kKeyLeft ? kKeyLeft : keys_ & kKeyRight ? kKeyRight : 0;
    const auto* mode = dynamic_cast<UIModeIndicator*>(Root().FindHudElement(7));
    // Without a mode indicator the movement counts as mode 2.
    const int32_t m = mode ? mode->Mode() : 2;
    if (m == 1 || m == 3) input |= 0x20;
    if (m == 2) input |= 0x10;
}

bool UIViewControl::Crouched() const {
    const Char* player = Root().PlayerChar();
    // The comparison is exact, so a view height anywhere other than the crouch offset counts as
    // standing.
    return player && player->mViewOffset.value.y == player->mCrouchOffset.value;
}

// Changes the view for the posture at once and also records the action in the input word; both
// halves belong together.
void UIViewControl::Act(uint32_t action) {
    HudGame& game = TheHudGame();
    GameEntity& player = Root().Player();
    switch (action) {
    case kInputCrouch: game.ApplyCrouchToView(player); break;
    case kInputStand: game.ClearViewHeight(player); break;
    case kInputNoLean: game.StopLeaning(player); break;
    case kInputLeanLeft: game.LeanLeft(player); break;
    case kInputLeanRight: game.LeanRight(player); break;
    default: break;
    }
    Root().InputWord() |= action;
}

int32_t UIViewControl::OnGameButton(int32_t button, int32_t state) {
    HudGame& game = TheHudGame();
    GameEntity& player = Root().Player();
    if (state == 1) {
        switch (button) {
        case kCrouch:
        case kTempCrouch:
            // Postures are sent only when they change something, so pressing crouch while crouched
            // adds no bit.
            if (!Crouched()) Act(kInputCrouch);
            break;
        case kStand:
            if (Crouched()) Act(kInputStand);
            break;
        case kCrouchToggle: Act(Crouched() ? kInputStand : kInputCrouch); break;
        case kLeanLeft:
        case kTempLeanLeft:
            if (!game.IsLeaningLeft(player)) Act(kInputLeanLeft);
            break;
        case kLeanRight:
        case kTempLeanRight:
            if (!game.IsLeaningRight(player)) Act(kInputLeanRight);
            break;
        case kNoLean:
            if (game.IsLeaning(player)) Act(kInputNoLean);
            break;
        case kUp: keys_ |= kKeyUp; break;
        case kDown: keys_ |= kKeyDown; break;
        case kRight: keys_ |= kKeyRight; break;
        case kLeft: keys_ |= kKeyLeft; break;
        case kReload:
            if (Char* c = Root().PlayerChar()) {
                // The gun in hand decides which of the two reload bits is set; with no current
                // gun, none is.
                if (CharItem* gun = c->Inventory().GetCurrentGun())
                    Root().InputWord() |= game.GunUsesPrimary(*gun) ? kInputReload1 : kInputReload2;
            }
            break;
        case kFlashlight: Root().InputWord() |= kInputFlashlight; break;
        default: break;
        }
        return 0;
    }
    // Only the temporary postures and the movement keys react to a release; the lasting crouch and
    // lean buttons have no case here.
    switch (button) {
    case kTempLeanLeft:
    case kTempLeanRight:
        if (game.IsLeaning(player)) Root().InputWord() |= kInputNoLean;
        break;
    // Each release clears its own bit alone: with up and down both held, letting go of up leaves
    // down in force.
    case kUp: keys_ &= ~kKeyUp; break;
    case kDown: keys_ &= ~kKeyDown; break;
    case kRight: keys_ &= ~kKeyRight; break;
    case kLeft: keys_ &= ~kKeyLeft; break;
    case kTempCrouch:
        if (Crouched()) Root().InputWord() |= kInputStand;
        break;
    default: break;
    }
    return 0;
}

void UIViewControl::Draw() {
    if (!IsVisible()) return;
    auto* view = dynamic_cast<UIViewElement*>(Root().FindHudElement(0));
    if (!view) return;
    const GVector eye = Root().PlayerEyePoint();
    // The target is worked out from the current angles at each draw, and the lean angle is negated
    // to serve as the camera roll.
    view->RenderView(eye, TargetFrom(eye, heading_, pitch_), -TheHudGame().LeanAngle(Root().Player()));
}
