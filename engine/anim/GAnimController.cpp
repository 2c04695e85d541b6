/*
 * Queues animation players for one skeleton and runs the front one on each update. The overloads
 * taking a handle look up the animation and pass it to the overloads taking a pointer, which wrap
 * it in a player and append that to the queue. Update starts the front player if needed, samples
 * it, and when it finishes hands over to the next within the same call. The event count restarts
 * with each update, so event texts must be read before the next one.
 */
#include "engine/anim/GAnimController.h"

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GameMessage.h"
#include "engine/anim/GAnimPlayers.h"

GAnimController* GAnimController::Create(ResourceHandle skeleton) {
    GEngine* game = gEngineGlobals->game;
    GSkeleton* s = game ? game->GetSkeleton(skeleton) : nullptr;
    return s ? new GAnimController(s) : nullptr;
}

GAnimController::GAnimController(GSkeleton* skeleton) : skeleton_(skeleton) {
    players_.SetOwnsElements(true);
    skeleton_->Lock();
}

GAnimController::~GAnimController() {
    skeleton_->Unlock();
    players_.Clear(true);
}

void GAnimController::Stop() {
    // Deleting a player also unlocks its animation.
    players_.Clear(true);
    eventCount_ = 0;
}

namespace {

GSkelAnim* AnimationOf(ResourceHandle handle) {
    // A null result is passed on as it is: the pointer overloads then delete the completion
    // message and queue nothing.
    GEngine* game = gEngineGlobals->game;
    return game ? game->GetSkelAnim(handle) : nullptr;
}

} // namespace

void GAnimController::Play(ResourceHandle animation, int32_t firstKey, int32_t lastKey, uint32_t regionFilter,
                           GameMessage* completion) {
    Play(AnimationOf(animation), firstKey, lastKey, regionFilter, completion);
}

void GAnimController::PlayTimed(ResourceHandle animation, int32_t targetKey, uint32_t durationMs, uint32_t regionFilter,
                                GameMessage* completion) {
    PlayTimed(AnimationOf(animation), targetKey, durationMs, regionFilter, completion);
}

void GAnimController::PlayBlend(ResourceHandle animation, const int32_t keys[4], float u, float v, uint32_t durationMs,
                                uint32_t regionFilter, GameMessage* completion) {
    PlayBlend(AnimationOf(animation), keys, u, v, durationMs, regionFilter, completion);
}

void GAnimController::Play(GSkelAnim* animation, int32_t firstKey, int32_t lastKey, uint32_t regionFilter,
                           GameMessage* completion) {
    // The message already belongs to the controller here, so with no player to carry it, it has to
    // be deleted or it would leak.
    if (!animation) {
        delete completion;
        return;
    }
    Enqueue(new GKeyframePlayer(skeleton_, animation, firstKey, lastKey, regionFilter, completion));
}

void GAnimController::PlayTimed(GSkelAnim* animation, int32_t targetKey, uint32_t durationMs, uint32_t regionFilter,
                                GameMessage* completion) {
    if (!animation) {
        delete completion;
        return;
    }
    Enqueue(new GTransitionPlayer(skeleton_, animation, targetKey, durationMs, regionFilter, completion));
}

void GAnimController::PlayBlend(GSkelAnim* animation, const int32_t keys[4], float u, float v, uint32_t durationMs,
                                uint32_t regionFilter, GameMessage* completion) {
    if (!animation) {
        delete completion;
        return;
    }
    Enqueue(new GBlendPlayer(skeleton_, animation, keys, u, v, durationMs, regionFilter, completion));
}

bool GAnimController::Update(uint32_t timeMs, GVector& motion, float speed) {
    // Both outputs are reset before the early return, so an empty queue reports no motion and no
    // events.
    motion = {0.0f, 0.0f, 0.0f};
    eventCount_ = 0;
    if (players_.Count() == 0) return false;
    GAnimPlayer* first = players_.At(0);
    if (first->startTime == 0) first->Start(timeMs, speed);
    if (first->Sample(timeMs, events_[0], eventCount_, kEventCapacity, motion, speed) == 0) {
        // Only the queue entry goes here; the finished player's end time is still read below, so
        // the object itself is deleted last.
        players_.RemoveAt(0);
        if (players_.Count() > 0) {
            // The next clip begins where the last one ended, so no time is lost between them.
            GAnimPlayer* next = players_.At(0);
            // If the first player ended at 1000 and the time is now 1016, the next one starts at
            // 1000 and is sampled 16 ms in.
            next->Start(first->endTime, speed);
            GVector more;
            // The event count carries on from the first sample, so both players share the ten
            // slots of one update.
            next->Sample(timeMs, events_[0], eventCount_, kEventCapacity, more, speed);
            motion.AddInPlace(more);
        }
        delete first;
    }
    return players_.Count() > 0;
}
