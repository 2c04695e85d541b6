#pragma once
// The players an animation controller queues: each poses the controller's skeleton from an
// animation while it is first in the queue, and reports when it has finished.
#include <cstdint>

#include "engine/Memory.h"
#include "engine/anim/GSkeleton.h"
#include "engine/math/GVector.h"

class GameMessage;
class GSkelAnim;

class GAnimPlayer : public TrackedObject {
public:
    enum Kind : int { kKeyframe = 1, kBlend = 3, kTransition = 4 };

    // Locks the animation and checks its skeleton against this one (a fatal error when they differ).
    // The player owns the message.
    GAnimPlayer(GSkeleton* skeleton, GSkelAnim* animation, uint32_t regionFilter, GameMessage* completion);
    // Unlocks the animation; a message not yet posted is deleted.
    virtual ~GAnimPlayer();
    GAnimPlayer(const GAnimPlayer&) = delete;
    GAnimPlayer& operator=(const GAnimPlayer&) = delete;

    virtual void Start(uint32_t time, float speed) = 0;
    // 1 while playing, 0 once finished. Events go into 64-byte slots of the buffer.
    virtual int Sample(uint32_t time, char* events, uint32_t& eventCount, uint32_t eventCapacity, GVector& motion,
                       float speed) = 0;
    virtual int GetKind() const = 0;
    const char* GetAnimName() const;
    virtual int32_t GetTravel() const { return 0; }
    virtual uint32_t GetNormalDuration() const { return 0; }

    uint32_t startTime = 0; // 0: not started
    uint32_t endTime = 0;
    uint32_t regionFilter = 0;
    GSkeleton* skeleton = nullptr;
    GVector previousRoot = {0.0f, 0.0f, 0.0f};
    GameMessage* completion = nullptr;

protected:
    // A speed that is not a positive number plays at 1.0: it divides key lengths.
    static float UsableSpeed(float speed);
    // Milliseconds since the start, across a wrap of the clock.
    double Elapsed(uint32_t time) const { return static_cast<double>(static_cast<uint32_t>(time - startTime)); }
    // The end test every player shares: past the end it is not started any more, posts its message and returns 0.
    int FinishWhenDue(uint32_t time);
    // Whether the region filter lets the bone be posed.
    bool Poses(uint16_t bone) const {
        return bone < skeleton->bones.size() && (regionFilter == 0 || skeleton->bones[bone].region == regionFilter);
    }
    // Calls pose(rotation index, bone) for every rotation track (through the bone map) or every bone, filtered.
    template <typename Pose> void ForEachPosedBone(Pose pose) const;

    GSkelAnim* animation = nullptr;
};
