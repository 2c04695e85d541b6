#pragma once
// The engine's one sound manager: the sounds that are playing or paused, the
// pools of streamers, the listener and four category volumes. Positional
// effects are the engine's own (volume from distance, pan from direction).
#include <cstdint>

#include "engine/Memory.h"
#include "engine/PtrArray.h"
#include "engine/math/GVector.h"
#include "engine/sound/GSoundStreamer.h"
#include "platform/threads.h"

class GSound;

// The active sounds: pointers the list does not own (the sound table owns the sounds).
class GSoundList : public PtrArray {
public:
    explicit GSoundList(int32_t growStep) : PtrArray(growStep) {}
    void DeleteElement(void*) override {}
    GSound* At(int32_t index) const { return static_cast<GSound*>(PtrArray::At(index)); }
};

// A volume percent in a category at a percent to hundredths of a decibel:
// 0 at 100 % and above, -10000 at 0 % and below (50 % gives -2408).
int32_t SoundAttenuation(int32_t categoryPercent, int32_t volumePercent);

class GSoundManager : public TrackedObject {
public:
    static constexpr int32_t kMaxStreamers = 128;
    static constexpr uint32_t kCategoryCount = 4;
    // Category 3 plays through streamers made for the higher rate.
    static constexpr uint32_t kHighRateCategory = 3;

    GSoundManager();
    // Ends every worker (the wake event) and deletes the streamers. The sounds
    // have unregistered by then: every sound does when it stops.
    virtual ~GSoundManager();
    GSoundManager(const GSoundManager&) = delete;
    GSoundManager& operator=(const GSoundManager&) = delete;

    // Off stops every active sound without notices and keeps new ones silent.
    void SetEnabled(bool on);
    bool IsEnabled() const { return enabled_ != 0; }
    // A category outside 0..3 counts at 100 % and cannot be set.
    int32_t GetCategoryVolume(uint32_t category) const;
    void SetCategoryVolume(uint32_t category, int32_t percent);
    void SetListener(const GVector& position, const GVector& orientation, uint32_t word);
    const GVector& ListenerPosition() const { return listenerPosition_; }
    const GVector& ListenerOrientation() const { return listenerOrientation_; }
    uint32_t ListenerWord() const { return listenerWord_; }

    // Locks the sound and puts it in the first free slot of the active list.
    void Register(GSound* sound);
    // Frees its slot; the sound is unlocked in any case.
    void Unregister(GSound* sound);
    void StopAll();
    void PauseAll();
    void ResumeAll();
    // Once per frame: every active sound's Update with one reading of the clock.
    void Update();

    // While fewer than 128 are lent: a free streamer of that rate, else a new one; null otherwise.
    GSoundStreamer* AcquireStreamer(bool highRate);
    // Stops it and keeps it for reuse.
    void ReleaseStreamer(GSoundStreamer* streamer);

    int32_t StreamersInUse() const { return inUse_.Count(); }
    int32_t FreeStreamers() const { return free_.Count(); }
    // Slots of the active list, null ones included.
    int32_t ActiveSlots() const { return active_.Count(); }
    GSound* ActiveAt(int32_t slot) const;

private:
    template <typename F> void ForEachActive(F f);

    ObjectPtrArray<GSoundStreamer> inUse_{20};
    ObjectPtrArray<GSoundStreamer> free_{20};
    GSoundList active_{20};
    int32_t enabled_ = 1;
    GVector listenerPosition_{0.0f, 0.0f, 0.0f};
    GVector listenerOrientation_{0.0f, 0.0f, 0.0f};
    uint32_t listenerWord_ = 0;
    int32_t categoryVolumes_[kCategoryCount] = {100, 100, 100, 100};
    // Manual reset: its one signal at shutdown must reach every worker.
    plat::Event wake_{true, false};
};
