// A client copy of a door: it turns itself from the sent state (the angle is
// never sent), plays the swing's sounds, switches the doorway's portals and
// shows a placed charge.
#include <cmath>

#include "game/app/GameServices.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/EntityHandle.h"
#include "game/level/Door.h"

namespace {

// Tests the pointer before the first character, so a null text and an empty one both count as no
// sound.
bool HasText(const NetVarString& s) {
    return s.value.Text() && s.value.Text()[0];
}

} // namespace

void door::ClientStart() {
    actor::ClientStart();
    mSound.SetPosition(mPos.value);
}

// Stopping comes first and does not depend on the name, so a looping swing sound ends even when
// the next phase has no sound of its own.
void door::PlayOnChannel(const NetVarString& name) {
    mSound.StopPlaying();
    if (HasText(name)) mSound.PlayLocal(NetVarSound::LookupIndex(name.value.Text()));
}

// Goes through the sound table rather than mSound, so the channel sound that UpdateRenderObject
// starts right afterwards does not cut it off. The index starts at 0 and only a value above 0
// plays.
void door::PlayOneShot(const NetVarString& name) {
    if (!HasText(name)) return;
    int32_t index = 0;
    GetSoundData(name.value.Text(), &index);
    if (index > 0) PlayTableSound(index, &mPos.value, false);
}

void door::UpdateRenderObject(float dt) {
    const uint8_t state = mState.value;
    const uint8_t last = mLastState.value;
    const bool changed = state != last;
    mSound.SetPosition(mPos.value);
    switch (state) {
    case kDoorShut:
        mAngleVel.value = 0;
        // Resting states snap to the exact end angle, whatever the copy's own stepping had
        // reached.
        SetAngle(0.0f);
        if (changed) {
            mSound.StopPlaying();
            if (last == kDoorClosingFast && HasText(mSlamClosedSound))
                PlayOnChannel(mSlamClosedSound);
            else if (HasText(mStopClosingSound))
                PlayOnChannel(mStopClosingSound);
        }
        break;
    case kDoorOpen:
        mAngleVel.value = 0;
        SetAngle(mMaxAngle.value);
        if (changed) {
            mSound.StopPlaying();
            if (last == kDoorOpeningFast && HasText(mSlamOpenSound))
                PlayOnChannel(mSlamOpenSound);
            else if (HasText(mStopOpeningSound))
                PlayOnChannel(mStopOpeningSound);
        }
        break;
    case kDoorOpening:
    case kDoorOpeningFast:
        // The speed is worked out here from the state alone: with mCloseSpeed 1.5, a normal
        // opening turns at 1.5 and a fast one at 3. Closing uses the same sizes with a minus sign.
        mAngleVel.value = mCloseSpeed.value * (state == kDoorOpening ? 1.0f : 2.0f);
        if (changed) {
            PlayOneShot(mStartOpeningSound);
            PlayOnChannel(mOpeningSound);
        }
        break;
    case kDoorClosing:
    case kDoorClosingFast:
        mAngleVel.value = -mCloseSpeed.value * (state == kDoorClosing ? 1.0f : 2.0f);
        if (changed) {
            PlayOneShot(mStartClosingSound);
            PlayOnChannel(mClosingSound);
        }
        break;
    default:
        break;
    }
    // Switches only when the door leaves or reaches shut. The portals therefore stay open through
    // the whole swing, and going from opening to open changes nothing.
    if ((state == kDoorShut) != (last == kDoorShut)) SetPortals(state == kDoorShut ? 0 : 1);
    // Must follow the sound and portal tests above, which compare against the state of the
    // previous call.
    mLastState.value = state;
    // At rest the speed is 0 and the step is skipped. At speed 2 and dt 0.05 the door turns 0.1,
    // and SetAngle's limits hold it at the end until the new state arrives.
    if (std::fabs(mAngleVel.value - 0.000001f) >= 0.001f) SetAngle(mAngle.value + mAngleVel.value * dt);
    SetAngle(mAngle.value);
    actor::UpdateRenderObject(dt);
    // A one-time request: 1 attaches the decal and 2 removes it. Clearing it to 0 keeps the work
    // from repeating on each update.
    if (mShowSemtex.value == 1) {
        EntityHandle self;
        self.SetFromEntity(this);
        mSemtexDecal.Apply(&self, "semtex", mSemtexPos.value, {0, 0, 0}, {0, 1, 0}, 36.0f, 0.0f, 1, 0);
        mShowSemtex.value = 0;
    } else if (mShowSemtex.value == 2) {
        mSemtexDecal.Remove();
        mShowSemtex.value = 0;
    }
}
