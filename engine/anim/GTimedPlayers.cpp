// The players that move the pose over a given time: to one key, and to a blend of four keys.
#include <algorithm>

#include "engine/anim/GAnimPlayers.h"

namespace {

// The share of a timed move done at elapsed ms; a zero duration is done at once.
float MoveWeight(double elapsed, uint32_t duration) {
    if (duration == 0) return 1.0f;
    // Late samples are held at the end: 25 ms of 100 gives 0.25, 150 ms gives 1.
    return static_cast<float>(std::min(elapsed / duration, 1.0));
}

GVector Lerp(const GVector& s, const GVector& v, float w) {
    return {s.x + (v.x - s.x) * w, s.y + (v.y - s.y) * w, s.z + (v.z - s.z) * w};
}

} // namespace

GTransitionPlayer::GTransitionPlayer(GSkeleton* skeleton_, GSkelAnim* animation_, int32_t key, uint32_t duration_,
                                     uint32_t regionFilter_, GameMessage* completion_)
    : GAnimPlayer(skeleton_, animation_, regionFilter_, completion_), duration(duration_) {
    const int32_t keyCount = static_cast<int32_t>(animation->GetKeyCount());
    // With 5 keys, a key of 9 becomes 4 and -1 becomes 0. An animation without keys also yields 0,
    // which is no valid key, so Sample tests keyCount before using it.
    targetKey = std::clamp(key, 0, std::max(keyCount - 1, 0));
}

void GTransitionPlayer::Start(uint32_t time, float) {
    startTime = time;
    endTime = time + duration;
    // Sample overwrites the live skeleton, so the move is measured from this copy. Interpolating
    // from the live pose would apply the weight again to an already moved pose at each sample.
    startPose.CopyFrom(*skeleton);
    startPose.Lock();
}

int GTransitionPlayer::Sample(uint32_t time, char*, uint32_t&, uint32_t, GVector& motion, float) {
    if (animation->keyCount == 0) return FinishWhenDue(time);
    const float w = MoveWeight(Elapsed(time), duration);
    GVector root;
    animation->GetRootPosition(targetKey, root);
    // The root glides from the origin to the key's root position.
    const GVector p = {root.x * w, root.y * w, root.z * w};
    // motion is the step since the last sample, not the whole way: with the key's root at x = 10,
    // going from weight 0.25 to 0.75 gives 7.5 - 2.5 = 5.
    p.Subtract(previousRoot, motion);
    previousRoot = p;

    const GQuat* target = animation->GetKeyRotations(targetKey);
    ForEachPosedBone([&](int32_t i, uint16_t bone) {
        GQuat q;
        // Key rotations are indexed by i, the poses by the bone number; the two need not agree.
        QuatSlerp(startPose.bones[bone].rotation, target[i], w, q);
        skeleton->bones[bone].SetRotation(q);
    });

    // Skeleton and animation may differ in track count, so only tracks that both have are moved.
    const int32_t tracks = std::min(skeleton->GetTrackCount(), static_cast<int32_t>(animation->translationTrackCount));
    for (int32_t i = 0; i < tracks; ++i) {
        const uint16_t bone = skeleton->GetTrackBone(i);
        if (bone >= skeleton->bones.size() || !animation->HasBoneTrack(bone)) continue;
        const GTransform& from = startPose.bones[bone].localMatrix;
        GVector v;
        animation->GetKeyTranslation(targetKey, i, v);
        GBone& b = skeleton->bones[bone];
        b.translation = Lerp({from.m[3][0], from.m[3][1], from.m[3][2]}, v, w);
        b.UpdateLocalMatrix();
    }
    skeleton->dirty = 1;
    return FinishWhenDue(time);
}

GBlendPlayer::GBlendPlayer(GSkeleton* skeleton_, GSkelAnim* animation_, const int32_t keys_[4], float u_, float v_,
                           uint32_t duration_, uint32_t regionFilter_, GameMessage* completion_)
    : GAnimPlayer(skeleton_, animation_, regionFilter_, completion_), u(u_), v(v_), duration(duration_) {
    const int32_t keyCount = static_cast<int32_t>(animation->GetKeyCount());
    // Each key is clamped by itself, so corners may coincide: with 3 keys, {0, 1, 2, 3} becomes
    // {0, 1, 2, 2}.
    for (int i = 0; i < 4; ++i)
        keys[i] = std::clamp(keys_[i], 0, std::max(keyCount - 1, 0));
}

void GBlendPlayer::Start(uint32_t time, float) {
    startTime = time;
    endTime = time + duration;
    startPose.CopyFrom(*skeleton);
    startPose.Lock();
    targetPose.CopyFrom(*skeleton);
    targetPose.Lock();
    // Without keys the target stays a copy of the start pose, so Sample simply holds that pose
    // until the time is up.
    if (animation->keyCount == 0) return;
    // The four keys are the corners (0,0), (1,0), (1,1), (0,1) of (u, v).
    const GQuat* q0 = animation->GetKeyRotations(keys[0]);
    const GQuat* q1 = animation->GetKeyRotations(keys[1]);
    const GQuat* q2 = animation->GetKeyRotations(keys[2]);
    const GQuat* q3 = animation->GetKeyRotations(keys[3]);
    ForEachPosedBone([&](int32_t i, uint16_t bone) {
        GQuat near, far, q;
        // Blends along u on both edges, then along v between the results. The far edge runs from
        // key 3 to key 2 because the keys go round the square. With u = 0.25 and v = 0 the result
        // lies a quarter of the way from key 0 to key 1.
        QuatSlerp(q0[i], q1[i], u, near);
        QuatSlerp(q3[i], q2[i], u, far);
        QuatSlerp(near, far, v, q);
        targetPose.bones[bone].rotation = q;
    });
}

int GBlendPlayer::Sample(uint32_t time, char*, uint32_t&, uint32_t, GVector& motion, float) {
    // A blend turns bones only; it reports no root motion.
    motion = {0.0f, 0.0f, 0.0f};
    const float w = MoveWeight(Elapsed(time), duration);
    ForEachPosedBone([&](int32_t, uint16_t bone) {
        GQuat q;
        QuatSlerp(startPose.bones[bone].rotation, targetPose.bones[bone].rotation, w, q);
        skeleton->bones[bone].SetRotation(q);
    });
    skeleton->dirty = 1;
    return FinishWhenDue(time);
}
