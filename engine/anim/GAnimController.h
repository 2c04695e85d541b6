#pragma once
// Drives one skeleton from a queue of animation players: the first poses the skeleton; when it
// finishes the next starts exactly where it ended. Each update returns the root motion and the
// event texts of the keys passed.
#include <cstdint>

#include "engine/GResource.h"
#include "engine/Memory.h"
#include "engine/PtrArray.h"
#include "engine/anim/GAnimPlayer.h"

class GSkelAnim;
class GSkeleton;

class GAnimController : public TrackedObject {
public:
    static constexpr uint32_t kEventCapacity = 10;
    static constexpr int kEventSize = 64;

    // A controller of the skeleton of the handle; null for a handle of no skeleton.
    static GAnimController* Create(ResourceHandle skeleton);
    // Locks the skeleton for the controller's lifetime.
    explicit GAnimController(GSkeleton* skeleton);
    ~GAnimController();
    GAnimController(const GAnimController&) = delete;
    GAnimController& operator=(const GAnimController&) = delete;

    // Deletes every player; messages not posted go with them.
    void Stop();
    // Queue a player behind the others. A last key of -1 is the animation's last key. The
    // controller owns the message; an animation handle of nothing queues nothing.
    void Play(ResourceHandle animation, int32_t firstKey, int32_t lastKey, uint32_t regionFilter,
              GameMessage* completion);
    void PlayTimed(ResourceHandle animation, int32_t targetKey, uint32_t durationMs, uint32_t regionFilter,
                   GameMessage* completion);
    void PlayBlend(ResourceHandle animation, const int32_t keys[4], float u, float v, uint32_t durationMs,
                   uint32_t regionFilter, GameMessage* completion);
    // The same with the animation itself.
    void Play(GSkelAnim* animation, int32_t firstKey, int32_t lastKey, uint32_t regionFilter, GameMessage* completion);
    void PlayTimed(GSkelAnim* animation, int32_t targetKey, uint32_t durationMs, uint32_t regionFilter,
                   GameMessage* completion);
    void PlayBlend(GSkelAnim* animation, const int32_t keys[4], float u, float v, uint32_t durationMs,
                   uint32_t regionFilter, GameMessage* completion);

    // Advances to the time; true while players remain.
    bool Update(uint32_t timeMs, GVector& motion, float speed);

    int32_t PlayerCount() const { return players_.Count(); }
    GAnimPlayer* FirstPlayer() const { return players_.Count() > 0 ? players_.At(0) : nullptr; }
    uint32_t EventCount() const { return eventCount_; }
    const char* EventText(uint32_t i) const { return i < eventCount_ ? events_[i] : ""; }
    GSkeleton* Skeleton() const { return skeleton_; }

private:
    void Enqueue(GAnimPlayer* player) { players_.Add(player); }

    GSkeleton* skeleton_;
    ObjectPtrArray<GAnimPlayer> players_{20};
    char events_[kEventCapacity][kEventSize] = {};
    uint32_t eventCount_ = 0;
};
