/*
 * Concrete players that the controller creates and then drives through the GAnimPlayer interface.
 * The bone loop they inherit is defined here and not beside its declaration, because it needs the
 * full animation type for the bone map and track count. The two timed players hold skeletons of
 * their own for poses, while the keyframe player works from a range of key numbers.
 */
#pragma once
// The three kinds of player: a range of keys, a timed move to one key, and a timed move to a
// bilinear blend of four keys.
#include "engine/anim/GAnimPlayer.h"
#include "engine/anim/GSkelAnim.h"

template <typename Pose> void GAnimPlayer::ForEachPosedBone(Pose pose) const {
    // With a bone map, the rotation index and the bone can differ: a map of 4, 7 calls pose(0, 4)
    // and then pose(1, 7), provided the region filter lets both bones through.
    if (const uint16_t* map = animation->GetBoneMap()) {
        const int32_t count = animation->GetTrackCount();
        for (int32_t i = 0; i < count; ++i)
            if (Poses(map[i])) pose(i, map[i]);
    } else {
        // Without a map, rotation i belongs to bone i, so the skeleton's bone count sets the
        // range.
        const int32_t count = static_cast<int32_t>(skeleton->bones.size());
        for (int32_t j = 0; j < count; ++j)
            if (Poses(static_cast<uint16_t>(j))) pose(j, static_cast<uint16_t>(j));
    }
}

class GKeyframePlayer : public GAnimPlayer {
public:
    // A last key of -1 is the animation's last key; the range is kept within the animation's keys.
    GKeyframePlayer(GSkeleton* skeleton, GSkelAnim* animation, int32_t firstKey, int32_t lastKey, uint32_t regionFilter,
                    GameMessage* completion);

    void Start(uint32_t time, float speed) override;
    int Sample(uint32_t time, char* events, uint32_t& eventCount, uint32_t eventCapacity, GVector& motion,
               float speed) override;
    int GetKind() const override { return kKeyframe; }
    int32_t GetTravel() const override { return travel; }
    uint32_t GetNormalDuration() const override { return normalDuration; }

    int32_t firstKey = 0;
    int32_t lastKey = 0;
    int32_t lastEventKey = -1;
    int32_t travel = 0;
    uint32_t normalDuration = 0;
};

class GTransitionPlayer : public GAnimPlayer {
public:
    GTransitionPlayer(GSkeleton* skeleton, GSkelAnim* animation, int32_t targetKey, uint32_t duration,
                      uint32_t regionFilter, GameMessage* completion);

    void Start(uint32_t time, float speed) override;
    int Sample(uint32_t time, char* events, uint32_t& eventCount, uint32_t eventCapacity, GVector& motion,
               float speed) override;
    int GetKind() const override { return kTransition; }

    // Held by value with no skin data and an empty name, so it is separate from the skeleton being
    // posed.
    GSkeleton startPose{nullptr, ""};
    int32_t targetKey = 0;
    uint32_t duration = 0;
};

class GBlendPlayer : public GAnimPlayer {
public:
    // C++ treats the keys parameter as a plain pointer and does not check the 4, so callers must
    // supply four values.
    GBlendPlayer(GSkeleton* skeleton, GSkelAnim* animation, const int32_t keys[4], float u, float v, uint32_t duration,
                 uint32_t regionFilter, GameMessage* completion);

    void Start(uint32_t time, float speed) override;
    int Sample(uint32_t time, char* events, uint32_t& eventCount, uint32_t eventCapacity, GVector& motion,
               float speed) override;
    int GetKind() const override { return kBlend; }

    GSkeleton startPose{nullptr, ""};
    GSkeleton targetPose{nullptr, ""};
    int32_t keys[4] = {};
    float u = 0.0f, v = 0.0f;
    uint32_t duration = 0;
};
