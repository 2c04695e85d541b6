// The body's turn toward the wanted heading, pitch and bank.
#include "game/characters/CharTurner.h"

#include <cmath>

#include "game/characters/ActorMath.h"
#include "game/characters/Char.h"

namespace {

constexpr float kBodyTurnSpeed = 3.4906585f;
constexpr float kPitchBankSpeed = 0.6981317f;
constexpr float kSnap = 0.017453292f;
constexpr float kDeadZone = 0.001f;

} // namespace

// Pitch and bank are followed on the way, but the result speaks for the heading alone: 1 can come
// back while they are still moving.
int CharTurner::TurnStep(float dt) {
    Char& c = Owner();
    // Within the dead zone nothing is written, so a settled pitch is not marked as changed again.
    if (std::fabs(c.mPitch.value - c.mCharPitch.value) > kDeadZone) {
        FollowAngle(c.mPitch.value, c.mCharPitch.value, kPitchBankSpeed, dt);
        c.mPitch.NoticeChange();
    }
    if (std::fabs(c.mBank.value - c.mCharBank.value) > kDeadZone) {
        FollowAngle(c.mBank.value, c.mCharBank.value, kPitchBankSpeed, dt);
        c.mBank.NoticeChange();
    }
    const float wanted = c.mCharHeading.value;
    const float d = AngleDifference(c.mAngle.value, wanted);
    if (std::fabs(d) <= kSnap) {
        c.mAngle.value = wanted;
        return 1;
    }
    c.SetAngle(c.mAngle.value - static_cast<float>(AngleSign(d)) * kBodyTurnSpeed * dt);
    // A changed sign means the step reached or passed the wanted heading. At 0.05 seconds a step
    // is 10 degrees: from 6 degrees off it lands at -4 and is set to the wanted value.
    if (AngleSign(AngleDifference(c.mAngle.value, wanted)) != AngleSign(d)) {
        c.mAngle.value = wanted;
        return 1;
    }
    return 0;
}

void CharTurner::Update(float dt) {
    if (TurnStep(dt) && mNotify.targetMagic != 0) AnswerNotify(mNotify, kAnswerDone);
    // Every client turns the body the same way from the sent wanted heading.
    NetVarFloat16& angle = Owner().mAngle;
    // Follows the turn, so that the dirty marks it made are dropped before they can be sent.
    angle.Commit();
    for (int d = 0; d < 16; ++d)
        angle.ClearDirty(d);
}

void CharTurner::ClientUpdate(float dt) {
    // The result is dropped: the record is answered in Update alone.
    TurnStep(dt);
}
