/*
 * Plays a range of an animation's keys on a skeleton by blending the two keys on either side of
 * the current time. The constructor fixes the range, Start sets the clock and the root reference,
 * and each Sample turns elapsed time into a key pair and a blend factor. Sample then delivers
 * events, writes rotations and translations into the bones and reports the root's movement. Start
 * has to run before the first Sample, which relies on startTime and previousRoot.
 */
#include <algorithm>
#include <cstdint>

#include "engine/anim/GAnimPlayers.h"

GKeyframePlayer::GKeyframePlayer(GSkeleton* skeleton_, GSkelAnim* animation_, int32_t first, int32_t last,
                                 uint32_t regionFilter_, GameMessage* completion_)
    : GAnimPlayer(skeleton_, animation_, regionFilter_, completion_) {
    const int32_t keyCount = static_cast<int32_t>(animation->GetKeyCount());
    if (last == -1) last = keyCount - 1;
    // Keys outside the animation do not exist: the range stays within them.
    firstKey = std::clamp(first, 0, std::max(keyCount - 1, 0));
    // The lower bound is firstKey, so the range never runs backwards: 5 to 3 in a ten-key
    // animation plays key 5 alone.
    lastKey = std::clamp(last, firstKey, std::max(keyCount - 1, 0));
    lastEventKey = firstKey - 1;
    normalDuration = static_cast<uint32_t>(keyCount) * 100;
    if (animation->translationTrackCount > 0) {
        for (int32_t k = 0; k < keyCount; ++k) {
            GVector v;
            animation->GetKeyTranslation(k, 0, v);
            // Keys of a damaged file can be huge or not numbers; the sum saturates.
            const float sum = static_cast<float>(travel) + v.Length();
            // 2147483520 is the largest float below 2^31, and converting anything from 2^31 up to
            // int32_t is undefined. A NaN fails the comparison and saturates too.
            travel = sum < 2147483520.0f ? static_cast<int32_t>(sum) : INT32_MAX;
        }
    }
}

void GKeyframePlayer::Start(uint32_t time, float speed) {
    const double msPerKey = 100.0 / UsableSpeed(speed);
    startTime = time;
    // Counts the intervals between keys, not the keys: 5 to 10 at 50 ms per key lasts 250 ms.
    endTime = time + static_cast<uint32_t>(static_cast<double>(lastKey - firstKey) * msPerKey);
    lastEventKey = firstKey - 1;
    previousRoot = {0.0f, 0.0f, 0.0f};
    if (animation->keyCount > 0) animation->GetRootPosition(firstKey, previousRoot);
}

int GKeyframePlayer::Sample(uint32_t time, char* events, uint32_t& eventCount, uint32_t eventCapacity, GVector& motion,
                            float speed) {
    // An animation without keys has nothing to pose and ends at once.
    if (animation->keyCount == 0) return FinishWhenDue(time);
    const double m = 100.0 / UsableSpeed(speed);
    const double e = Elapsed(time);
    const double steps = e / m;
    // The comparison is made in double, so a huge step count never reaches the integer cast. With
    // keys 2 to 6 at 100 ms each, 250 ms gives 2.5 steps, so a is 4, b is 5 and t becomes 0.5.
    const int32_t a =
        steps >= static_cast<double>(lastKey - firstKey) ? lastKey : firstKey + static_cast<int32_t>(steps);
    const int32_t b = std::min(a + 1, lastKey);
    // Both keys of the pair deliver together, so b's events come up to one key early. After the
    // pair 0 and 1, a = 1 delivers nothing and a = 2 delivers 2 and 3.
    if (a > lastEventKey) {
        // Keys stepped over since the last sample do not deliver their events.
        animation->CollectEvents(a, b, events, eventCount, eventCapacity);
        lastEventKey = b;
    }
    float t = 0.0f;
    if (b > a) {
        const int32_t ta = static_cast<int32_t>(static_cast<double>(a - firstKey) * m);
        const int32_t tb = static_cast<int32_t>(static_cast<double>(b - firstKey) * m);
        // At high speed both key times can truncate to the same millisecond; taking b whole avoids
        // a division by zero.
        t = tb == ta ? 1.0f : static_cast<float>((e - ta) / (tb - ta));
    }

    const GQuat* qa = animation->GetKeyRotations(a);
    const GQuat* qb = animation->GetKeyRotations(b);
    ForEachPosedBone([&](int32_t i, uint16_t bone) {
        GQuat q;
        QuatSlerp(qa[i], qb[i], t, q);
        skeleton->bones[bone].SetRotation(q);
    });
    // The model matrices are stale until ComputeBoneMatrices runs and clears this flag.
    skeleton->dirty = 1;

    GVector ra, rb, p;
    animation->GetRootPosition(a, ra);
    animation->GetRootPosition(b, rb);
    p = {ra.x + (rb.x - ra.x) * t, ra.y + (rb.y - ra.y) * t, ra.z + (rb.z - ra.z) * t};
    p.Subtract(previousRoot, motion);
    previousRoot = p;

    // Translations ignore the region filter; only tracks that both skeletons have are read.
    const int32_t tracks = std::min(skeleton->GetTrackCount(), static_cast<int32_t>(animation->translationTrackCount));
    for (int32_t i = 0; i < tracks; ++i) {
        const uint16_t bone = skeleton->GetTrackBone(i);
        // ReadBlock does not compare a track's bone number with the bone count, so it is tested
        // here before it is used as an index.
        if (bone >= skeleton->bones.size() || !animation->HasBoneTrack(bone)) continue;
        GVector va, vb;
        animation->GetKeyTranslation(a, i, va);
        animation->GetKeyTranslation(b, i, vb);
        GBone& target = skeleton->bones[bone];
        target.translation = {va.x + (vb.x - va.x) * t, va.y + (vb.y - va.y) * t, va.z + (vb.z - va.z) * t};
        target.UpdateLocalMatrix();
    }
    return FinishWhenDue(time);
}
