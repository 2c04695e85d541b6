/*
 * Carries one-off sounds from server to clients through a ring of replicated slots. PostSound
 * fills the next slot and stamps it with a sequence number; UpdateRenderObject looks for slots
 * whose number differs from the one kept in mSeen and plays each on an idle local channel. After
 * kSlots posts the ring starts over, so sounds overwritten before a client looks are not heard
 * there.
 */
#include <cmath>

#include "game/data/PluginRegistry.h"
#include "game/data/SoundDataTable.h"
#include "game/level/EventSenders.h"

namespace {

PluginRegistration<GameEntity, SoundSender> gSoundSenderPlugin(kPluginEntity, "SoundSender", 1011);

// Half away from zero; a value of 0 or less steps down. Out of range ones stop at the ends.
int16_t WholeUnits(float v) {
    // NaN is unequal to itself. It would pass both range tests below and reach the cast, whose
    // result C++ leaves undefined.
    if (!(v == v)) return 0;
    const float rounded = v > 0.0f ? v + 0.5f : v - 0.5f;
    if (rounded >= 32767.0f) return 32767;
    if (rounded <= -32768.0f) return -32768;
    return static_cast<int16_t>(std::trunc(rounded));
}

} // namespace

SoundSender::SoundSender() {
    mEvents.Register(kModeServerToClient, 0);
    mSeen.Register(kModeLocal, 0);
    mChannels.Register(kModeLocal, 0);
    sClass.SetUp(*this, [this](FieldFiller& f) { f.Add<&SoundSender::mCurPos>(*this, "mCurPos", kModeLocal, 0); });
}

void SoundSender::PostSound(int32_t soundIndex, const GVector* position) {
    if (mCurPos.value < 0 || mCurPos.value >= kSlots) mCurPos.value = 0;
    SoundEventVar& slot = mEvents[mCurPos.value];
    const SoundData* entry = GetSoundDataByIndex(soundIndex);
    if (position && entry && entry->innerRange > 0.0f) {
        slot.SetCoordinate(0, WholeUnits(position->x));
        slot.SetCoordinate(1, WholeUnits(position->y));
        slot.SetCoordinate(2, WholeUnits(position->z));
    }
    // Stored one higher so that 0 can mean no sound: index 0 travels as 1, and the client
    // subtracts 1 again.
    slot.SetSoundPlusOne(static_cast<uint16_t>(soundIndex + 1));
    // The number lets a client notice the same sound posted again into the same slot.
    slot.SetSequence(sSequence.Take());
    if (++mCurPos.value >= kSlots) mCurPos.value = 0;
}

void SoundSender::ClientStart() {
    for (int32_t i = 0; i < kSlots; ++i)
        mSeen[i].value = 0;
}

void SoundSender::UpdateRenderObject(float) {
    for (int32_t i = 0; i < kSlots; ++i) {
        const SoundEventVar& slot = mEvents[i];
        if (slot.Sequence() == mSeen[i].value) continue;
        // Marked as seen before the checks, so an event with a bad index or no idle channel is
        // dropped, not retried.
        mSeen[i].value = slot.Sequence();
        SoundDataTable* table = GetSoundTable();
        const int32_t index = slot.SoundPlusOne() - 1;
        if (index < 0 || !table || index >= table->Count()) continue;
        const GVector at{static_cast<float>(slot.Coordinate(0)), static_cast<float>(slot.Coordinate(1)),
                         static_cast<float>(slot.Coordinate(2))};
        for (int32_t c = 0; c < kChannels; ++c) {
            if (mChannels[c].IsPlaying()) continue;
            mChannels[c].SetPosition(at);
            mChannels[c].PlayLocal(static_cast<uint16_t>(index));
            break;
        }
    }
}
