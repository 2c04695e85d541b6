/*
 * Keeps the sounds that are playing, the streamers they borrow, and the listener and category
 * volumes they read. Update walks the active slots with one clock value, and each sound works out
 * for itself whether to borrow, give back or end. Register and Unregister must pair up, as one
 * locks the sound and the other unlocks it. Streamers move between a free and an in-use list, and
 * a new one is built only when no free one fits.
 */
#include "engine/sound/GSoundManager.h"

#include <cmath>

#include "engine/sound/GSound.h"
#include "platform/clock.h"

int32_t SoundAttenuation(int32_t categoryPercent, int32_t volumePercent) {
    const int64_t p = static_cast<int64_t>(categoryPercent) * volumePercent / 100;
    if (p >= 100) return 0;
    if (p <= 0) return -10000;
    // Both percentages at 50 give p = 25, and log10(0.25) * 8000 is cut to -4816; from p = 5 down
    // the result is held at -10000.
    const auto v = static_cast<int32_t>(std::trunc(std::log10(static_cast<double>(p) * 0.01) * 80 * 100));
    return v < -10000 ? -10000 : v;
}

GSoundManager::GSoundManager() {
    inUse_.SetOwnsElements(true);
    free_.SetOwnsElements(true);
}

GSoundManager::~GSoundManager() {
    wake_.Set();
    inUse_.Clear(true);
    free_.Clear(true);
    active_.Reset(true);
}

template <typename F> void GSoundManager::ForEachActive(F f) {
    // A sound that stops leaves its slot null; the count is read again each time.
    for (int32_t i = 0; i < active_.Count(); ++i)
        if (GSound* s = active_.At(i)) f(*s);
}

void GSoundManager::SetEnabled(bool on) {
    const int32_t value = on ? 1 : 0;
    if (value == enabled_) return;
    enabled_ = value;
    // Turning sound on again restarts nothing that was stopped. A sound played while it is off
    // stays waiting with its clock running, and may join partway.
    if (!on) StopAll();
}

int32_t GSoundManager::GetCategoryVolume(uint32_t category) const {
    return category < kCategoryCount ? categoryVolumes_[category] : 100;
}

void GSoundManager::SetCategoryVolume(uint32_t category, int32_t percent) {
    if (category >= kCategoryCount || categoryVolumes_[category] == percent) return;
    categoryVolumes_[category] = percent;
    ForEachActive([&](GSound& s) {
        if (s.Category() == category) s.SetVolume(s.GetVolume());
    });
}

void GSoundManager::SetListener(const GVector& position, const GVector& orientation, uint32_t word) {
    auto near = [](const GVector& a, const GVector& b) {
        return std::fabs(a.x - b.x) < 0.001f && std::fabs(a.y - b.y) < 0.001f && std::fabs(a.z - b.z) < 0.001f;
    };
    // The comparison is with the stored listener, so slow drift is not lost: steps of 0.0004 are
    // taken up at the third, when the gap is 0.0012.
    if (near(position, listenerPosition_) && near(orientation, listenerOrientation_) && word == listenerWord_) return;
    listenerPosition_ = position;
    listenerOrientation_ = orientation;
    listenerWord_ = word;
}

void GSoundManager::Register(GSound* sound) {
    if (!sound) return;
    sound->Lock();
    for (int32_t i = 0; i < active_.Count(); ++i) {
        if (!active_.At(i)) {
            active_.SetAt(i, sound);
            return;
        }
    }
    active_.Add(sound);
}

void GSoundManager::Unregister(GSound* sound) {
    if (!sound) return;
    const int32_t slot = active_.IndexOf(sound);
    // The slot is emptied, not removed, so the other sounds keep their places when one stops
    // during ForEachActive; Register fills it later.
    if (slot >= 0) active_.SetAt(slot, nullptr);
    sound->Unlock();
}

void GSoundManager::StopAll() {
    ForEachActive([](GSound& s) { s.Stop(false); });
}

void GSoundManager::PauseAll() {
    ForEachActive([](GSound& s) { s.Pause(); });
}

void GSoundManager::ResumeAll() {
    ForEachActive([](GSound& s) { s.Resume(); });
}

void GSoundManager::Update() {
    const uint32_t now = plat::timeGetTime();
    ForEachActive([now](GSound& s) { s.Update(now); });
}

GSound* GSoundManager::ActiveAt(int32_t slot) const {
    return slot >= 0 && slot < active_.Count() ? active_.At(slot) : nullptr;
}

GSoundStreamer* GSoundManager::AcquireStreamer(bool highRate) {
    // Reuse counts too: never more than 128 lent at once.
    if (inUse_.Count() >= kMaxStreamers) return nullptr;
    for (int32_t i = 0; i < free_.Count(); ++i) {
        GSoundStreamer* s = free_.At(i);
        // The rate is chosen when a streamer starts, so only one started at the same rate is
        // reused.
        if (s && s->HighRate() == highRate) {
            free_.RemoveAt(i);
            inUse_.Add(s);
            return s;
        }
    }
    auto* s = new GSoundStreamer(wake_);
    if (!s->Start(highRate)) {
        delete s;
        return nullptr;
    }
    inUse_.Add(s);
    return s;
}

void GSoundManager::ReleaseStreamer(GSoundStreamer* streamer) {
    if (!streamer) return;
    // Stopped before it enters the free list, from which another sound may borrow it.
    streamer->Stop();
    const int32_t slot = inUse_.IndexOf(streamer);
    if (slot < 0) return; // not lent: it must not enter the free pool twice
    inUse_.RemoveAt(slot);
    free_.Add(streamer);
}
