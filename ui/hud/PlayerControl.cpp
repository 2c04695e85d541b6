/*
 * Collects button and key events into held and pressed flags, then spends them once a frame.
 * Update works out the frame's seconds and hands the character to Step, which takes its starting
 * aim from the character, turns the heading, passes the angles to the view element and gathers the
 * action bits. Step plays lean and stance locally from the same bits that it then sends with the
 * angles.
 */
#include "ui/hud/PlayerControl.h"

#include "game/app/GameButtonTable.h"
#include "game/app/GameClient.h"
#include "game/characters/ActorMath.h"
#include "game/characters/Char.h"
#include "game/entity/EntityGames.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIViewControl.h"

namespace {

// Game buttons, by their place in the button table.
constexpr int32_t kButtonFast = 1;
constexpr int32_t kButtonUse = 2;
constexpr int32_t kButtonLeanLeft = 7;
constexpr int32_t kButtonLeanRight = 8;
constexpr int32_t kButtonNoLean = 9;
constexpr int32_t kButtonForward = 12;
constexpr int32_t kButtonBack = 13;
constexpr int32_t kButtonRight = 14;
constexpr int32_t kButtonLeft = 15;
// The turn keys: the arrows, as virtual-key codes.
constexpr uint32_t kKeyTurnLeft = 0x25;
constexpr uint32_t kKeyTurnRight = 0x27;
// The longest frame the turn keys count, so a stall does not spin the view.
constexpr float kLongestFrame = 0.1f;

// A button outside 0 to 63 maps to no bit, so it never counts as held or pressed, and the shift
// stays defined.
uint64_t Bit(int32_t button) {
    return button >= 0 && button < 64 ? uint64_t{1} << button : 0;
}

} // namespace

PlayerControl::PlayerControl(HudRoot& root, int32_t id) : HudElement(root, id) {}

bool PlayerControl::Held(int32_t button) const {
    return (held_ & Bit(button)) != 0;
}

// Reading a press uses it up, so one press gives its action bit in a single frame.
bool PlayerControl::Pressed(int32_t button) {
    const bool was = (pressed_ & Bit(button)) != 0;
    pressed_ &= ~Bit(button);
    return was;
}

int32_t PlayerControl::OnGameButton(int32_t button, int32_t state) {
    if (state == 1) {
        // A repeated down event while the button is held is no new press. The press also outlives
        // a quick release, so a tap between two frames still counts.
        if (!Held(button)) pressed_ |= Bit(button);
        held_ |= Bit(button);
    } else {
        held_ &= ~Bit(button);
    }
    return 0;
}

int32_t PlayerControl::OnKeyDown(uint32_t key, uint32_t) {
    if (key == kKeyTurnLeft) turnLeft_ = true;
    if (key == kKeyTurnRight) turnRight_ = true;
    return 0;
}

int32_t PlayerControl::OnKeyUp(uint32_t key, uint32_t) {
    if (key == kKeyTurnLeft) turnLeft_ = false;
    if (key == kKeyTurnRight) turnRight_ = false;
    return 0;
}

uint32_t PlayerControl::ActionBits() {
    uint32_t bits = 0;
    if (Held(kButtonForward)) bits |= 0x1;
    if (Held(kButtonBack)) bits |= 0x2;
    if (Held(kButtonLeft)) bits |= 0x4;
    if (Held(kButtonRight)) bits |= 0x8;
    // Fast counts only together with a direction: forward and fast give 0x11, fast alone gives 0.
    if (bits && Held(kButtonFast)) bits |= 0x10;
    if (Pressed(kButtonCrouch)) bits |= kActCrouch;
    if (Pressed(kButtonStand)) bits |= kActStand;
    if (Pressed(kButtonLeanLeft)) bits |= kActLLean;
    if (Pressed(kButtonLeanRight)) bits |= kActRLean;
    if (Pressed(kButtonNoLean)) bits |= kActNoLean;
    return bits;
}

void PlayerControl::Step(Char& c, float dt) {
    if (!idWritten_) {
        if (auto* client = dynamic_cast<GameClient*>(TheClientGame())) c.SetClientRequestID(client->ClientId());
        idWritten_ = true;
    }
    if (!headingSet_) {
        heading_ = c.mAimHeading.value;
        pitch_ = c.mAimPitch.value;
        headingSet_ = true;
    }
    if (dt > kLongestFrame) dt = kLongestFrame;
    // Both keys together cancel out. A frame of 0.05 seconds turns 0.1 radians, and the frame cap
    // limits a step to 0.2.
    if (turnLeft_ != turnRight_) heading_ = WrapAngle(heading_ + (turnRight_ ? kKeyTurnSpeed : -kKeyTurnSpeed) * dt);
    if (auto* view = dynamic_cast<UIViewControl*>(Root().FindHudElement(1))) view->SetViewAngles(heading_, pitch_);
    uint32_t bits = ActionBits();
    if (Pressed(kButtonUse)) {
        int canUse = 0, trigger = 0;
        c.CheckUseTarget(heading_, pitch_, &canUse, &trigger);
        bits |= canUse ? kActGenericUse : kActItemUse;
    }
    // The lean and the stance show at once on this machine.
    if (bits & kActLLean) c.LeanLeft();
    if (bits & kActRLean) c.LeanRight();
    if (bits & kActNoLean) c.StopLeaning();
    if (bits & kActCrouch) c.ApplyCrouchToView();
    if (bits & kActStand) c.ClearViewHeight();
    c.SendClientControl(bits, heading_, pitch_);
}

void PlayerControl::Update() {
    Char* c = Root().PlayerChar();
    if (!c) return;
    const float now = TheHudGame().GameTime();
    // The first frame has no earlier time to measure from, so it counts as zero seconds.
    const float dt = lastTime_ < 0.0f ? 0.0f : now - lastTime_;
    lastTime_ = now;
    Step(*c, dt < 0.0f ? 0.0f : dt);
}
