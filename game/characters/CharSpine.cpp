// The upper body's twist toward the aim, its lean and its recoil kick.
#include "game/characters/CharSpine.h"

#include <algorithm>
#include <cmath>

#include "game/characters/Char.h"
#include "game/characters/CharTurner.h"

namespace {

// 200 degrees a second, the body's own turning speed in CharTurner; the lean moves at 160 and the
// kick fades at 10.
constexpr float kTwistSpeed = 3.4906585f;
constexpr float kLeanSpeed = 2.7925268f;
constexpr float kKickDecay = 0.17453292f;
constexpr float kDeadZone = 0.001f;

} // namespace

CharSpine::CharSpine(CharBody& body)
    : CharComponent(body), mTwist(kModeListed, 1), mSpineBone(kModeListed, 1), mKick(kModeListed, 1),
      mLeanMode(kModeServerToClient, 1), mLean(kModeListed, 1) {}

void CharSpine::Init() {
    const int32_t bone = Owner().mSkins[0].FindBone("Biped spine");
    // A bone that is not found becomes bone 0.
    mSpineBone.value = bone > 0 ? bone : 0;
}

void CharSpine::ClientInit() {
    Init();
}

int CharSpine::AimStep(float dt) {
    Char& c = Owner();
    // Measured from the wanted heading, not the turned one, so the twist heads for its final place
    // while the body still turns. With heading 0 and aim 90 degrees the target is -50, and
    // reaching that limit counts as arrived.
    const float target =
        std::clamp(AngleDifference(c.mCharHeading.value, c.mAimHeading.value), -kTwistLimit, kTwistLimit);
    return FollowAngle(mTwist.value, target, kTwistSpeed, dt);
}

void CharSpine::Update(float dt) {
    if (AimStep(dt) && mNotify.targetMagic != 0) AnswerNotify(mNotify, kAnswerDone);
}

void CharSpine::ClientUpdate(float dt) {
    Char& c = Owner();
    if (!Body().aimEnabled) {
        const float aim = c.mAimHeading.value;
        // With aim off, the aim is made equal to the heading for one step, which gives a target of
        // 0 and unwinds the twist; the real aim is then restored.
        c.mAimHeading.value = c.mCharHeading.value;
        AimStep(dt);
        c.mAimHeading.value = aim;
        mLeanMode.value = 0;
    } else {
        AimStep(dt);
    }
    // Uses this frame's twist but the lean and kick of the frame before, which are advanced below.
    c.mSkins[0].RotateBone(mSpineBone.value, GVector{mTwist.value, mLean.value, -mKick.value}, false);
    if (mKick.value > 0.0f) mKick.value = std::max(0.0f, mKick.value - kKickDecay * dt);
    float& lean = mLean.value;
    switch (mLeanMode.value) {
    // Right is positive, left negative; min and max stop the lean exactly at 30 degrees however
    // long the frame.
    case 2:
        if (lean < kLeanAngle) lean = std::min(kLeanAngle, lean + kLeanSpeed * dt);
        break;
    case 1:
        if (lean > -kLeanAngle) lean = std::max(-kLeanAngle, lean - kLeanSpeed * dt);
        break;
    case 0:
        if (std::fabs(lean) > kDeadZone)
            lean = lean > 0.0f ? std::max(0.0f, lean - kLeanSpeed * dt) : std::min(0.0f, lean + kLeanSpeed * dt);
        break;
    default:
        break;
    }
}

void CharSpine::SetLeanMode(uint8_t mode) {
    mLeanMode.value = mode;
    mLeanMode.NoticeChange();
}

void CharSpine::SetKick(float angle) {
    // Replaces the running kick instead of adding to it; a negative angle gives none.
    mKick.value = std::max(0.0f, angle);
}

int CharSpine::IsOnTarget(float tolerance) const {
    const Char& c = Owner();
    // Unlike AimStep this measures from the body's present angle and doesn't clamp, so an aim 60
    // degrees off is never on target, even at full twist.
    const float d = AngleDifference(c.mAngle.value, c.mAimHeading.value);
    if (d < -kTwistLimit || d > kTwistLimit) return 0;
    return std::fabs(AngleDifference(mTwist.value, d)) < tolerance ? 1 : 0;
}
